"""tools/relative_includes.py on a small tree of its own: --check lists the root-path includes of
the public headers (status 1), the rewrite turns them relative (and nothing else), a second run
and --check find nothing more, and the rewritten headers compile with a user's folder of the
same names first on the include path, which shadowed them before.
Arguments: the source folder, the C++ compiler."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
COMPILER = sys.argv[2]
SCRIPT = SOURCE / "tools" / "relative_includes.py"

# path: (text before, text after the rewrite; None for unchanged).
TREE = {
    "algebra/V_3D.hpp": ("#pragma once\nnamespace lib { struct V_3D { double x; }; }\n", None),
    "common/fail.hpp": ("#pragma once\nnamespace lib { inline int fail() { return 255; } }\n",
                        None),
    "common/Failure.hpp": ('#pragma once\n\n#include "common/fail.hpp"\n\n'
                           "namespace lib { inline int failure() { return fail(); } }\n",
                           '#pragma once\n\n#include "fail.hpp"\n\n'
                           "namespace lib { inline int failure() { return fail(); } }\n"),
    "mesh/Local.hpp": ("#pragma once\nnamespace lib { struct Local {}; }\n", None),
    "mesh/Mesh.hpp": ('#pragma once\n\n#include "algebra/V_3D.hpp" // points\n'
                      '#include "mesh/Local.hpp"\n#include "mesh/io/Format.hpp"\n\n'
                      "#include <vector>\n\n// #include \"common/fail.hpp\" in a comment\n"
                      "namespace lib { struct Mesh { std::vector<V_3D> v; Local l; }; }\n",
                      '#pragma once\n\n#include "../algebra/V_3D.hpp" // points\n'
                      '#include "Local.hpp"\n#include "io/Format.hpp"\n\n'
                      "#include <vector>\n\n// #include \"common/fail.hpp\" in a comment\n"
                      "namespace lib { struct Mesh { std::vector<V_3D> v; Local l; }; }\n"),
    "mesh/io/Format.hpp": ('#pragma once\n#include <common/fail.hpp>\n#include "Missing.hpp"\n'
                           "namespace lib { inline int format() { return fail(); } }\n",
                           '#pragma once\n#include "../../common/fail.hpp"\n'
                           '#include "Missing.hpp"\n'
                           "namespace lib { inline int format() { return fail(); } }\n"),
    "mesh/io/Missing.hpp": ("#pragma once\n", None),
    # Source files and the headers of folders that are not installed keep the root form.
    "mesh/Mesh.cpp": ('#include "mesh/Mesh.hpp"\n', None),
    "cli/commands.hpp": ('#pragma once\n#include "mesh/Mesh.hpp"\n', None),
}
# A user's folder of the library's names, first on the include path.
SHADOW = {
    "common/fail.hpp": '#error "the user\'s common/fail.hpp"\n',
    "algebra/V_3D.hpp": '#error "the user\'s algebra/V_3D.hpp"\n',
    "mesh/Local.hpp": '#error "the user\'s mesh/Local.hpp"\n',
}


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text if isinstance(text, str) else text[0])


class RelativeIncludes(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quillmoor_includes_"))
        self.root = self.work / "tree"
        write_tree(self.root, TREE)
        # The house style, so that clang-format leaves the lines as the table has them.
        shutil.copy(SOURCE / ".clang-format", self.root / ".clang-format")
        self.shadow = self.work / "user"
        write_tree(self.shadow, SHADOW)

    def tearDown(self):
        shutil.rmtree(self.work)

    def run_script(self, *arguments):
        return subprocess.run([sys.executable, str(SCRIPT), *arguments, str(self.root)],
                              capture_output=True, text=True)

    def compile_mesh(self):
        unit = self.work / "user.cpp"
        unit.write_text('#include <mesh/Mesh.hpp>\n#include <common/Failure.hpp>\n'
                        "int main() { lib::Mesh m; return lib::failure() - 255 + "
                        "static_cast<int>(m.v.size()); }\n")
        return subprocess.run([COMPILER, "-std=c++17", "-fsyntax-only", f"-I{self.shadow}",
                               f"-I{self.root}", str(unit)], capture_output=True, text=True)

    def test_check_rewrite_and_again(self):
        before = self.compile_mesh()
        self.assertNotEqual(before.returncode, 0)
        self.assertIn("the user's", before.stderr)

        check = self.run_script("--check")
        self.assertEqual(check.returncode, 1)
        self.assertEqual(check.stdout.splitlines(), [
            'common/Failure.hpp:3: #include "common/fail.hpp" -> "fail.hpp"',
            'mesh/Mesh.hpp:3: #include "algebra/V_3D.hpp" -> "../algebra/V_3D.hpp"',
            'mesh/Mesh.hpp:4: #include "mesh/Local.hpp" -> "Local.hpp"',
            'mesh/Mesh.hpp:5: #include "mesh/io/Format.hpp" -> "io/Format.hpp"',
            'mesh/io/Format.hpp:2: #include <common/fail.hpp> -> "../../common/fail.hpp"',
            "5 project include(s) by root path in the installed headers: "
            "tools/relative_includes.py rewrites them"])
        for name, (text, _) in TREE.items():
            self.assertEqual((self.root / name).read_text(), text, name)

        rewrite = self.run_script()
        self.assertEqual(rewrite.returncode, 0, rewrite.stderr)
        self.assertEqual(rewrite.stdout.splitlines()[-1], "3 header(s) rewritten")
        for name, (text, after) in TREE.items():
            self.assertEqual((self.root / name).read_text(), after or text, name)

        again = self.run_script()
        self.assertEqual((again.returncode, again.stdout), (0, "0 header(s) rewritten\n"))
        check = self.run_script("--check")
        self.assertEqual((check.returncode, check.stdout), (0, ""))

        after = self.compile_mesh()
        self.assertEqual(after.returncode, 0, after.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
