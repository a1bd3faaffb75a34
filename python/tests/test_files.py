"""Loading and saving through every format, and bad files raising quillmoor.Error."""
import gc

import numpy as np
import pytest

import quillmoor

from conftest import SQUARE_POLYGONS, SQUARE_VERTICES


def polygon_lists(mesh):
    sizes, indices = mesh.polygons
    return [list(p) for p in np.split(indices, np.cumsum(sizes)[:-1])]


def triangle_corners(mesh):
    """The triangles as sorted rows of corner coordinates, whatever the vertex numbering."""
    corners = mesh.vertices[mesh.triangles].round(6)
    return sorted(map(tuple, corners.reshape(-1, 9).tolist()))


# (file name, ascii, whether the format keeps the polygons and their vertex numbering)
WRITTEN = [
    ("square.off", False, True),
    ("square.OFF", False, True),
    ("square.obj", False, True),
    ("square.ply", False, True),
    ("square.ply", True, True),
    ("square.stl", False, False),
    ("square.stl", True, False),
]


@pytest.mark.parametrize("name,ascii,keeps_polygons", WRITTEN)
def test_round_trip(square, tmp_path, name, ascii, keeps_polygons):
    path = tmp_path / name
    square.save(path, ascii=ascii)
    loaded = quillmoor.load(str(path))
    if keeps_polygons:
        np.testing.assert_allclose(loaded.vertices, SQUARE_VERTICES, rtol=1e-6, atol=1e-7)
        assert polygon_lists(loaded) == SQUARE_POLYGONS
    else:
        # STL holds triangles whose equal corners the reader joins again.
        assert loaded.vertices.shape == SQUARE_VERTICES.shape
        assert triangle_corners(loaded) == triangle_corners(square)


@pytest.mark.parametrize("name,kept", [
    ("colours.ply", ["vertex_colors", "vertex_normals", "texture_coordinates"]),
    ("colours.off", ["vertex_colors"]),
    ("colours.obj", ["texture_coordinates"]),
])
def test_attributes_the_format_holds_survive(square, tmp_path, name, kept):
    square.set_intermediate_texture()
    for u, v in [(0, 0), (1, 0), (1, 1), (0, 1)]:
        square.add_intermediate_texture(u, v)
    for pairs in ([0, 1, 2], [0, 2, 3], [1, 0, 3, 2]):
        square.add_polygon_texture(pairs)
    colours = np.linspace(0, 1, 24).reshape(6, 4)
    square.vertex_colors = colours
    if "vertex_normals" in kept:
        square.build_normal_per_vertex()
    square.save(tmp_path / name)
    loaded = quillmoor.load(tmp_path / name)
    if "vertex_colors" in kept:
        np.testing.assert_allclose(loaded.vertex_colors, colours)
    if "vertex_normals" in kept:
        assert loaded.normal_type() == 2
        np.testing.assert_allclose([loaded.get_vertex_normal(k) for k in range(6)],
                                   [square.get_vertex_normal(k) for k in range(6)])
    if "texture_coordinates" in kept:
        # Formats may number the pairs their own way: the pair of each corner is compared.
        uv, corners = loaded.texture_coordinates
        expected_uv, expected_corners = square.texture_coordinates
        np.testing.assert_allclose(uv[corners], expected_uv[expected_corners])


TWO_TRIANGLES_STL = "".join(
    [" facet normal 0 0 1\n  outer loop\n" + "".join(f"   vertex {p}\n" for p in corners) +
     "  endloop\n endfacet\n" for corners in (["0 0 0", "1 0 0", "1 1 0"],
                                               ["0 0 0", "1 1 0", "0 1 0"])])
PLY_HEADER = ("ply\nformat ascii 1.0\nelement vertex {}\nproperty float x\nproperty float y\n"
              "property float z\nelement face {}\nproperty list uchar int vertex_indices\n"
              "end_header\n")

# The same two-triangle mesh in each format the library reads.
READ_CASES = {
    "off": "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
    "obj": "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n",
    "g": "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
    "ply": PLY_HEADER.format(4, 2) + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
    "stl": "solid two\n" + TWO_TRIANGLES_STL + "endsolid two\n",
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
    ("ply", PLY_HEADER.format(3, 1) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
     "ERROR in PLY file {}: face 0 uses vertex 3 but the file has 3 vertices"),
    ("stl", "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
            "  endloop\n endfacet\nendsolid x\n",
     "ERROR in STL file {}: line 6: a third vertex expected"),
    ("txt", "OFF\n", "ERROR in load_mesh_file, {} has none of the extensions .off .obj .g .ply .stl .gltf .glb"),
]


@pytest.mark.parametrize("extension,text,message", BAD_FILES)
def test_bad_file_raises_and_the_interpreter_goes_on(write, extension, text, message):
    bad = write("bad." + extension, text)
    with pytest.raises(quillmoor.Error) as caught:
        quillmoor.load(bad)
    assert str(caught.value) == message.format(bad)
    good = quillmoor.load(write("good.off", READ_CASES["off"]))
    assert good.get_vertex_number() == 4


def test_missing_file_names_the_reader(tmp_path):
    missing = str(tmp_path / "missing.obj")
    with pytest.raises(quillmoor.Error, match="^ERROR loading .* in load_obj_file in Point_set$"):
        quillmoor.load(missing)


def test_failed_load_into_a_mesh_leaves_it_empty(square, write):
    with pytest.raises(quillmoor.Error):
        square.load_mesh_file(write("bad.off", BAD_FILES[0][1]))
    assert square.get_vertex_number() == 0
    assert square.polygons[0].size == 0
    square.load_mesh_file(write("good.ply", READ_CASES["ply"]))
    assert square.vertices.shape == (4, 3)


@pytest.mark.parametrize("name,message", [
    ("no_folder/x.ply", "ERROR saving {} in save_mesh_file in Mesh [NO_NAME]"),
    ("x.g", "ERROR in save_mesh_file, {} has none of the extensions .off .obj .ply .stl .gltf .glb"),
])
def test_failed_save_raises(square, tmp_path, name, message):
    target = str(tmp_path / name)
    with pytest.raises(quillmoor.Error) as caught:
        square.save(target)
    assert str(caught.value) == message.format(target)


PLY_WITH_PROPERTIES = (
    "ply\nformat ascii 1.0\ncomment written by Quillmoor\nelement vertex 3\n"
    "property float x\nproperty float y\nproperty float z\nproperty float quality\n"
    "property short label\nelement face 1\nproperty list uchar int vertex_indices\n"
    "property uint segment\nend_header\n"
    "0 0 0 0.5 -1\n1 0 0 1.25 2\n0 1 0 3 -300\n3 0 1 2 7\n")


def test_ply_properties_as_arrays_of_the_file_types(tmp_path):
    path = tmp_path / "scan.ply"
    path.write_text(PLY_WITH_PROPERTIES)
    mesh = quillmoor.load(str(path))
    assert list(mesh.vertex_properties) == ["quality", "label"]
    assert "quality" in mesh.vertex_properties and len(mesh.face_properties) == 1
    quality = mesh.vertex_properties["quality"]
    assert quality.dtype == np.float32
    np.testing.assert_array_equal(quality, [0.5, 1.25, 3])
    assert mesh.vertex_properties["label"].dtype == np.int16
    np.testing.assert_array_equal(mesh.vertex_properties["label"], [-1, 2, -300])
    assert mesh.face_properties["segment"].dtype == np.uint32
    with pytest.raises(KeyError):
        mesh.vertex_properties["missing"]

    # Saved as read: byte for byte.
    again = tmp_path / "again.ply"
    mesh.save(str(again), ascii=True)
    assert again.read_text() == PLY_WITH_PROPERTIES

    # Assigned: an existing property keeps its type, a new one takes the array's.
    mesh.vertex_properties["quality"] = np.array([1, 2, 3])
    mesh.vertex_properties["weight"] = np.array([0.1, 0.2, 0.3])
    mesh.face_properties["flag"] = np.array([5], dtype=np.uint8)
    with pytest.raises(ValueError):
        mesh.vertex_properties["short"] = np.zeros(2)
    del mesh.vertex_properties["label"]
    mesh.save(str(again))
    loaded = quillmoor.load(str(again))
    assert list(loaded.vertex_properties) == ["quality", "weight"]
    assert loaded.vertex_properties["quality"].dtype == np.float32
    np.testing.assert_array_equal(loaded.vertex_properties["quality"], [1, 2, 3])
    assert loaded.vertex_properties["weight"].dtype == np.float64
    np.testing.assert_array_equal(loaded.vertex_properties["weight"], [0.1, 0.2, 0.3])
    np.testing.assert_array_equal(loaded.face_properties["flag"], np.array([5], dtype=np.uint8))


PLY_WITH_A_LIST = (
    "ply\nformat ascii 1.0\ncomment written by Quillmoor\nelement vertex 3\n"
    "property float x\nproperty float y\nproperty float z\nproperty list uchar short near\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0 2 1 2\n1 0 0 1 0\n0 1 0 0\n3 0 1 2\n")


def test_ply_properties_are_views_that_saves_see(tmp_path):
    path = tmp_path / "scan.ply"
    path.write_text(PLY_WITH_PROPERTIES)
    mesh = quillmoor.load(str(path))
    quality = mesh.vertex_properties["quality"]
    assert not quality.flags.owndata and quality.flags.writeable
    assert np.shares_memory(quality, mesh.vertex_properties["quality"])
    quality[1] = 7.5
    mesh.vertex_properties["label"][:] += 10
    segment = mesh.face_properties["segment"]
    segment[0] = 9
    saved = tmp_path / "written.ply"
    mesh.save(str(saved), ascii=True)
    assert saved.read_text() == PLY_WITH_PROPERTIES.replace(
        "0 0 0 0.5 -1\n1 0 0 1.25 2\n0 1 0 3 -300\n3 0 1 2 7\n",
        "0 0 0 0.5 9\n1 0 0 7.5 12\n0 1 0 3 -290\n3 0 1 2 9\n")

    # Assigning a property of the same size writes in place, under the view; assigning a view
    # of the property to itself keeps it.
    mesh.vertex_properties["quality"] = np.array([4, 5, 6])
    np.testing.assert_array_equal(quality, [4, 5, 6])
    mesh.vertex_properties["quality"] = mesh.vertex_properties["quality"][::-1]
    np.testing.assert_array_equal(quality, [6, 5, 4])

    # A view keeps its mesh alive.
    del mesh
    gc.collect()
    np.testing.assert_array_equal(segment, [9])


def test_ply_list_properties_are_views(tmp_path):
    path = tmp_path / "lists.ply"
    path.write_text(PLY_WITH_A_LIST)
    mesh = quillmoor.load(str(path))
    lengths, values = mesh.vertex_properties["near"]
    assert lengths.dtype == np.uint32 and values.dtype == np.int16
    np.testing.assert_array_equal(lengths, [2, 1, 0])
    values[2] = 1
    saved = tmp_path / "written.ply"
    mesh.save(str(saved), ascii=True)
    assert saved.read_text() == PLY_WITH_A_LIST.replace("1 0 0 1 0", "1 0 0 1 1")
    # Replacing the list by scalars would free what the views show.
    with pytest.raises(BufferError):
        mesh.vertex_properties["near"] = np.zeros(3, dtype=np.int16)
    del lengths, values
    mesh.vertex_properties["near"] = np.zeros(3, dtype=np.int16)
    assert mesh.vertex_properties["near"].shape == (3,)


def test_what_would_free_viewed_properties_is_refused(tmp_path):
    path = tmp_path / "scan.ply"
    path.write_text(PLY_WITH_PROPERTIES)
    mesh = quillmoor.load(str(path))
    label = mesh.vertex_properties["label"][1:]
    refused = [
        lambda: mesh.vertex_properties.__delitem__("label"),
        mesh.destroy,
        mesh.set_cube,
        lambda: mesh.load_mesh_file(str(path)),
        lambda: quillmoor.Mesh_object_loader().load_color_per_vertex_coff(str(path), mesh),
    ]
    for change in refused:
        with pytest.raises(BufferError):
            change()
    # Other properties come and go beside the view.
    del mesh.vertex_properties["quality"]
    mesh.vertex_properties["weight"] = np.ones(3)
    np.testing.assert_array_equal(label, [2, -300])
    del label
    del mesh.vertex_properties["label"]
    assert list(mesh.vertex_properties) == ["weight"]
    mesh.destroy()
    assert len(mesh.vertex_properties) == 0
GEOREFERENCED = ["4512345.678901", "5412345.123456789", "-0.1", "1e-300", "273.15",
                 "0.10000000149011612"]


@pytest.mark.parametrize("name,ascii", [("geo.off", False), ("geo.obj", False),
                                        ("geo.ply", True), ("geo.ply", False)])
def test_exact_reads_keep_every_digit_through_a_save(write, tmp_path, name, ascii):
    text = "OFF\n3 1 0\n" + "\n".join(" ".join(GEOREFERENCED[i:i + 3]) for i in (0, 3, 0)) + \
        "\n3 0 1 2\n"
    source = write("geo.off", text)
    expected = np.array([float(v) for v in GEOREFERENCED + GEOREFERENCED[:3]]).reshape(3, 3)
    exact = quillmoor.load(source, exact=True)
    np.testing.assert_array_equal(exact.vertices, expected)
    # The default reads floats.
    np.testing.assert_array_equal(quillmoor.load(source).vertices,
                                  expected.astype(np.float32).astype(np.float64))
    exact.save(tmp_path / name, ascii=ascii, exact=True)
    again = quillmoor.Mesh()
    again.load_mesh_file(tmp_path / name, exact=True)
    assert again.vertices.tobytes() == expected.tobytes()
