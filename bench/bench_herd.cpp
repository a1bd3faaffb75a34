// Frames of the herd demo's start view with Mesa's renderer: the real display callback (herd,
// skybox, ground, overlays, buffer swap) over the start-up herd and viewer, once with the
// level-of-detail choice and once with every member at level 0, and the ratio of the two frame
// times. Reads the generated data under the build folder; needs an X display (runs itself
// under tools/with_display.sh when none is set).
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "app/start_up.hpp"

#include "display.hpp"

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{

double seconds_per_frame[2];
int polygons_per_frame[2];

// One frame of the real display callback, finished before the clock stops; N_polygon is
// recounted in every frame.
void frames(benchmark::State& state, int variant)
{
  const std::vector<double> chosen = threshold_distance;
  if (variant == 1)
    threshold_distance.assign(threshold_distance.size(), 1e30); // every depth below them
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    counter = 0;
    display_callback();
    glFinish();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  threshold_distance = chosen;
  seconds_per_frame[variant] = elapsed.count() / state.iterations();
  polygons_per_frame[variant] = N_polygon;
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["polygons"] = N_polygon;
}

void BM_herd_start_view_level_choice(benchmark::State& state)
{
  frames(state, 0);
}
void BM_herd_start_view_all_level_0(benchmark::State& state)
{
  frames(state, 1);
}
BENCHMARK(BM_herd_start_view_level_choice)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_herd_start_view_all_level_0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  if (!have_display(argc, argv))
    return 1;
  benchmark::Initialize(&argc, argv);
  if (chdir(QUILLMOOR_BUILD_DIR) != 0) {
    perror(QUILLMOOR_BUILD_DIR);
    return 1;
  }
  // The start-up of the demo, without its texts and main loop.
  start_herd(argc, argv);

  benchmark::RunSpecifiedBenchmarks();
  fflush(stdout);
  if (seconds_per_frame[0] > 0 && seconds_per_frame[1] > 0)
    printf("start view: %.1f fps with the level choice (%d polygons), %.1f fps with every member "
           "at level 0 (%d polygons): level choice %.2f times faster\n",
           1 / seconds_per_frame[0], polygons_per_frame[0], 1 / seconds_per_frame[1],
           polygons_per_frame[1], seconds_per_frame[1] / seconds_per_frame[0]);
  return 0;
}
