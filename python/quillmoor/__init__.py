"""Polygon meshes over numpy arrays: the Quillmoor mesh library from Python.

quillmoor.load(path) reads a mesh file, Mesh.from_arrays(vertices, polygons) builds one.
Faults of the library raise quillmoor.Error (a RuntimeError) with the library's one-line
message; its warnings go to the warnings module with category quillmoor.Warning.
The C++ names (Mesh_object, Point_set, Connectivity, Segment, Triangle, Polygon) are
available too. `python -m quillmoor ARGS` runs the quillmoor command.
"""
from ._quillmoor import *  # noqa: F401,F403 (the compiled module's names are the package's)
from ._quillmoor import __version__  # noqa: F401

