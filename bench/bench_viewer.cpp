// Frames of `quillmoor view` with Mesa's renderer for a torus of 1,000,000 triangles: the
// viewer's real display callback (mesh, overlay, buffer swap) with the view at rest, which draws
// the mesh itself, and with the view moving, which draws its clustered stand-in; the fps of
// both and their ratio. Needs an X display (runs itself under tools/with_display.sh when none is
// set).
#include "cli/Viewer.hpp"

#include "display.hpp"

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using quillmoor::Mesh_object;
using quillmoor::cli::Viewer;

namespace
{

Viewer* viewer = nullptr;
double seconds_per_frame[2];

void frames(benchmark::State& state, bool moving)
{
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (moving)
      viewer->start_moving();
    viewer->display();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  seconds_per_frame[moving] = elapsed.count() / state.iterations();
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_view_1M_triangles_at_rest(benchmark::State& state)
{
  frames(state, false);
}
void BM_view_1M_triangles_moving(benchmark::State& state)
{
  frames(state, true);
}
BENCHMARK(BM_view_1M_triangles_at_rest)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_view_1M_triangles_moving)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  if (!have_display(argc, argv))
    return 1;
  benchmark::Initialize(&argc, argv);
  // 500 x 1000 quads, two triangles each.
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 500, 1000);
  torus.triangulate();
  const auto start = std::chrono::steady_clock::now();
  viewer = new Viewer(torus, "torus");
  viewer->open(argc, argv, "", "");
  const std::chrono::duration<double> set_up = std::chrono::steady_clock::now() - start;
  printf("%d triangles, stand-in of %d; viewer set-up (normals, stand-in, display lists) %.2f s\n",
         torus.get_triangle_number(), viewer->proxy_triangle_number(), set_up.count());

  benchmark::RunSpecifiedBenchmarks();
  fflush(stdout);
  if (seconds_per_frame[0] > 0 && seconds_per_frame[1] > 0)
    printf("%d triangles: %.1f fps at rest, %.1f fps moving (stand-in %.1f times faster)\n",
           torus.get_triangle_number(), 1 / seconds_per_frame[0], 1 / seconds_per_frame[1],
           seconds_per_frame[0] / seconds_per_frame[1]);
  return 0;
}
