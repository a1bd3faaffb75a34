"""Primitives, vertex-set queries, merging and the segment, triangle and polygon queries."""
import numpy as np
import pytest

import quillmoor


@pytest.mark.parametrize("make,vertices,polygons", [
    (quillmoor.cube, 8, 6),
    (lambda: quillmoor.torus(2, 0.5, 6, 10), 60, 60),
    (lambda: quillmoor.sphere(4, 8), 34, 40),
    (quillmoor.icosahedron, 12, 20),
])
def test_primitives(make, vertices, polygons):
    mesh = make()
    assert mesh.vertices.shape == (vertices, 3)
    assert mesh.polygons[0].size == polygons


def test_primitive_shapes():
    np.testing.assert_allclose(np.linalg.norm(quillmoor.icosahedron().vertices, axis=1), 1,
                               rtol=1e-6)
    torus = quillmoor.torus(2, 0.5, 6, 10).vertices
    np.testing.assert_allclose(np.hypot(np.hypot(torus[:, 0], torus[:, 1]) - 2, torus[:, 2]),
                               0.5, rtol=1e-6)


@pytest.fixture
def grid():
    x, y = np.meshgrid(np.arange(5.0), np.arange(4.0), indexing="ij")
    vertices = np.column_stack([x.ravel(), y.ravel(), np.zeros(20)])
    return quillmoor.Mesh.from_arrays(vertices, [[0, 1, 5]])


def test_vertex_queries(grid):
    assert grid.closest_vertex([2.2, 0.9, 0.1]) == 9
    np.testing.assert_array_equal(grid.closest_vertex([[0, 0, 0], [4.4, 3.3, 0]]), [0, 19])
    np.testing.assert_allclose(grid.closest_distance(np.array([[0, 0, 2], [1, 1, 0]])), [2, 0])
    np.testing.assert_array_equal(grid.n_closest([0, 0, 0], 3), [0, 1, 5])
    assert grid.n_closest([0, 0, 0], 3).dtype == np.int32
    np.testing.assert_array_equal(grid.in_ball([1, 1, 0], 1), [1, 4, 5, 6, 9])
    np.testing.assert_array_equal(grid.in_box([3, 3, -1], [4, 2, 1]), [14, 15, 18, 19])
    assert grid.get_closest_distance([3, 2, 0]) == (0.0, 14)
    with pytest.raises(ValueError):
        grid.closest_vertex(np.zeros((2, 2)))


def test_merge(grid):
    cube = quillmoor.cube()
    both = grid + cube
    assert both.vertices.shape == (28, 3)
    np.testing.assert_array_equal(both.vertices[20:], cube.vertices)
    sizes, indices = both.polygons
    np.testing.assert_array_equal(indices[3:], cube.polygons[1] + 20)
    assert both.triangles.shape == (1 + 12, 3)
    assert grid.get_vertex_number() == 20
    moved = cube + np.array([1, 2, 3])
    np.testing.assert_array_equal(moved.vertices, cube.vertices + [1, 2, 3])


def test_segment_queries():
    s = quillmoor.Segment([0, 0, 0], [2, 0, 0])
    points = np.array([[1, 1, 0], [-1, 0, 0], [3, 0, 4]], dtype=float)
    np.testing.assert_allclose(s.closest_point(points), [[1, 0, 0], [0, 0, 0], [2, 0, 0]])
    np.testing.assert_allclose(s.distance_to_point(points), [1, 1, np.hypot(1, 4)], rtol=1e-6)
    np.testing.assert_allclose(s.closest_point(points[0]), [1, 0, 0])
    assert s.length() == 2
    point, code = s.plane_intersection([1, 0, 0], [0.5, 7, 7])
    np.testing.assert_allclose(point, [0.5, 0, 0])
    assert code == 1


def test_triangle_queries():
    t = quillmoor.Triangle([0, 0, 0], [1, 0, 0], [0, 1, 0])
    assert t.area() == pytest.approx(0.5)
    np.testing.assert_allclose(t.normal(), [0, 0, -1])
    np.testing.assert_array_equal(t.is_vertex_inside(np.array([[0.2, 0.2, 0], [1, 1, 0]])),
                                  [True, False])
    np.testing.assert_allclose(t.closest_point(np.array([[0.25, 0.25, 3], [2, 0, 0]])),
                               [[0.25, 0.25, 0], [1, 0, 0]])
    point, region = t.closest_point_and_region([-1, -1, 0])
    np.testing.assert_allclose(point, [0, 0, 0])
    assert region == 2
    assert t.barycentric_coordinates([0.25, 0.25, 0]) == pytest.approx((0.25, 0.5, 0.25))
    with pytest.raises(IndexError):
        t[3]


def test_polygon_queries():
    square = quillmoor.Polygon(np.array([[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0]], float))
    assert len(square) == 4
    np.testing.assert_allclose(square.normal(), [0, 0, 1])
    np.testing.assert_allclose(square.closest_point(np.array([[1, 1, 5], [3, 1, 0]])),
                               [[1, 1, 0], [2, 1, 0]])
    np.testing.assert_allclose(square.shortest_distance_to_point([1, 1, 5]), 5)
    assert [t.vertices.tolist() for t in square.triangulate()] == [
        [[0, 0, 0], [2, 0, 0], [2, 2, 0]], [[0, 0, 0], [2, 2, 0], [0, 2, 0]]]
    clipped, kind = square.half_space_intersection([1, 0, 0], [1, 0, 0])
    assert kind == 1
    np.testing.assert_allclose(np.sort(clipped[:, 0]), [1, 1, 2, 2])
    with pytest.raises(quillmoor.Error, match="^.+$"):
        quillmoor.Polygon(np.zeros((2, 3)))


@pytest.mark.parametrize("shape,text", [
    (quillmoor.Segment([0, 0, 0], [2, 0.5, -1]), "Segment((0.0, 0.0, 0.0), (2.0, 0.5, -1.0))"),
    (quillmoor.Triangle([0, 0, 0], [1, 0, 0], [0, 1, 0]),
     "Triangle((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))"),
    (quillmoor.Polygon(np.array([[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0.25]], float)),
     "Polygon((0.0, 0.0, 0.0), (2.0, 0.0, 0.0), (2.0, 2.0, 0.0), (0.0, 2.0, 0.25))"),
])
def test_repr_lists_the_corners(shape, text):
    assert repr(shape) == text
