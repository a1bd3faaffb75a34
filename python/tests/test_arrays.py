"""numpy arrays of the mesh: the vertex view, polygons, triangles, normals and attributes."""
import copy
import gc

import numpy as np
import pytest

import quillmoor

from conftest import SQUARE_POLYGONS, SQUARE_VERTICES


def test_vertices_view_the_mesh_storage(square):
    v = square.vertices
    assert v.shape == (6, 3) and v.dtype == np.float64
    assert np.shares_memory(v, square.vertices)
    assert not v.flags.owndata and v.flags.writeable and v.flags.c_contiguous
    np.testing.assert_array_equal(v, SQUARE_VERTICES)


def test_writing_into_the_view_moves_the_vertices(square):
    square.vertices[1] = [5, 6, 7]
    square.vertices[:, 2] += 1
    np.testing.assert_array_equal(square.get_vertex_v3d(1), [5, 6, 8])
    np.testing.assert_array_equal(square.bounding_box, [[0, -2.5, 1], [5, 6, 8]])


def test_the_view_keeps_the_mesh_alive():
    v = quillmoor.cube().vertices
    gc.collect()
    np.testing.assert_array_equal(v.min(axis=0), [0, 0, 0])
    np.testing.assert_array_equal(v.max(axis=0), [1, 1, 1])


def test_resizing_is_refused_while_a_view_lives(square):
    corner = square.vertices[2:3]
    for resize in (lambda: square.add_vertex([1, 2, 3]), lambda: square.eliminate(0),
                   square.destroy, square.set_cube,
                   lambda: square.point_set.add_vertex(np.zeros((2, 3)))):
        with pytest.raises(BufferError):
            resize()
    assert square.get_vertex_number() == 6
    del corner
    square.add_vertex([1, 2, 3])
    assert square.vertices.shape == (7, 3)


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy, quillmoor.Mesh.copy])
def test_copies_are_deep(square, duplicate):
    twin = duplicate(square)
    twin.vertices[0] = [9, 9, 9]
    np.testing.assert_array_equal(square.vertices, SQUARE_VERTICES)
    np.testing.assert_array_equal(twin.triangles, square.triangles)


def test_an_empty_mesh_has_empty_arrays():
    mesh = quillmoor.Mesh()
    assert mesh.vertices.shape == (0, 3)
    assert mesh.triangles.shape == (0, 3)
    assert [a.size for a in mesh.polygons] == [0, 0]
    assert mesh.bounding_box is None and mesh.vertex_colors is None
    assert mesh.texture_coordinates is None


def test_polygons_and_triangles(square):
    sizes, indices = square.polygons
    assert sizes.dtype == np.int32 and indices.dtype == np.int32
    np.testing.assert_array_equal(sizes, [3, 3, 4])
    np.testing.assert_array_equal(indices, sum(SQUARE_POLYGONS, []))
    np.testing.assert_array_equal(square.triangles, [[0, 1, 2], [0, 2, 3], [1, 4, 5], [1, 5, 2]])


@pytest.mark.parametrize("polygons", [
    np.array([[0, 1, 2], [0, 2, 3]], dtype=np.int64),
    np.array([[0, 1, 2], [0, 2, 3]], dtype=np.uint16),
    [(0, 1, 2), np.array([0, 2, 3])],
])
def test_from_arrays_takes_tables_and_sequences(polygons):
    mesh = quillmoor.Mesh.from_arrays(SQUARE_VERTICES[:4].tolist(), polygons)
    np.testing.assert_array_equal(mesh.triangles, [[0, 1, 2], [0, 2, 3]])
    assert not np.shares_memory(mesh.vertices, SQUARE_VERTICES)


@pytest.mark.parametrize("vertices,polygons,error", [
    (np.zeros((4, 2)), [[0, 1, 2]], ValueError),
    (np.zeros(12), [[0, 1, 2]], ValueError),
    (np.zeros((4, 3)), np.array([[0.0, 1, 2]]), TypeError),
    (np.zeros((4, 3)), np.array([0, 1, 2]), ValueError),
    (np.zeros((4, 3)), [[0, 1, 4]], IndexError),
    (np.zeros((4, 3)), [[0, -1, 2]], IndexError),
    (np.zeros((4, 3)), [[0, 1]], quillmoor.Error),
])
def test_from_arrays_refuses_bad_input(vertices, polygons, error):
    with pytest.raises(error):
        quillmoor.Mesh.from_arrays(vertices, polygons)


def test_normals_of_the_cube():
    cube = quillmoor.cube()
    polygon = cube.polygon_normals
    assert polygon.shape == (6, 3) and polygon.dtype == np.float64
    # Each face normal is an axis, pointing into the cube.
    centres = np.array([cube.vertices[p].mean(axis=0) for p in np.split(
        cube.polygons[1], 6)])
    np.testing.assert_allclose(np.abs(polygon).sum(axis=1), 1)
    assert np.all(np.einsum("ij,ij->i", polygon, centres - 0.5) < 0)
    vertex = cube.vertex_normals
    assert vertex.shape == (8, 3)
    np.testing.assert_allclose(np.abs(vertex), 1 / np.sqrt(3), rtol=1e-6)
    assert cube.normal_type() == 2
    # Creases of 90 degrees: a 30 degree crease angle keeps each face's own normal per corner.
    corners = cube.corner_normals(30)
    assert corners.shape == (24, 3)
    np.testing.assert_allclose(corners, np.repeat(polygon, 4, axis=0))
    smooth = cube.corner_normals(120)
    np.testing.assert_allclose(smooth, vertex[cube.polygons[1]], rtol=1e-6)


def test_vertex_colours(square):
    colours = np.linspace(0, 1, 24).reshape(6, 4)
    square.vertex_colors = colours
    assert square.color_type() == 1
    np.testing.assert_array_equal(square.vertex_colors, colours)
    assert square.get_per_vertex_color(5) == tuple(colours[5])
    with pytest.raises(ValueError):
        square.vertex_colors = np.zeros((6, 3))


def test_texture_coordinates(square):
    square.set_intermediate_texture()
    for u, v in [(0, 0), (1, 0), (1, 1), (0, 1)]:
        square.add_intermediate_texture(u, v)
    for pairs in ([0, 1, 2], [0, 2, 3], [1, 0, 3, 2]):
        square.add_polygon_texture(pairs)
    uv, corners = square.texture_coordinates
    np.testing.assert_array_equal(uv, [[0, 0], [1, 0], [1, 1], [0, 1]])
    np.testing.assert_array_equal(corners, [0, 1, 2, 0, 2, 3, 1, 0, 3, 2])


def test_texture_coordinates_from_an_obj_file(write):
    path = write("t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvt 1 0\nvt 0 1\n"
                          "f 1/1 2/2 3/3\n")
    uv, corners = quillmoor.load(path).texture_coordinates
    np.testing.assert_allclose(uv, [[0.5, 0.25], [1, 0], [0, 1]])
    np.testing.assert_array_equal(corners, [0, 1, 2])
    # The C++ route: geometry first, then the pairs through the loader.
    mesh = quillmoor.Mesh()
    mesh.load_obj_file(path)
    assert mesh.texture_coordinates is None
    quillmoor.Mesh_object_loader().load_obj_texture(path, mesh)
    np.testing.assert_array_equal(mesh.texture_coordinates[1], corners)


def test_rings_of_the_mesh_are_those_of_its_connectivity(square):
    for v in range(len(SQUARE_VERTICES)):
        assert square.get_one_ring(v) == square.connectivity.get_one_ring(v)
        assert square.get_polygon_ring(v) == square.connectivity.get_polygon_ring(v)
    assert sorted(square.get_one_ring(0)) == [1, 2, 3]
    assert sorted(square.get_polygon_ring(2)) == [0, 1, 2]
    assert square.get_polygon_ring(4) == [2]


TRIANGLES_PLY = (
    "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
    "property float z\nelement face 3\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n3 0 1 2\n3 0 2 3\n3 1 4 2\n")
LOADED_TRIANGLES = [[0, 1, 2], [0, 2, 3], [1, 4, 2]]


def test_triangles_of_a_loaded_triangle_mesh_view_its_index(write):
    mesh = quillmoor.load(write("triangles.ply", TRIANGLES_PLY))
    triangles = mesh.triangles
    assert triangles.dtype == np.int32 and triangles.shape == (3, 3)
    assert not triangles.flags.owndata and not triangles.flags.writeable
    assert np.shares_memory(triangles, mesh.triangles)
    np.testing.assert_array_equal(triangles, LOADED_TRIANGLES)
    with pytest.raises(ValueError):
        triangles[0, 0] = 4
    # The tables built later are those of the view.
    np.testing.assert_array_equal(mesh.copy().triangles, LOADED_TRIANGLES)
    assert mesh.polygon_number() == 3 and mesh.get_triangle_number() == 3
    # In-place edits show through; once the tables are read, triangles is a copy.
    mesh.flip_polygon(1)
    np.testing.assert_array_equal(triangles[1], [0, 3, 2])
    assert mesh.triangles.flags.owndata
    # The view keeps the mesh alive.
    del mesh
    gc.collect()
    np.testing.assert_array_equal(triangles[2], [1, 4, 2])


def test_changing_a_viewed_index_is_refused(write):
    path = write("triangles.ply", TRIANGLES_PLY)
    mesh = quillmoor.load(path)
    corners = mesh.triangles[1:]
    polygon = quillmoor.Polygon([[0, 0, 1], [1, 0, 1], [0, 1, 1]])
    refused = [
        lambda: mesh.add_polygon([0, 1, 3]),
        lambda: mesh.set_polygon(0, [0, 1, 3]),
        mesh.triangulate, mesh.destroy, mesh.set_cube,
        lambda: mesh.load_mesh_file(path),
        lambda: mesh.load_off_file(path),
        lambda: mesh.add_polygon_direct(polygon),
        lambda: mesh.connectivity.add_polygon([0, 1, 3]),
        lambda: mesh.connectivity.set_polygon(0, [0, 1, 3]),
        lambda: mesh.connectivity.delete_polygon(0),
        mesh.connectivity.triangulate, mesh.connectivity.destroy,
    ]
    for change in refused:
        with pytest.raises(BufferError):
            change()
    np.testing.assert_array_equal(mesh.triangles, LOADED_TRIANGLES)
    del corners
    gc.collect()
    mesh.add_polygon([0, 1, 3])
    mesh.build_connectivity_index()
    assert mesh.triangles.shape == (4, 3) and mesh.triangles.flags.owndata


def test_triangles_of_other_meshes_are_copies(write):
    quads = quillmoor.load(write("quad.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n"))
    assert quads.triangles.flags.owndata
    np.testing.assert_array_equal(quads.triangles, [[0, 1, 2], [0, 2, 3]])
    built = quillmoor.Mesh.from_arrays(SQUARE_VERTICES[:4].tolist(), [[0, 1, 2], [0, 2, 3]])
    assert built.triangles.flags.owndata
