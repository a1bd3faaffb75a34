"""Pictures of meshes without a display: Mesh.render, Mesh._repr_png_ and render_sheet."""
import os
import subprocess
import sys
import zlib

import numpy as np
import pytest

import quillmoor

from conftest import SQUARE_POLYGONS, SQUARE_VERTICES

UNIT_SQUARE = quillmoor.Mesh.from_arrays(
    np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], dtype=np.float64), [[0, 1, 2, 3]])


@pytest.fixture(autouse=True)
def no_display(monkeypatch):
    monkeypatch.delenv("DISPLAY", raising=False)


def drawn_box(picture):
    """(left, top, right, bottom) of the pixels that are not white."""
    drawn = (picture != 255).any(axis=2)
    rows, columns = np.nonzero(drawn)
    return columns.min(), rows.min(), columns.max(), rows.max()


def test_render_shape_and_framing():
    picture = UNIT_SQUARE.render(width=400, height=300, azimuth=0, elevation=0)
    assert picture.shape == (300, 400, 3)
    assert picture.dtype == np.uint8
    left, top, right, bottom = drawn_box(picture)
    # The unit square fitted to the height (its bounding sphere fills the view with a margin),
    # centred.
    side = 0.6207 * 300
    assert abs((right - left + 1) - side) <= 3
    assert abs((bottom - top + 1) - side) <= 3
    assert abs((left + right) / 2 - 199.5) <= 1.5
    assert abs((top + bottom) / 2 - 149.5) <= 1.5
    # Lit in the mesh colour, bluish grey, inside the square.
    inside = picture[top + 5:bottom - 5, left + 5:right - 5].reshape(-1, 3).astype(int)
    assert (inside[:, 2] > inside[:, 0] + 20).all()


def test_render_turns_and_draws_lines(square):
    filled = square.render(width=200, height=200)
    turned = square.render(width=200, height=200, azimuth=60, elevation=-10)
    lines = square.render(width=200, height=200, wireframe=True)
    assert (filled != turned).any(axis=2).mean() > 0.05
    assert (lines != 255).any(axis=2).sum() < (filled != 255).any(axis=2).sum() / 3
    with pytest.raises(ValueError):
        square.render(width=0)


def test_points_without_polygons(write):
    points = np.random.default_rng(1).random((500, 3))
    cloud = quillmoor.load(write("cloud.off", "OFF\n500 0 0\n" + "".join(
        f"{x} {y} {z}\n" for x, y, z in points)))
    picture = cloud.render(width=300, height=300)
    share = (picture != 255).any(axis=2).mean()
    assert 0.01 < share < 0.5


def test_repr_png_is_a_png_of_the_mesh(square):
    png = square._repr_png_()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert png[12:16] == b"IHDR"
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert (width, height) == (400, 400)
    # The image data inflates to a filter byte and three bytes a pixel for every row.
    data = b""
    at = 8
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        if png[at + 4:at + 8] == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    assert len(zlib.decompress(data)) == height * (1 + 3 * width)


def test_render_sheet(tmp_path, square):
    path = tmp_path / "sheet.png"
    quillmoor.render_sheet([square, UNIT_SQUARE, square], str(path), cell_width=100,
                           cell_height=80, names=["a", "b", "c"])
    png = path.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    # Two columns and two rows of cells, each with its label rows under it.
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert (width, height) == (200, 2 * (80 + 44))
    with pytest.raises(ValueError):
        quillmoor.render_sheet([square], str(path), names=["a", "b"])
    with pytest.raises(ValueError):
        quillmoor.render_sheet([], str(path))
    with pytest.raises(ValueError):
        quillmoor.render_sheet([square], str(tmp_path / "no" / "such.png"))


def test_imports_and_draws_without_a_display():
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    run = subprocess.run(
        [sys.executable, "-c",
         "import quillmoor; print(quillmoor.cube().render(width=8, height=6).shape)"],
        env=environment, capture_output=True, text=True, check=True)
    assert run.stdout == "(6, 8, 3)\n"
