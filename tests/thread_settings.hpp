// Runs the library's parallel steps on a chosen number of threads for the life of the object,
// cutting even the smallest inputs into that many parts.
#pragma once

#include "common/Thread_pool.hpp"

#include <gtest/gtest.h>

class Thread_settings
{
public:
  explicit Thread_settings(int threads)
  {
    Thread_pool::set_threads(threads);
    Thread_pool::set_split_small_work(true);
  }
  Thread_settings(const Thread_settings&) = delete;
  Thread_settings& operator=(const Thread_settings&) = delete;
  ~Thread_settings()
  {
    Thread_pool::set_threads(0);
    Thread_pool::set_split_small_work(false);
  }
};

// The thread counts results are compared across.
constexpr int compared_thread_counts[] = {1, 2, 3, 8};

// Runs check on each of the compared thread counts in turn, traced with the count.
template <typename Check> void on_compared_thread_counts(const Check& check)
{
  for (int threads : compared_thread_counts) {
    SCOPED_TRACE(threads);
    Thread_settings settings(threads);
    check();
  }
}
