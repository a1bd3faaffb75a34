"""The package's type stubs (__init__.pyi) against the module: the same names, functions,
properties and static methods; mypy --strict accepts a typed use of the package and rejects a
wrong one; every function and property has a docstring beyond its signature."""
import ast
import inspect
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import quillmoor

PACKAGE = Path(quillmoor.__file__).parent
TESTS = Path(__file__).parent
# What pybind11 or Python put on every class.
IMPLICIT = {"__init__", "__doc__", "__module__", "__dict__", "__weakref__", "__hash__",
            "__new__", "__repr__", "__eq__", "__ne__", "__getstate__", "__setstate__",
            "_pybind11_conduit_v1_"}


def stub_tree():
    return ast.parse((PACKAGE / "__init__.pyi").read_text())


def kind_of(node):
    """'property', 'static' or 'function' for a def of the stub."""
    names = {d.id if isinstance(d, ast.Name) else getattr(d, "attr", "") for d in
             node.decorator_list}
    if "property" in names or "setter" in names:
        return "property"
    return "static" if "staticmethod" in names else "function"


def stub_members(tree):
    """{module-level name: kind} and {class: {member: kind}} of the stub."""
    top, classes = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = {}
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    members[item.name] = kind_of(item)
                elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
                    members[item.target.id] = "attribute"
            classes[node.name] = members
            top[node.name] = "class"
        elif isinstance(node, ast.FunctionDef):
            top[node.name] = "function"
        elif isinstance(node, (ast.Assign, ast.AnnAssign)):
            target = node.targets[0] if isinstance(node, ast.Assign) else node.target
            top[target.id] = "value"
    return top, classes


def module_members(cls):
    members = {}
    for name, value in vars(cls).items():
        if name in IMPLICIT:
            continue
        if isinstance(value, property):
            # def_readwrite members are properties with a setter and no docstring of their own.
            members[name] = "property"
        elif isinstance(value, staticmethod):
            members[name] = "static"
        elif callable(value):
            members[name] = "function"
        else:
            members[name] = "attribute"
    return members


def test_stub_names_match_the_module():
    top, classes = stub_members(stub_tree())
    public = {name for name in vars(quillmoor) if not name.startswith("_")}
    aliases = {"Path", "Point", "Points", "Vector", "Floats", "Ints"}
    assert public == {name for name, kind in top.items() if name not in aliases} - {"__version__"}
    assert "__version__" in top
    for name in public:
        value = getattr(quillmoor, name)
        if isinstance(value, type):
            if top[name] == "value":  # an alias such as Mesh_object = Mesh
                continue
            stub = dict(classes[name])
            if name == "Mesh":
                stub["name"] = "property"  # an attribute in the stub, a property in the class
            actual = module_members(value)
            assert {k: v for k, v in stub.items() if k not in IMPLICIT} == actual, name
        else:
            assert top[name] == "function", name


def run_mypy(tmp_path, source):
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir",
                           str(tmp_path / "cache"), "--no-error-summary", str(source)],
                          capture_output=True, text=True, env=environment, cwd=tmp_path)


def test_mypy_strict_accepts_the_typed_use(tmp_path):
    pytest.importorskip("mypy")
    run = run_mypy(tmp_path, TESTS / "typed_usage.py")
    assert (run.returncode, run.stdout) == (0, "")


def test_mypy_strict_rejects_a_wrong_type(tmp_path):
    pytest.importorskip("mypy")
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import quillmoor\n"
                     "count: str = quillmoor.cube().get_vertex_number()\n"
                     "quillmoor.torus(1.0, 0.5, 'many', 3)\n")
    run = run_mypy(tmp_path, wrong)
    assert run.returncode == 1
    lines = run.stdout.splitlines()
    assert len(lines) == 2 and all("error: " in line for line in lines), run.stdout
    assert "wrong.py:2:" in lines[0] and "wrong.py:3:" in lines[1]



def described(doc, function):
    """The docstring's own text: for a function, without the signature pybind11 puts first (the
    first paragraph), every overload's text."""
    doc = doc or ""
    if not function:
        return [doc.strip()]
    if "Overloaded function." in doc.split("\n\n")[0]:
        parts = re.split(r"^\d+\. .*$", doc, flags=re.M)[1:]
        return [part.strip() for part in parts]
    return [doc.partition("\n\n")[2].strip()]


def documented_objects():
    seen = set()
    for name in sorted(vars(quillmoor)):
        value = getattr(quillmoor, name)
        if name.startswith("_") or id(value) in seen:
            continue
        seen.add(id(value))
        if isinstance(value, type):
            yield name, value
            for member, entry in sorted(vars(value).items()):
                if member in IMPLICIT or (member.startswith("__") and member != "__add__"):
                    continue
                yield f"{name}.{member}", entry.__func__ if isinstance(entry, staticmethod) \
                    else entry
        else:
            yield name, value


def test_every_function_and_property_has_a_docstring():
    missing = []
    for name, value in documented_objects():
        if isinstance(value, property):
            texts = described(value.__doc__, False)
        else:
            texts = described(value.__doc__, not isinstance(value, type))
        if not all(texts):
            missing.append(name)
    assert missing == []
