"""python -m quillmoor ARGS: the quillmoor command, with its behaviour and exit statuses.

The package holds the built command (bin/quillmoor beside this file); this replaces the
interpreter's process by it, so its standard streams, signals and status are the command's own.
"""
import os
import sys
from pathlib import Path


def command_path() -> Path:
    """The quillmoor command of this package (bin/quillmoor); FileNotFoundError when the
    package was built without it."""
    path = Path(__file__).resolve().parent / "bin" / "quillmoor"
    if not path.is_file():
        raise FileNotFoundError(f"{path}: this quillmoor package holds no quillmoor command")
    return path


def main() -> None:
    """Runs the quillmoor command with the arguments of this process (sys.argv[1:])."""
    try:
        path = command_path()
    except FileNotFoundError as error:
        print(error, file=sys.stderr)
        sys.exit(127)
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(str(path), ["quillmoor"] + sys.argv[1:])


if __name__ == "__main__":
    main()
