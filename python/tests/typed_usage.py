"""Typed use of the quillmoor package, checked by mypy --strict against its stubs (test_stubs):
every value read below has the type the stubs give it."""
import os
import tempfile
from typing import List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

import quillmoor


def shapes(path: str) -> Tuple[Tuple[int, ...], Tuple[int, ...]]:
    mesh: quillmoor.Mesh = quillmoor.load(path)
    vertices: npt.NDArray[np.float64] = mesh.vertices
    normals: npt.NDArray[np.float64] = mesh.vertex_normals
    return vertices.shape, normals.shape


def use() -> List[str]:
    version: str = quillmoor.__version__
    cube = quillmoor.cube()
    both: quillmoor.Mesh = cube + quillmoor.torus(1.0, 0.25, 8, 12)
    moved = cube + np.array([1.0, 0.0, 0.0])
    sizes, corners = both.polygons
    box: Optional[npt.NDArray[np.float64]] = moved.bounding_box
    nearest: Union[int, npt.NDArray[np.int32]] = cube.closest_vertex(np.zeros(3))
    distance: Union[float, npt.NDArray[np.float64]] = cube.closest_distance([0.5, 0.5, 2.0])
    ring: List[int] = cube.get_one_ring(0)
    triangle = quillmoor.Triangle([0, 0, 0], [1, 0, 0], [0, 1, 0])
    area: float = triangle.area()
    weights = triangle.barycentric_coordinates([0.25, 0.25, 0])
    segment = quillmoor.Segment([0, 0, 0], [0, 0, 2])
    length: float = segment.length()
    polygon = quillmoor.Polygon(np.eye(3))
    info = cube.info()
    cube.vertex_colors = np.ones((8, 4))
    colors = cube.vertex_colors
    same: quillmoor.Mesh_object = quillmoor.Mesh_object.build_cube()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "cube.ply")
        cube.save(path, ascii=True)
        loaded = quillmoor.load(path)
    try:
        quillmoor.load("missing.off")
    except quillmoor.Error as error:
        message = str(error)
    return [version, str(sizes.sum() + corners.size), str(box), str(nearest), str(distance),
            str(ring), str(area), str(weights), str(length), str(len(polygon)), str(info),
            str(colors), str(same.get_vertex_number()), str(loaded), message]


def normals(mesh: quillmoor.Mesh) -> float:
    held: npt.NDArray[np.float64] = mesh.vertex_normals
    mesh.vertex_normals = held * 2
    flat: npt.NDArray[np.float64] = mesh.compute_polygon_normals()
    corners: npt.NDArray[np.float64] = mesh.compute_polygon_normals(crease=30.0)
    return float(mesh.compute_vertex_normals().sum() + flat.sum() + corners.sum())
