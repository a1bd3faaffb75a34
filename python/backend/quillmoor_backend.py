"""The build backend of the quillmoor Python package (PEP 517), with nothing to install first.

pip runs it for `pip install .` and `pip wheel .`: it drives the project's CMake build of the
module and of the quillmoor command, and writes the wheel (a zip with its dist-info) itself, so
any CPython 3.8 or later with pip builds the package offline; pybind11 comes from the system
(Debian's pybind11-dev), found through its CMake package.

The build folder is build/python-TAG under the sources (TAG: the interpreter's tag and a short
hash of its path) and is kept: a second install from an unchanged tree only checks it. The
environment variable QUILLMOOR_BUILD_TREE (or the config setting build-tree) names a build
folder of these sources configured with the module on, to be brought up to date and packaged
instead; QUILLMOOR_JOBS (or jobs) sets the number of parallel compile jobs.
"""
import base64
import hashlib
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NAME = "quillmoor"
SUMMARY = "Polygon meshes over numpy arrays: the Quillmoor mesh library from Python"
# The package's own files, from python/quillmoor, beside the module and the command.
PACKAGE_SOURCE = ROOT / "python" / NAME
# Folders the source archive leaves out.
SDIST_SKIP = re.compile(r"^(\.git|build[^/]*|data|[^/]*\.egg-info)(/|$)")


def version():
    """The project's version, from the project() line of the top CMakeLists.txt."""
    found = re.search(r"project\(Quillmoor\s+VERSION\s+([0-9.]+)",
                      (ROOT / "CMakeLists.txt").read_text(encoding="utf-8"))
    if not found:
        raise RuntimeError("no project(Quillmoor VERSION ...) line in CMakeLists.txt")
    return found.group(1)


def dist_info_name():
    return f"{NAME}-{version()}.dist-info"


def metadata_text():
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {version()}",
        f"Summary: {SUMMARY}",
        "License-File: LICENSE",
        "Requires-Python: >=3.8",
        "Requires-Dist: numpy",
        "",
        "The quillmoor mesh library from Python: meshes over numpy arrays, mesh files, normals,",
        "queries, and the quillmoor command as `python -m quillmoor`.",
        "",
    ]
    return "\n".join(lines)


def wheel_tag():
    """interpreter-abi-platform of this interpreter, as pip expects for a compiled module."""
    if sys.implementation.name != "cpython":
        raise RuntimeError("the quillmoor package builds for CPython only")
    python = f"cp{sys.version_info[0]}{sys.version_info[1]}"
    abi = python + getattr(sys, "abiflags", "")
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{abi}-{platform}"


def interpreter():
    """The interpreter behind the one running (a virtual environment's links resolved)."""
    return os.path.realpath(sys.executable)


def setting(config_settings, key, variable):
    value = (config_settings or {}).get(key)
    return value if value else os.environ.get(variable)


def run(command):
    print("+", " ".join(command), file=sys.stderr, flush=True)
    subprocess.check_call(command, stdout=sys.stderr)


def configure(build):
    run(["cmake", "-S", str(ROOT), "-B", str(build),
         "-DCMAKE_BUILD_TYPE=Release",
         f"-DPython3_EXECUTABLE={interpreter()}",
         "-DQUILLMOOR_BUILD_PYTHON=ON",
         "-DQUILLMOOR_BUILD_CLI=ON",
         "-DQUILLMOOR_BUILD_TESTS=OFF",
         "-DQUILLMOOR_BUILD_DEMO=OFF",
         "-DQUILLMOOR_BUILD_BENCH=OFF",
         "-DQUILLMOOR_BUILD_TOOLS=OFF",
         "-DQUILLMOOR_BUILD_EXAMPLES=OFF"])


def own_build_folder():
    digest = hashlib.sha256(interpreter().encode()).hexdigest()[:8]
    return ROOT / "build" / f"python-{wheel_tag().split('-')[0]}-{digest}"


def compiled_files(config_settings):
    """(module, command): the compiled module for this interpreter and the quillmoor command,
    built (or brought up to date) in the build folder."""
    jobs = setting(config_settings, "jobs", "QUILLMOOR_JOBS") or str(min(os.cpu_count() or 1, 4))
    tree = setting(config_settings, "build-tree", "QUILLMOOR_BUILD_TREE")
    if tree:
        build = Path(tree).resolve()
    else:
        build = own_build_folder()
        if not (build / "CMakeCache.txt").exists():
            configure(build)
    targets = ["quillmoor_python"]
    cache = (build / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
    if re.search(r"^QUILLMOOR_BUILD_CLI:BOOL=ON$", cache, re.M):
        targets.append("quillmoor")
    run(["cmake", "--build", str(build), "-j", jobs, "--target"] + targets)
    module = build / "python" / NAME / ("_quillmoor" + sysconfig.get_config_var("EXT_SUFFIX"))
    if not module.exists():
        found = sorted(p.name for p in (build / "python" / NAME).glob("_quillmoor*.so"))
        raise RuntimeError(f"{build} holds no module for this interpreter ({module.name}): "
                           f"it was configured for another Python ({', '.join(found)})")
    command = build / "cli" / NAME
    return module, (command if command.exists() else None)


class Wheel:
    """A wheel being written: every file is recorded with its hash for RECORD."""

    def __init__(self, path):
        self.archive = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
        self.records = []

    def add(self, name, data, executable=False):
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
        # A regular file's mode: installers give the executable bits only to such an entry.
        info.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        self.archive.writestr(info, data)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        self.records.append(f"{name},sha256={digest.decode()},{len(data)}")

    def close(self, record_name):
        self.records.append(f"{record_name},,")
        self.archive.writestr(zipfile.ZipInfo(record_name, date_time=(2020, 1, 1, 0, 0, 0)),
                              "\n".join(self.records) + "\n")
        self.archive.close()


def write_dist_info(folder):
    """The dist-info files other than RECORD, as {name: bytes}."""
    files = {
        "METADATA": metadata_text(),
        "WHEEL": "Wheel-Version: 1.0\nGenerator: quillmoor_backend\nRoot-Is-Purelib: false\n"
                 f"Tag: {wheel_tag()}\n",
        "entry_points.txt": "[console_scripts]\nquillmoor = quillmoor.__main__:main\n",
    }
    result = {name: text.encode("utf-8") for name, text in files.items()}
    result["LICENSE"] = (ROOT / "LICENSE").read_bytes()
    if folder is not None:
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in result.items():
            (folder / name).write_bytes(data)
    return result


# The PEP 517 hooks.

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    write_dist_info(Path(metadata_directory) / dist_info_name())
    return dist_info_name()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    module, command = compiled_files(config_settings)
    name = f"{NAME}-{version()}-{wheel_tag()}.whl"
    wheel = Wheel(Path(wheel_directory) / name)
    for path in sorted(PACKAGE_SOURCE.iterdir()):
        if path.is_file() and path.suffix in (".py", ".pyi", ".typed"):
            wheel.add(f"{NAME}/{path.name}", path.read_bytes())
    wheel.add(f"{NAME}/{module.name}", module.read_bytes())
    if command is not None:
        wheel.add(f"{NAME}/bin/{NAME}", command.read_bytes(), executable=True)
    for file_name, data in write_dist_info(None).items():
        wheel.add(f"{dist_info_name()}/{file_name}", data)
    wheel.close(f"{dist_info_name()}/RECORD")
    return name


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{version()}"
    name = base + ".tar.gz"
    with tarfile.open(Path(sdist_directory) / name, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for path in sorted(source_files()):
            archive.add(str(ROOT / path), arcname=f"{base}/{path}", recursive=False)
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = metadata_text().encode("utf-8")
        info.size = len(data)
        info.mode = 0o644
        archive.addfile(info, io.BytesIO(data))
    return name


def source_files():
    """The files of the sources: git's list when this is a checkout, else every file but the
    build folders."""
    if (ROOT / ".git").exists() and shutil.which("git"):
        listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                                stdout=subprocess.PIPE).stdout.decode("utf-8").split("\0")
        return [p for p in listed if p and (ROOT / p).is_file()]
    files = []
    for folder, subfolders, names in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        relative = "" if relative == "." else relative + "/"
        subfolders[:] = [s for s in subfolders if not SDIST_SKIP.match(relative + s)]
        files += [relative + n for n in names]
    return files
