// The pictures and frames of `quillmoor view` and `quillmoor render` with Mesa's renderer
// (llvmpipe), for tori of 1,000,000 and 10,000,000 triangles:
// - a picture without a display (EGL off-screen, DISPLAY unset), load of a binary PLY file
//   included, as `quillmoor render FILE OUT.png` makes it: load, viewer set-up (normals,
//   vertex buffers), frame, read-back and PNG; and the load alone;
// - frames of the viewer's window under a virtual X display: its real display callback (mesh,
//   overlay, buffer swap) with the view at rest, which draws the mesh itself, and with the view
//   moving, which draws its lighter level of detail;
// - the progress line's cost: loads of an OBJ and a binary PLY file with the command's
//   progress handler installed against loads without one, interleaved.
// Needs an X display for the frames (runs itself under tools/with_display.sh when none is set,
// after the pictures without one).
#include "cli/Progress_line.hpp"
#include "cli/Viewer.hpp"
#include "cli/picture_files.hpp"
#include "common/progress.hpp"

#include "display.hpp"
#include "temporary_folder.hpp"

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using quillmoor::Mesh_object;
using quillmoor::cli::Viewer;

namespace
{

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Fastest of repetitions runs of work, in seconds.
double fastest(int repetitions, const std::function<void()>& work)
{
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

// A torus of about triangles triangles, in quads of a 1 : 2 grid, triangulated.
Mesh_object torus(int triangles)
{
  int rings = 1;
  while (2 * (rings + 1) * 2 * (rings + 1) <= triangles)
    ++rings;
  Mesh_object mesh = Mesh_object::build_torus(1, 0.4, rings, 2 * rings);
  mesh.triangulate();
  return mesh;
}

// The pictures without a display, DISPLAY unset while they are drawn.
void pictures_without_display()
{
  const char* display = getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  Temporary_folder folder("quillmoor_bench_viewer_");
  for (int triangles : {1000000, 10000000}) {
    const std::string path = folder.file("torus.ply");
    int count = 0;
    {
      Mesh_object mesh = torus(triangles);
      count = mesh.get_triangle_number();
      mesh.save_mesh_file(path);
    }
    const int repetitions = triangles > 2000000 ? 2 : 5;
    const double load = fastest(repetitions, [&] {
      Mesh_object mesh;
      mesh.load_mesh_file(path);
    });
    size_t png_size = 0;
    const double picture = fastest(repetitions, [&] {
      Mesh_object mesh;
      mesh.load_mesh_file(path);
      quillmoor::cli::Picture_settings settings;
      const std::vector<unsigned char> rgb = Viewer::offscreen_picture_in_place(mesh, settings);
      png_size = quillmoor::cli::png_bytes(settings.width, settings.height, rgb).size();
    });
    printf("picture without a display, %d triangles (binary PLY, 800 x 800 PNG of %zu bytes): "
           "%.3f s, load included (load alone %.3f s); fastest of %d\n",
           count, png_size, picture, load, repetitions);
    fflush(stdout);
  }
  if (!saved.empty())
    setenv("DISPLAY", saved.c_str(), 1);
}

// Loads of an OBJ and a binary PLY file with the command's progress handler (writing its line
// to a pipe nobody reads is not what a terminal costs: the line goes to a temporary file
// instead) and without.
void progress_cost()
{
  Temporary_folder folder("quillmoor_bench_progress_");
  const Mesh_object mesh = torus(4000000);
  FILE* sink = fopen(folder.file("line").c_str(), "w");
  int calls = 0;
  auto handler = [&](const quillmoor::Progress& p) {
    ++calls;
    fprintf(sink, "\r%s\033[K", quillmoor::cli::Progress_line::text(p).c_str());
    fflush(sink);
    return true;
  };
  for (const char* kind : {"OBJ", "binary PLY"}) {
    const std::string path = folder.file(kind[0] == 'O' ? "torus.obj" : "torus.ply");
    mesh.save_mesh_file(path);
    // Fastest of eight loads each way, interleaved; the line at the command's rate (every
    // 0.1 s) and at every part the readers report (interval 0), its upper bound.
    for (double interval : {0.1, 0.0}) {
      double with = 1e30, without = 1e30;
      calls = 0;
      for (int r = 0; r < 8; ++r) {
        for (bool on : {false, true}) {
          if (on)
            quillmoor::set_progress_handler(handler, interval);
          const Clock::time_point start = Clock::now();
          Mesh_object loaded;
          loaded.load_mesh_file(path);
          (on ? with : without) = std::min(on ? with : without, seconds_since(start));
          quillmoor::set_progress_handler(nullptr);
        }
      }
      printf("progress line every %.1f s: loads of a 4M-triangle %s file %.3f s with it (%d "
             "lines in 8 loads), %.3f s without; ratio %.3f\n",
             interval, kind, with, calls, without, with / without);
    }
  }
  fclose(sink);
  fflush(stdout);
}

std::map<std::string, Viewer*> viewers;
std::map<std::string, double> seconds_per_frame;

void frames(benchmark::State& state, const std::string& name, bool moving)
{
  Viewer* viewer = viewers[name];
  const auto start = Clock::now();
  for (auto _ : state) {
    if (moving)
      viewer->start_moving();
    viewer->display();
  }
  seconds_per_frame[name + (moving ? " moving" : " at rest")] =
      seconds_since(start) / state.iterations();
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_view_1M_triangles_at_rest(benchmark::State& state)
{
  frames(state, "1M", false);
}
void BM_view_1M_triangles_moving(benchmark::State& state)
{
  frames(state, "1M", true);
}
void BM_view_10M_triangles_moving(benchmark::State& state)
{
  frames(state, "10M", true);
}
BENCHMARK(BM_view_1M_triangles_at_rest)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_view_1M_triangles_moving)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_view_10M_triangles_moving)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  // Run once: before the program runs itself again under a virtual display.
  if (getenv("QUILLMOOR_BENCH_VIEWER_PICTURES_DONE") == nullptr) {
    pictures_without_display();
    progress_cost();
    setenv("QUILLMOOR_BENCH_VIEWER_PICTURES_DONE", "1", 1);
  }
  if (!have_display(argc, argv))
    return 1;
  benchmark::Initialize(&argc, argv);
  // One window: the 10M viewer shares the 1M one's context.
  int first = 0;
  for (int triangles : {1000000, 10000000}) {
    const std::string name = triangles > 2000000 ? "10M" : "1M";
    // Both live until the process ends.
    Mesh_object* mesh = new Mesh_object(torus(triangles));
    const int count = mesh->get_triangle_number();
    const auto start = Clock::now();
    Viewer* viewer = new Viewer(Viewer::In_place(), *mesh, "torus");
    if (first++ == 0)
      viewer->open(argc, argv, "", "");
    else
      viewer->open_in_current_context("");
    printf("%d triangles, lighter level of %d; viewer set-up (normals, lighter level, vertex "
           "buffers) %.2f s\n",
           count, viewer->proxy_triangle_number(), seconds_since(start));
    viewers[name] = viewer;
  }
  fflush(stdout);

  benchmark::RunSpecifiedBenchmarks();
  fflush(stdout);
  for (const auto& entry : seconds_per_frame)
    printf("%s: %.1f fps (%.1f ms a frame)\n", entry.first.c_str(), 1 / entry.second,
           1000 * entry.second);
  if (seconds_per_frame.count("1M at rest") && seconds_per_frame.count("1M moving"))
    printf("1M: the moving view %.1f times faster than at rest\n",
           seconds_per_frame["1M at rest"] / seconds_per_frame["1M moving"]);
  return 0;
}
