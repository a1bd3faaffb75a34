"""Mesh.simplify and quillmoor.lod_chain: levels of detail, their errors and faults, and the
interpreter lock released while they run."""
import threading
import time

import numpy as np
import pytest

import quillmoor


def open_edges(mesh):
    """Edges of one triangle only."""
    triangles = np.array([mesh.get_index_of_polygon(p) for p in range(mesh.polygon_number())])
    edges = np.sort(np.concatenate([triangles[:, [0, 1]], triangles[:, [1, 2]],
                                    triangles[:, [2, 0]]]), axis=1)
    _, counts = np.unique(edges, axis=0, return_counts=True)
    return int((counts == 1).sum())


def test_simplify_reaches_each_stop_and_reports_its_error():
    torus = quillmoor.torus(1, 0.35, 24, 48)  # 1152 quads, 2304 triangles
    for kwargs, most in [({"ratio": 0.25}, 576), ({"triangles": 300}, 300)]:
        small = torus.simplify(**kwargs)
        assert isinstance(small, quillmoor.Mesh)
        assert most - 1 <= small.polygon_number() <= most
        assert 0 < small.error < 0.05
        assert open_edges(small) == 0
    loose, tight = torus.simplify(error=0.01), torus.simplify(error=0.001)
    assert loose.error <= 0.01 and tight.error <= 0.001
    assert loose.polygon_number() < tight.polygon_number() < 2304
    # The input is left as it was.
    assert torus.polygon_number() == 1152


def test_lock_boundary_keeps_an_open_grid_outline():
    n = 8
    xs, ys = np.meshgrid(np.arange(n + 1), np.arange(n + 1))
    vertices = np.column_stack([xs.ravel(), ys.ravel(), np.zeros(xs.size)]).astype(float)
    polygons = [[y * (n + 1) + x, y * (n + 1) + x + 1, (y + 1) * (n + 1) + x + 1,
                 (y + 1) * (n + 1) + x] for y in range(n) for x in range(n)]
    grid = quillmoor.Mesh.from_arrays(vertices, polygons)
    locked = grid.simplify(triangles=0, lock_boundary=True)
    assert locked.get_vertex_number() == 4 * n and open_edges(locked) == 4 * n
    assert grid.simplify(triangles=0).polygon_number() < locked.polygon_number()


def test_lod_chain_nests_the_levels():
    sphere = quillmoor.icosahedron()
    torus = quillmoor.torus(1, 0.35, 24, 48)
    levels = quillmoor.lod_chain(torus, [2000, 800, 100])
    assert [l.polygon_number() <= b for l, b in zip(levels, [2000, 800, 100])] == [True] * 3
    assert levels[0].error <= levels[1].error <= levels[2].error
    assert quillmoor.lod_chain(sphere, []) == []


@pytest.mark.parametrize("call, line", [
    (lambda m: m.simplify(), "Error in simplify, no stop given: a triangle count, a ratio or an "
     "error"),
    (lambda m: m.simplify(ratio=0), "Error in simplify, the ratio 0 is not in (0, 1]"),
    (lambda m: m.simplify(triangles=-1), "Error in simplify, the triangle count -1 is negative"),
    (lambda m: m.simplify(error=-2.5), "Error in simplify, the error -2.5 is negative"),
    (lambda m: quillmoor.lod_chain(m, [5, 9]),
     "Error in lod_chain, level 1's budget 9 is above the level before's 5"),
    (lambda m: quillmoor.Mesh().simplify(ratio=0.5), "Error in simplify, the mesh has no polygons"),
])
def test_bad_options_raise_the_library_line(call, line):
    with pytest.raises(quillmoor.Error) as caught:
        call(quillmoor.torus(1, 0.35, 8, 12))
    assert str(caught.value) == line


def test_simplify_runs_without_the_lock():
    # While one thread simplifies a large mesh, another keeps running Python code: it ticks in
    # the middle half of the call, which it could not while the call held the lock.
    torus = quillmoor.torus(1, 0.35, 300, 600)
    done = threading.Event()
    ticks = []

    def count():
        while not done.is_set():
            ticks.append(time.perf_counter())

    counter = threading.Thread(target=count)
    counter.start()
    try:
        start = time.perf_counter()
        small = torus.simplify(ratio=0.05)
        end = time.perf_counter()
    finally:
        done.set()
        counter.join()
    assert small.polygon_number() <= 18000
    quarter = (end - start) / 4
    assert any(start + quarter < t < end - quarter for t in ticks)
