"""mesh.vertex_normals and mesh.polygon_normals give the normals the mesh holds (from its file or
assigned) and compute only what it does not hold, never replacing normals of a file or of the
user; compute_vertex_normals() and compute_polygon_normals() compute and replace."""
import numpy as np
import pytest

import quillmoor

# A unit square in z = 0 of two triangles whose file normals are not the geometric (0, 0, 1).
SQUARE = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], dtype=np.float64)
TRIANGLES = [[0, 1, 2], [0, 2, 3]]
FILE_VERTEX_NORMALS = np.array([[0.6, 0, 0.8], [0, 0.6, 0.8], [-0.6, 0, 0.8], [0, -0.6, 0.8]])
FILE_POLYGON_NORMALS = np.array([[1, 0, 0], [0, 1, 0]], dtype=np.float64)
GEOMETRIC = np.array([0, 0, 1], dtype=np.float64)

OBJ_VERTEX = "".join(f"v {x:g} {y:g} {z:g}\n" for x, y, z in SQUARE) + "".join(
    f"vn {x:g} {y:g} {z:g}\n" for x, y, z in FILE_VERTEX_NORMALS) + \
    "f 1//1 2//2 3//3\nf 1//1 3//3 4//4\n"
PLY_HEADER = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n" \
             "property float z\n"
PLY_VERTEX = PLY_HEADER + "property float nx\nproperty float ny\nproperty float nz\n" \
    "element face 2\nproperty list uchar int vertex_indices\nend_header\n" + "".join(
        f"{p[0]:g} {p[1]:g} {p[2]:g} {n[0]:g} {n[1]:g} {n[2]:g}\n"
        for p, n in zip(SQUARE, FILE_VERTEX_NORMALS)) + "3 0 1 2\n3 0 2 3\n"
PLY_POLYGON = PLY_HEADER + "element face 2\nproperty list uchar int vertex_indices\n" \
    "property float nx\nproperty float ny\nproperty float nz\nend_header\n" + "".join(
        f"{x:g} {y:g} {z:g}\n" for x, y, z in SQUARE) + "3 0 1 2 1 0 0\n3 0 2 3 0 1 0\n"
OFF_PLAIN = "OFF\n4 2 0\n" + "".join(f"{x:g} {y:g} {z:g}\n" for x, y, z in SQUARE) + \
    "3 0 1 2\n3 0 2 3\n"


def geometric(count):
    return np.tile(GEOMETRIC, (count, 1))


# (file name, text, kind held: "vertex", "polygon" or None, the held normals).
FILES = [
    ("normals.obj", OBJ_VERTEX, "vertex", FILE_VERTEX_NORMALS),
    ("normals.ply", PLY_VERTEX, "vertex", FILE_VERTEX_NORMALS),
    ("face_normals.ply", PLY_POLYGON, "polygon", FILE_POLYGON_NORMALS),
    ("plain.off", OFF_PLAIN, None, None),
]
TYPE = {"vertex": 2, "polygon": 1, None: -1}


@pytest.mark.parametrize("name, text, held, normals", FILES, ids=[f[0] for f in FILES])
def test_getters_keep_what_the_file_holds(write, tmp_path, name, text, held, normals):
    mesh = quillmoor.load(write(name, text))
    assert mesh.normal_type() == TYPE[held]
    # Either getter, in either order, twice: the file's normals of its kind, the other kind
    # computed beside them.
    for _ in range(2):
        np.testing.assert_allclose(mesh.vertex_normals,
                                   normals if held == "vertex" else geometric(4), rtol=1e-6)
        np.testing.assert_allclose(mesh.polygon_normals,
                                   normals if held == "polygon" else geometric(2), rtol=1e-6)
    # Without file normals the computed ones are kept: the last getter's kind.
    assert mesh.normal_type() == (TYPE[held] if held else 1)
    if held is None:
        return
    # A save writes the file's normals, which read back as they were.
    saved = tmp_path / ("saved" + name[name.index("."):])
    mesh.save(saved)
    again = quillmoor.load(saved)
    assert again.normal_type() == TYPE[held]
    read = again.vertex_normals if held == "vertex" else again.polygon_normals
    np.testing.assert_allclose(read, normals, rtol=1e-6)


def test_computed_when_absent_as_the_builders_compute(write):
    mesh = quillmoor.load(write("plain.off", OFF_PLAIN))
    lifted = mesh + np.zeros(3)
    lifted.vertices[0, 2] = 0.5
    normals = lifted.vertex_normals
    assert lifted.normal_type() == 2
    reference = lifted.copy()
    reference.build_normal_per_vertex()
    np.testing.assert_array_equal(normals,
                                  [reference.get_vertex_normal(k) for k in range(4)])
    assert not np.allclose(normals, geometric(4))


@pytest.mark.parametrize("name, text, held, normals", FILES, ids=[f[0] for f in FILES])
def test_explicit_compute_replaces(write, tmp_path, name, text, held, normals):
    mesh = quillmoor.load(write(name, text))
    np.testing.assert_allclose(mesh.compute_vertex_normals(), geometric(4), rtol=1e-6)
    assert mesh.normal_type() == 2
    np.testing.assert_allclose(mesh.vertex_normals, geometric(4), rtol=1e-6)
    mesh.save(tmp_path / "computed.ply")
    np.testing.assert_allclose(quillmoor.load(tmp_path / "computed.ply").vertex_normals,
                               geometric(4), rtol=1e-6)

    mesh = quillmoor.load(write(name, text))
    np.testing.assert_allclose(mesh.compute_polygon_normals(), geometric(2), rtol=1e-6)
    assert mesh.normal_type() == 1
    np.testing.assert_allclose(mesh.polygon_normals, geometric(2), rtol=1e-6)
    corners = mesh.compute_polygon_normals(crease=30)
    assert mesh.normal_type() == 3 and corners.shape == (6, 3)
    np.testing.assert_allclose(corners, geometric(6), rtol=1e-6)


def test_assigned_normals_are_held(write):
    mesh = quillmoor.load(write("plain.off", OFF_PLAIN))
    mesh.vertex_normals = FILE_VERTEX_NORMALS * 2
    np.testing.assert_array_equal(mesh.vertex_normals, FILE_VERTEX_NORMALS * 2)
    np.testing.assert_allclose(mesh.polygon_normals, geometric(2), rtol=1e-6)
    np.testing.assert_array_equal(mesh.vertex_normals, FILE_VERTEX_NORMALS * 2)
    with pytest.raises(ValueError, match=r"vertex normals must be an array of shape \(V, 3\)"):
        mesh.vertex_normals = np.zeros((3, 3))
    np.testing.assert_array_equal(mesh.vertex_normals, FILE_VERTEX_NORMALS * 2)
