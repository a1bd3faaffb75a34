// Benchmark rows registered from a table: each row's name, the function it times and its numbers
// of repetitions and iterations, timed in milliseconds with the fastest repetition reported too.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace benchmark_rows
{

// On a shared machine the fastest of several repetitions (--benchmark_repetitions=N, or a row's
// own number) is the steadiest figure to compare.
inline double fastest(const std::vector<double>& times)
{
  return *std::min_element(times.begin(), times.end());
}

struct Row {
  const char* name; // the function name of its reported runs (suffixes give the settings)
  void (*run)(benchmark::State&);
  int repetitions = 0; // 0: as many as --benchmark_repetitions asks for
  int iterations = 0;  // per repetition; 0: as many as Google Benchmark finds it needs
};

// Registers the rows, which run in this order. Returns true, so that a program can register its
// table while its namespace-scope variables are initialised, as BENCHMARK does.
inline bool register_rows(std::initializer_list<Row> rows)
{
  for (const Row& row : rows) {
    benchmark::internal::Benchmark* added = benchmark::RegisterBenchmark(row.name, row.run);
    added->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
    if (row.repetitions > 0)
      added->Repetitions(row.repetitions);
    if (row.iterations > 0)
      added->Iterations(row.iterations);
  }
  return true;
}

} // namespace benchmark_rows
