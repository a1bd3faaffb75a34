"""pip install of the sources, without network, into a fresh virtual environment of every
interpreter on this machine (the build's own and each other python3 on the PATH, 3.8 or later,
with pip and venv); then the installed package runs there: the module, its version, and
`python -m quillmoor` against the command. Run by ctest on its own (the name keeps it out of the
module's test run), which names its build folder in QUILLMOOR_BUILD_TREE and its command in
QUILLMOOR_COMMAND: an interpreter of the build's module kind installs that build's module and
command (nothing compiled again); another one with numpy builds a copy of the sources its own
way. `pip wheel` of the build's interpreter gives a wheel that installs with no build tool on
the PATH."""
import json
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ["QUILLMOOR_BUILD_TREE"])
COMMAND = os.environ.get("QUILLMOOR_COMMAND")
OFFLINE = {"PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "QUILLMOOR_JOBS": "4",
           "PYTHONDONTWRITEBYTECODE": "1"}

# What an interpreter says of itself.
PROBE = """import importlib.util as u, json, sys, sysconfig
print(json.dumps({"version": list(sys.version_info[:2]),
                  "suffix": sysconfig.get_config_var("EXT_SUFFIX"),
                  "numpy": u.find_spec("numpy") is not None,
                  "tools": all(u.find_spec(m) is not None for m in ("pip", "venv", "ensurepip"))}))
"""

# Run inside a virtual environment with numpy: the package in use, one line per check.
USE = """import sys, numpy as np, quillmoor
m = quillmoor.load(sys.argv[1])
print(quillmoor.__version__, m.vertices.shape, m.vertex_normals.shape, m.triangles.shape)
m.save(sys.argv[2])
print(quillmoor.load(sys.argv[2]).polygons[0].tolist())
try:
    quillmoor.load(sys.argv[3])
except quillmoor.Error as error:
    print(type(error).__name__, error)
"""

PYRAMID = """OFF
5 5 0
0 0 0
2 0 0
2 1 0
0 1 0
1 0.5 3
4 3 2 1 0
3 0 1 4
3 1 2 4
3 2 3 4
3 3 0 4
"""


def interpreters():
    """{real path: what it says}: the build's interpreter first, then each python3 on the PATH
    of 3.8 or later that has pip and venv."""
    found = {}
    candidates = [sys.executable]
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        candidates.append(os.path.join(folder, "python3"))
    for candidate in candidates:
        if not os.access(candidate, os.X_OK):
            continue
        # pyenv's shims resolve to an interpreter through pyenv; ask the interpreter itself.
        run = subprocess.run([candidate, "-c", "import sys; print(sys.executable)"],
                             capture_output=True, text=True)
        if run.returncode != 0:
            continue
        real = os.path.realpath(run.stdout.strip())
        if real in found:
            continue
        said = subprocess.run([real, "-c", PROBE], capture_output=True, text=True)
        if said.returncode != 0:
            continue
        facts = json.loads(said.stdout)
        if tuple(facts["version"]) >= (3, 8) and facts["tools"]:
            found[real] = facts
    return found


def build_module():
    modules = sorted((BUILD / "python" / "quillmoor").glob("_quillmoor*.so"))
    assert len(modules) == 1, modules
    return modules[0]


def make_venv(interpreter, folder):
    subprocess.run([interpreter, "-m", "venv", "--system-site-packages", str(folder)],
                   check=True)
    return folder / "bin" / "python"


def pip_install(python, source, build_tree, extra, cwd):
    environment = dict(os.environ, **OFFLINE)
    environment.pop("QUILLMOOR_BUILD_TREE", None)
    if build_tree is not None:
        environment["QUILLMOOR_BUILD_TREE"] = str(build_tree)
    subprocess.run([str(python), "-m", "pip", "install", *extra, str(source)], check=True,
                   env=environment, cwd=cwd)


def run_in(python, arguments, cwd):
    return subprocess.run([str(python), *arguments], capture_output=True, text=True, cwd=cwd,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))


def check_use(python, work):
    pyramid = work / "pyramid.off"
    pyramid.write_text(PYRAMID)
    run = run_in(python, ["-c", USE, str(pyramid), str(work / "saved.ply"),
                          str(work / "missing.off")], work)
    assert run.returncode == 0, run.stderr
    assert run.stdout == (
        "1.0.0 (5, 3) (5, 3) (6, 3)\n"
        "[4, 3, 3, 3, 3]\n"
        f"Error ERROR loading {work / 'missing.off'} in load_off_file in Point_set\n")


def untimed(report):
    report = re.sub(r"(load time +)[0-9.e+-]+ ms", r"\1T ms", report)
    return re.sub(r'("load_seconds":)[0-9.e+-]+', r"\1T", report)


def check_command(python, work):
    """python -m quillmoor against the command on the same arguments: output and status."""
    pyramid = work / "pyramid.off"
    pyramid.write_text(PYRAMID)
    (work / "bad.off").write_text("OFF\n3 1 0\n0 0 0\n")
    cases = [["info", str(pyramid)], ["info", "--json", str(pyramid)],
             ["info", str(pyramid), str(work / "bad.off")], ["--version"], ["frobnicate"], []]
    for arguments in cases:
        module = run_in(python, ["-m", "quillmoor", *arguments], work)
        command = subprocess.run([COMMAND, *arguments], capture_output=True, text=True,
                                 cwd=work)
        # The reports' load times differ from run to run.
        assert (module.returncode, untimed(module.stdout), module.stderr) == \
            (command.returncode, untimed(command.stdout), command.stderr), arguments
    statuses = [run_in(python, ["-m", "quillmoor", *a], work).returncode for a in cases]
    assert statuses == [0, 0, 1, 0, 2, 2]


@pytest.mark.parametrize("interpreter", sorted(interpreters()))
def test_pip_install_into_a_fresh_venv(interpreter, tmp_path):
    facts = interpreters()[interpreter]
    same_kind = facts["suffix"] == sysconfig.get_config_var("EXT_SUFFIX")
    if not same_kind and not facts["numpy"]:
        pytest.skip(f"{interpreter}: no numpy, and a module of another kind than the build's")
    python = make_venv(interpreter, tmp_path / "venv")
    module = build_module()
    before = module.stat().st_mtime_ns
    if same_kind:
        # The build's module and command, brought up to date (nothing to do) and packaged.
        extra = [] if facts["numpy"] else ["--no-deps"]
        pip_install(python, ROOT, BUILD, extra, tmp_path)
        assert module.stat().st_mtime_ns == before, "the install compiled the module again"
    else:
        # pip builds inside the source folder: a copy keeps the checkout clean.
        source = tmp_path / "source"
        shutil.copytree(ROOT, source, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build*", "data"))
        pip_install(python, source, None, [], tmp_path)
    installed = run_in(python, ["-c", "import quillmoor, sys; print(quillmoor.__version__, "
                                      "quillmoor.cube().get_vertex_number(), quillmoor.__file__)"],
                       tmp_path)
    assert installed.returncode == 0, installed.stderr
    site = Path(installed.stdout.split()[2]).parent
    assert installed.stdout == f"1.0.0 8 {site / '__init__.py'}\n"
    assert str(site).startswith(str(tmp_path / "venv"))
    for name in ("py.typed", "__init__.pyi", "__main__.py", "bin/quillmoor"):
        assert (site / name).is_file(), name
    if facts["numpy"]:
        check_use(python, tmp_path)
    if COMMAND:
        check_command(python, tmp_path)


def test_wheel_installs_without_build_tools(tmp_path):
    wheels = tmp_path / "wheels"
    environment = dict(os.environ, QUILLMOOR_BUILD_TREE=str(BUILD), **OFFLINE)
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-deps", "-w", str(wheels),
                    str(ROOT)], check=True, env=environment, cwd=tmp_path)
    tag = f"cp{sys.version_info[0]}{sys.version_info[1]}"
    built = list(wheels.glob(f"quillmoor-1.0.0-{tag}-{tag}*-linux_*.whl"))
    assert len(built) == 1, list(wheels.iterdir())
    python = make_venv(sys.executable, tmp_path / "venv")
    # Nothing on the PATH but the environment's own programs: no cmake, no compiler.
    bare = {"PATH": str(python.parent), "HOME": str(tmp_path), **OFFLINE}
    subprocess.run([str(python), "-m", "pip", "install", str(built[0])], check=True, env=bare,
                   cwd=tmp_path)
    check_use(python, tmp_path)
