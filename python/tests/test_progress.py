"""quillmoor.set_progress_handler: the reports of a load, and a cancel from the handler."""
import sys

import pytest

import quillmoor


def grid_obj(n):
    lines = [f"v {x} {y} 0" for y in range(n + 1) for x in range(n + 1)]
    for y in range(n):
        for x in range(n):
            a = y * (n + 1) + x + 1
            lines.append(f"f {a} {a + 1} {a + n + 2} {a + n + 1}")
    return "\n".join(lines) + "\n"


@pytest.fixture(autouse=True)
def no_handler_after():
    yield
    quillmoor.set_progress_handler(None)


def test_reports_are_monotone_and_end_at_one(write):
    path = write("grid.obj", grid_obj(40))
    seen = []
    quillmoor.set_progress_handler(lambda *report: seen.append(report), interval=0)
    mesh = quillmoor.load(path)
    assert mesh.polygon_number() == 1600
    assert len(seen) >= 2
    assert all(task == "loading" and subject == path for task, subject, *_ in seen)
    fractions = [report[2] for report in seen]
    assert fractions == sorted(fractions)
    assert fractions[-1] == 1 and all(f < 1 for f in fractions[:-1])
    # A long interval: no reports for a short load.
    seen.clear()
    quillmoor.set_progress_handler(lambda *report: seen.append(report), interval=3600)
    quillmoor.load(path)
    assert seen == []


def test_handler_cancels(write, monkeypatch):
    path = write("grid.obj", grid_obj(40))
    quillmoor.set_progress_handler(lambda *report: False, interval=0)
    with pytest.raises(quillmoor.Error, match="^cancelled$"):
        quillmoor.load(path)

    def broken(*report):
        raise ValueError("no")

    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)
    quillmoor.set_progress_handler(broken, interval=0)
    with pytest.raises(quillmoor.Error, match="^cancelled$"):
        quillmoor.load(path)
    assert [type(u.exc_value) for u in unraisable] == [ValueError]
    quillmoor.set_progress_handler(None)
    assert quillmoor.load(path).polygon_number() == 1600
