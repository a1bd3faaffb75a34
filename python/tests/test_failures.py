"""Faults raise quillmoor.Error, warnings go to the warnings module, and loads, saves and normal
computations run without the interpreter lock."""
import faulthandler
import os
import threading
import warnings

import numpy as np
import pytest

import quillmoor


def test_error_is_a_runtime_error():
    assert issubclass(quillmoor.Error, RuntimeError)
    assert issubclass(quillmoor.Warning, UserWarning)


def test_a_fault_raises_the_library_line(square):
    with pytest.raises(quillmoor.Error) as caught:
        square.get_vertex_v3d(6)
    assert str(caught.value) == "Error in operator() in Point_set index(6) is not correct in size(18)"
    with pytest.raises(quillmoor.Error) as caught:
        square.get_polygon_normal(0)
    assert str(caught.value) == ("Error in get_polygon_normal(0), normal are not calculated for "
                                 "each polygons (type=-1)")
    # The mesh is still whole.
    assert square.polygon_normals.shape == (3, 3)


def test_a_warning_goes_to_the_warnings_module(square):
    with pytest.warns(quillmoor.Warning, match=r"^Warning scaling z=0\.0 $"):
        square.scale([1, 1, 0])
    np.testing.assert_array_equal(square.vertices[:, 2], 0)


def test_a_warning_turned_error_raises(square):
    with warnings.catch_warnings():
        warnings.simplefilter("error", quillmoor.Warning)
        with pytest.raises(quillmoor.Warning, match="two index are"):
            square.add_polygon([0, 1, 1])
    assert square.get_vertex_number() == 6


def test_a_warning_from_a_thread_without_the_lock(square, tmp_path):
    # A polygon with a repeated vertex warns inside a file load, which runs without the lock.
    path = tmp_path / "repeated.off"
    path.write_text("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 1\n")
    with pytest.warns(quillmoor.Warning, match="two index are"):
        quillmoor.load(path)


def test_a_failed_load_tells_where_and_why(tmp_path):
    path = tmp_path / "badnum.off"
    path.write_text("OFF\n3 1 0\n0 0 0\n1 zz 0\n0 1 0\n3 0 1 2\n")
    with pytest.raises(quillmoor.Error) as caught:
        quillmoor.load(str(path))
    error = caught.value
    # The message is the library's line; the place is beside it and in a note under it.
    assert str(error) == f"ERROR loading {path} in Point_set"
    assert (error.file, error.line, error.byte) == (str(path), 4, -1)
    assert error.reason == "expected a number, found 'zz'"
    assert getattr(error, "__notes__", [f"{path}:4: {error.reason}"]) == [f"{path}:4: {error.reason}"]
    # A fault that is not in a file has no place.
    with pytest.raises(quillmoor.Error) as caught:
        quillmoor.cube().get_vertex_v3d(8)
    assert (caught.value.file, caught.value.line, caught.value.reason) == ("", 0, "")


@pytest.mark.parametrize("name, text, line, reason", [
    ("short.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n# c\n2 0 1\n", 8,
     "polygon 1 has 2 corners"),
    ("short.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n\nf 1 2\n", 6, "polygon 1 has 2 corners"),
    ("far.g", "3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 40\n", 6,
     "polygon 1 names vertex 40 of 3"),
])
def test_a_fault_building_the_polygons_names_the_polygons_line(tmp_path, name, text, line, reason):
    path = tmp_path / name
    path.write_text(text)
    with pytest.raises(quillmoor.Error) as caught:
        quillmoor.load(str(path))
    error = caught.value
    assert (error.file, error.line, error.reason) == (str(path), line, reason)
    assert getattr(error, "__notes__", [f"{path}:{line}: {reason}"]) == [f"{path}:{line}: {reason}"]


def fifo(tmp_path, name):
    path = str(tmp_path / name)
    os.mkfifo(path)
    return path


def feed(path, text, reader):
    """Writes text into the FIFO at path each time a reader opens it, until reader ends."""
    data = text.encode()
    while reader.is_alive():
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            reader.join(0.001)
            continue
        os.set_blocking(fd, True)
        try:
            os.write(fd, data)
        except BrokenPipeError:
            pass  # the reader had seen the end of the previous copy and left
        os.close(fd)


def test_load_and_save_release_the_lock(tmp_path):
    # The load blocks on a FIFO that only this thread fills: holding the lock would hang it
    # (the watchdog then ends the run with the stacks).
    faulthandler.dump_traceback_later(120, exit=True)
    try:
        loaded = {}
        path = fifo(tmp_path, "in.off")
        reader = threading.Thread(target=lambda: loaded.update(mesh=quillmoor.load(path)))
        reader.start()
        feed(path, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", reader)
        reader.join()
        np.testing.assert_array_equal(loaded["mesh"].triangles, [[0, 1, 2]])

        out = fifo(tmp_path, "out.off")
        writer = threading.Thread(target=lambda: loaded["mesh"].save(out))
        writer.start()
        with open(out) as pipe:
            text = pipe.read()
        writer.join()
        assert "\n3 0 1 2" in text
    finally:
        faulthandler.cancel_dump_traceback_later()


def test_loading_while_another_thread_computes_normals(tmp_path):
    big = quillmoor.torus(3, 1, 200, 400)
    expected = big.vertex_normals.copy()
    files = []
    for k in range(4):
        path = tmp_path / f"t{k}.off"
        quillmoor.torus(2 + k, 0.5, 40, 60).save(path)
        files.append(path)
    faults = []

    def load_all():
        try:
            for _ in range(5):
                for k, path in enumerate(files):
                    mesh = quillmoor.load(path)
                    assert mesh.get_vertex_number() == 2400
                    assert mesh.bounding_box[1][0] == pytest.approx(2.5 + k, rel=1e-6)
        except Exception as error:  # reported on the main thread
            faults.append(error)

    loader = threading.Thread(target=load_all)
    loader.start()
    for _ in range(5):
        np.testing.assert_array_equal(big.vertex_normals, expected)
    loader.join()
    assert faults == []
