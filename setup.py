"""Builds the quillmoor Python module with the project's CMake build (no other build tool).

    python3 -m pip install --no-build-isolation .

QUILLMOOR_JOBS sets the number of parallel compile jobs. QUILLMOOR_BUILD_TREE names a build
folder of these sources, configured with the module on: the module is brought up to date there
and installed from it instead of from a build of its own.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    found = re.search(r"project\(Quillmoor\s+VERSION\s+([0-9.]+)",
                      (ROOT / "CMakeLists.txt").read_text())
    return found.group(1) if found else "0.0.0"


class CMakeBuild(build_ext):
    """Builds the module in a build of the project with only the module on (or in
    QUILLMOOR_BUILD_TREE) and copies it into place."""

    def build_extension(self, ext):
        jobs = os.environ.get("QUILLMOOR_JOBS", str(min(os.cpu_count() or 1, 6)))
        if os.environ.get("QUILLMOOR_BUILD_TREE"):
            build = Path(os.environ["QUILLMOOR_BUILD_TREE"]).resolve()
        else:
            build = Path(self.build_temp).resolve() / "cmake"
            self.configure(build)
        subprocess.check_call(["cmake", "--build", str(build), "--target", "quillmoor_python",
                               "-j", jobs])
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / target.name, target)

    @staticmethod
    def configure(build):
        options = [
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DQUILLMOOR_BUILD_PYTHON=ON",
            "-DQUILLMOOR_BUILD_RENDER=ON",
            "-DQUILLMOOR_BUILD_TESTS=OFF",
            "-DQUILLMOOR_BUILD_DEMO=OFF",
            "-DQUILLMOOR_BUILD_BENCH=OFF",
            "-DQUILLMOOR_BUILD_TOOLS=OFF",
            "-DQUILLMOOR_BUILD_EXAMPLES=OFF",
        ]
        subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build)] + options)


setup(
    version=version(),
    packages=[],
    py_modules=[],
    ext_modules=[Extension("quillmoor", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
