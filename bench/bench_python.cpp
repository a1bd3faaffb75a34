// The Python module against the library: loading the curved grid's OFF file (1,000,000
// triangles) with quillmoor.load in a Python process and with Mesh_object::load_mesh_file (what
// quillmoor.load runs) here, one load of each in turn so that both see the same machine; and
// mesh.vertices on that mesh against a cube's, which is the same when the array is a view; and
// the grid's binary PLY file into numpy arrays against a numpy.frombuffer reader.
#include "mesh/Mesh_object.hpp"

#include "bench/curved_grid.hpp"
#include "bench/temporary_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

// The Python side: answers each "load" line with the seconds quillmoor.load took, and a
// "vertices" line with the seconds per mesh.vertices on the loaded mesh and on a cube.
const char* child_script = R"(
import sys, time, timeit
import numpy as np
import quillmoor

path = sys.argv[1]
mesh = None

# The plain reader of a binary little-endian PLY file of float or double vertex coordinates
# and uchar-counted int triangles: the vertices and the triangles as numpy views of the bytes.
def frombuffer_ply(name):
    with open(name, "rb") as f:
        data = f.read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    element, fields, counts = None, {}, {}
    for words in (l.split() for l in data[:end].decode().splitlines()):
        if words[0] == "element":
            element = words[1]
            counts[element] = int(words[2])
            fields[element] = []
        elif words[0] == "property" and words[1] != "list":
            fields[element].append((words[2], {"float": "<f4", "double": "<f8"}[words[1]]))
    names = [name for name, _ in fields["vertex"]]
    types = {kind for _, kind in fields["vertex"]}
    assert names[:3] == ["x", "y", "z"] and len(types) == 1
    vertices = np.frombuffer(data, types.pop(), counts["vertex"] * len(names), end)
    faces = np.frombuffer(data, np.dtype([("n", "u1"), ("i", "<i4", 3)]), counts["face"],
                          end + vertices.nbytes)
    assert (faces["n"] == 3).all()
    return vertices.reshape(-1, len(names))[:, :3], faces["i"]
for line in sys.stdin:
    if line.strip() == "load":
        mesh = None
        start = time.perf_counter()
        mesh = quillmoor.load(path)
        print(time.perf_counter() - start, flush=True)
    elif line.startswith("ply "):
        ply = line.split(None, 1)[1].strip()
        mesh = None
        start = time.perf_counter()
        mesh = quillmoor.load(ply)
        arrays = (mesh.vertices, mesh.triangles)
        middle = time.perf_counter()
        mesh = arrays = None
        peer = time.perf_counter()
        arrays = frombuffer_ply(ply)
        stop = time.perf_counter()
        assert arrays[0].shape[1] == 3 and arrays[1].shape[1] == 3
        arrays = None
        print(middle - start, stop - peer, flush=True)
    else:
        cube = quillmoor.cube()
        assert np.shares_memory(mesh.vertices, mesh.vertices)
        big = min(timeit.repeat(lambda: mesh.vertices, number=10000, repeat=5)) / 10000
        small = min(timeit.repeat(lambda: cube.vertices, number=10000, repeat=5)) / 10000
        print(big, small, flush=True)
)";

std::string write_grid(const Temporary_folder& folder)
{
  const std::string path = folder.file("grid.off");
  curved_grid::mesh().save_off_file(path);
  return path;
}

// A Python interpreter running child_script, talked to through two pipes.
class Python_child
{
public:
  explicit Python_child(const std::string& off_path)
  {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
      abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    setenv("PYTHONPATH", QUILLMOOR_PYTHON_PATH, 1);
    std::string python = QUILLMOOR_PYTHON, flag = "-c", script = child_script, path = off_path;
    char* argv[] = {&python[0], &flag[0], &script[0], &path[0], nullptr};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
      abort();
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in = fdopen(to_child[1], "w");
    out = fdopen(from_child[0], "r");
  }
  ~Python_child()
  {
    fclose(in);
    fclose(out);
    waitpid(pid, nullptr, 0);
  }

  // Sends the request and reads the count numbers of the answer line.
  std::vector<double> ask(const char* request, int count)
  {
    fprintf(in, "%s\n", request);
    fflush(in);
    std::vector<double> answer(static_cast<size_t>(count));
    for (double& value : answer)
      if (fscanf(out, "%lf", &value) != 1)
        abort();
    return answer;
  }

private:
  pid_t pid = 0;
  FILE* in = nullptr;
  FILE* out = nullptr;
};

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Fixture {
  Temporary_folder folder{"quillmoor_bench_python_"};
  std::string off = write_grid(folder);
};

// quillmoor.load of the grid's binary PLY file with mesh.vertices and mesh.triangles, against
// the plain numpy.frombuffer reader of the same file, in turn in one Python process.
void BM_Ply_to_numpy_vs_frombuffer(benchmark::State& state)
{
  Fixture files;
  const std::string ply = files.folder.file("grid.ply");
  curved_grid::mesh().save_mesh_file(ply);
  Python_child python(files.off);
  const std::string request = "ply " + ply;
  std::vector<double> ours, peer;
  for (auto _ : state) {
    const std::vector<double> answer = python.ask(request.c_str(), 2);
    ours.push_back(answer[0]);
    peer.push_back(answer[1]);
    state.SetIterationTime(answer[0] + answer[1]);
  }
  state.counters["quillmoor_ms"] = median(ours) * 1e3;
  state.counters["frombuffer_ms"] = median(peer) * 1e3;
  state.counters["quillmoor/frombuffer"] = median(ours) / median(peer);
  state.counters["fastest_ratio"] =
      *std::min_element(ours.begin(), ours.end()) / *std::min_element(peer.begin(), peer.end());
}
BENCHMARK(BM_Ply_to_numpy_vs_frombuffer)
    ->Iterations(25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Load_python_vs_cpp(benchmark::State& state)
{
  Fixture files;
  Python_child python(files.off);
  std::vector<double> cpp_seconds, python_seconds;
  for (auto _ : state) {
    auto mesh = std::make_unique<Mesh_object>();
    const auto start = std::chrono::steady_clock::now();
    mesh->load_mesh_file(files.off);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(mesh->polygon_number());
    mesh.reset();
    cpp_seconds.push_back(std::chrono::duration<double>(stop - start).count());
    python_seconds.push_back(python.ask("load", 1)[0]);
    state.SetIterationTime(cpp_seconds.back() + python_seconds.back());
  }
  const double cpp = median(cpp_seconds), py = median(python_seconds);
  state.counters["cpp_ms"] = cpp * 1e3;
  state.counters["python_ms"] = py * 1e3;
  state.counters["python/cpp"] = py / cpp;

  const std::vector<double> access = python.ask("vertices", 2);
  state.counters["vertices_1M_ns"] = access[0] * 1e9;
  state.counters["vertices_cube_ns"] = access[1] * 1e9;
  state.counters["vertices_1M/cube"] = access[0] / access[1];
}
BENCHMARK(BM_Load_python_vs_cpp)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
