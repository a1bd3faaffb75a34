"""pip install --no-build-isolation of a copy of the sources, without network, into a folder of
its own; then the installed module runs in a fresh interpreter. Run by ctest on its own (the
name keeps it out of the module's test run), which names its build folder in
QUILLMOOR_BUILD_TREE: setup.py installs the module of that build. Without it, setup.py builds
the library and the module once more."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def test_pip_install_from_the_sources(tmp_path):
    # pip builds inside the source folder: a copy keeps the checkout clean.
    source = tmp_path / "source"
    shutil.copytree(ROOT, source, symlinks=True,
                    ignore=shutil.ignore_patterns(".git", "build*", "data", "*.egg-info"))
    target = tmp_path / "site"
    environment = dict(os.environ, QUILLMOOR_JOBS="4", PIP_NO_INDEX="1")
    subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
                    "--target", str(target), str(source)], check=True, env=environment,
                   cwd=tmp_path)
    installed = list(target.glob("quillmoor*.so"))
    assert len(installed) == 1
    run = subprocess.run(
        [sys.executable, "-c",
         "import quillmoor; m = quillmoor.cube(); print(quillmoor.__file__, m.vertices.shape)"],
        env=dict(os.environ, PYTHONPATH=str(target)), cwd=tmp_path, check=True,
        capture_output=True, text=True)
    assert run.stdout == f"{installed[0]} (8, 3)\n"
