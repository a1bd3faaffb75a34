"""mesh.info(): the figures of `quillmoor info`."""
import json
import os
import subprocess

import numpy as np
import pytest

import quillmoor


def test_info_of_the_cube():
    info = quillmoor.cube().info()
    assert {k: info[k] for k in ("vertices", "polygons", "polygon_sizes", "triangles", "edges",
                                 "boundary_edges", "components", "closed",
                                 "consistently_oriented", "normals", "texture_pairs")} == {
        "vertices": 8, "polygons": 6, "polygon_sizes": {4: 6}, "triangles": 12, "edges": 12,
        "boundary_edges": 0, "components": 1, "closed": True, "consistently_oriented": True,
        "normals": "none", "texture_pairs": -1}
    assert info["bounding_box"] == {"min": (0, 0, 0), "max": (1, 1, 1)}
    assert info["area"] == pytest.approx(6)
    # The cube's polygons face inwards.
    assert info["volume"] == pytest.approx(1) and info["normals_outward"] is False


def test_info_of_an_open_and_an_empty_mesh(square):
    info = square.info()
    assert info["closed"] is False and info["boundary_edges"] == 6
    assert info["volume"] is None and info["normals_outward"] is None
    assert quillmoor.Mesh().info()["bounding_box"] is None


@pytest.mark.skipif("QUILLMOOR_COMMAND" not in os.environ, reason="the quillmoor command is "
                    "not built")
@pytest.mark.parametrize("name", ["torus.ply", "merged.obj"])
def test_info_matches_the_command(tmp_path, name):
    mesh = quillmoor.torus(2, 0.5, 8, 12) + (quillmoor.icosahedron() + np.array([5.0, 0, 0]))
    if name.endswith(".obj"):
        mesh = mesh + quillmoor.Mesh.from_arrays(np.eye(3), [[0, 1, 2]])
    mesh.vertex_colors = np.full((mesh.get_vertex_number(), 4), 0.5)
    path = tmp_path / name
    mesh.save(path)
    printed = subprocess.run([os.environ["QUILLMOOR_COMMAND"], "info", "--json", str(path)],
                             check=True, capture_output=True, text=True).stdout
    expected = json.loads(printed)
    for key in ("file", "format", "load_seconds"):
        del expected[key]
    expected["polygon_sizes"] = {int(k): v for k, v in expected["polygon_sizes"].items()}
    info = quillmoor.load(path).info()
    assert info.keys() == expected.keys()
    for corner in ("min", "max"):
        assert info["bounding_box"][corner] == pytest.approx(expected["bounding_box"][corner],
                                                             rel=1e-8)
    for key, value in expected.items():
        if key != "bounding_box":
            exact = not isinstance(value, float)
            assert info[key] == (value if exact else pytest.approx(value, rel=1e-8)), key
