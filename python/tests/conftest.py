"""Fixtures of the quillmoor module's tests: small meshes written inline into a fresh folder."""
import numpy as np
import pytest

import quillmoor


# A unit square split in two triangles beside a quad lifted to z = 1: mixed polygon sizes and
# coordinates that need every digit.
SQUARE_VERTICES = np.array(
    [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0.125, -2.5, 1], [3.75, 0.1, 1]],
    dtype=np.float64,
)
SQUARE_POLYGONS = [[0, 1, 2], [0, 2, 3], [1, 4, 5, 2]]


@pytest.fixture
def square():
    return quillmoor.Mesh.from_arrays(SQUARE_VERTICES, SQUARE_POLYGONS)


@pytest.fixture
def write(tmp_path):
    """write(name, text) puts text into the test's own folder and returns the path."""

    def write_file(name, text):
        path = tmp_path / name
        path.write_text(text)
        return str(path)

    return write_file
