"""Loading and saving through every format, and bad files raising quillmoor.Error."""
import numpy as np
import pytest

import quillmoor

from conftest import SQUARE_POLYGONS, SQUARE_VERTICES

WRITTEN_FORMATS = ["off", "obj", "OFF"]


def polygon_lists(mesh):
    sizes, indices = mesh.polygons
    return [list(p) for p in np.split(indices, np.cumsum(sizes)[:-1])]


@pytest.mark.parametrize("extension", WRITTEN_FORMATS)
def test_round_trip(square, tmp_path, extension):
    path = tmp_path / ("square." + extension)
    square.save(path)
    loaded = quillmoor.load(str(path))
    # Files hold "%9.9f" and are read in single precision.
    np.testing.assert_allclose(loaded.vertices, SQUARE_VERTICES, rtol=1e-6, atol=1e-7)
    assert polygon_lists(loaded) == SQUARE_POLYGONS
    np.testing.assert_array_equal(loaded.triangles, square.triangles)


# The same two-triangle mesh in each format the library reads.
READ_CASES = {
    "off": "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
    "obj": "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n",
    "g": "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
}


@pytest.mark.parametrize("extension", sorted(READ_CASES))
def test_load_every_read_format(write, extension):
    mesh = quillmoor.load(write("two." + extension, READ_CASES[extension]))
    np.testing.assert_array_equal(mesh.vertices, [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]])
    assert polygon_lists(mesh) == [[0, 1, 2], [0, 2, 3]]


def test_path_objects_are_accepted(square, tmp_path):
    square.save(tmp_path / "a.off")
    assert quillmoor.load(tmp_path / "a.off").get_vertex_number() == 6


BAD_FILES = [
    ("off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
     "ERROR in load_off_file {} in Connectivity, polygon 0 uses vertex 3 but the file has 3 "
     "vertices"),
    ("off", "3 1 0\n0 0 0\n", "ERROR file {} is not off file (in Point_set)"),
    ("obj", "v 0 0 0\nv x 0 0\n", "Error reading vertices in load_obj_file in Point_set"),
    ("g", "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\nface\n",
     "ERROR loading polygons in load_g_file {} in Connectivity"),
]


@pytest.mark.parametrize("extension,text,message", BAD_FILES)
def test_bad_file_raises_and_the_interpreter_goes_on(write, extension, text, message):
    bad = write("bad." + extension, text)
    with pytest.raises(quillmoor.Error) as caught:
        quillmoor.load(bad)
    assert str(caught.value) == message.format(bad)
    good = quillmoor.load(write("good." + extension, READ_CASES[extension]))
    assert good.get_vertex_number() == 4


def test_missing_file_names_the_reader(tmp_path):
    missing = str(tmp_path / "missing.obj")
    with pytest.raises(quillmoor.Error, match="^ERROR loading .* in load_obj_file in Point_set$"):
        quillmoor.load(missing)


def test_failed_load_into_a_mesh_leaves_it_empty(square, write):
    with pytest.raises(quillmoor.Error):
        square.load_off_file(write("bad.off", BAD_FILES[0][1]))
    assert square.get_vertex_number() == 0
    assert square.polygons[0].size == 0
    square.load_off_file(write("good.off", READ_CASES["off"]))
    assert square.vertices.shape == (4, 3)


def test_failed_save_raises(square, tmp_path):
    target = str(tmp_path / "no_folder" / "x.off")
    with pytest.raises(quillmoor.Error) as caught:
        square.save(target)
    assert str(caught.value) == f"ERROR loading {target} in save_off_file in Mesh [NO_NAME]"


@pytest.mark.parametrize("name", ["mesh.stlx", "mesh", "mesh.txt"])
def test_unknown_extension(square, tmp_path, name):
    with pytest.raises(ValueError):
        quillmoor.load(str(tmp_path / name))
    with pytest.raises(ValueError):
        square.save(str(tmp_path / name))
