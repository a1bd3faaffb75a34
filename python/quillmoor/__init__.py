"""Polygon meshes over numpy arrays: the Quillmoor mesh library from Python.

quillmoor.load(path) reads a mesh file, Mesh.from_arrays(vertices, polygons) builds one.
Faults of the library raise quillmoor.Error (a RuntimeError) with the library's one-line
message; its warnings go to the warnings module with category quillmoor.Warning.
The C++ names (Mesh_object, Point_set, Connectivity, Segment, Triangle, Polygon) are
available too. `python -m quillmoor ARGS` runs the quillmoor command.
"""
from . import _quillmoor
from ._quillmoor import *  # noqa: F401,F403 (the compiled module's names are the package's)
from ._quillmoor import __version__  # noqa: F401

# The classes and the exception types print as quillmoor.NAME, where users find them.
for _value in vars(_quillmoor).values():
    if isinstance(_value, type) and _value.__module__ == _quillmoor.__name__:
        _value.__module__ = __name__
del _value
