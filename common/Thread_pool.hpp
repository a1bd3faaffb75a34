// The library's parallel steps: a task cut into parts, run on a pool of std::threads.
#pragma once

#include <cstddef>
#include <functional>

namespace quillmoor
{

// The threads are kept between steps: a step hands its parts to the threads the last steps
// left (starting more when it needs more), which watch a while for the next step before they
// sleep. A step run while another one runs (from another thread, or from inside a part) starts
// threads of its own for the time it runs. The kept threads end when the process ends and
// before it forks, so that a child (the failure tests fork at any time) owns no half-held pool;
// the parent starts them again at its next step.
//
// Results never depend on the thread count: a part writes only what is its own, and faults
// are recorded by the parts and reported by the caller after run(), the first in input order.
class Thread_pool
{
public:
  // Threads a step may use: std::thread::hardware_concurrency(), limited by the environment
  // variable QUILLMOOR_THREADS (a positive integer; 1 keeps every step on the calling thread),
  // unless set_threads chose a count. Read at every step.
  static int threads();
  // Fixes the count (n >= 1), or returns to the environment's (n = 0).
  static void set_threads(int n);

  // Parts to cut work units into: one per least units of work (least_per_part), at most
  // threads(), at least 1.
  static int parts(std::size_t work, std::size_t least_per_part);
  // Lets every step cut even the smallest input into threads() parts (tests use it so that
  // the part boundaries fall inside tiny inputs), or stops that (false).
  static void set_split_small_work(bool split);

  // Runs task(part) for every part in [0, parts) on min(parts, threads()) threads, the caller's
  // one of them, and returns when every part has ended. A task must not end the process. The
  // exception of the lowest part that threw one is rethrown here once all have ended.
  static void run(int parts, const std::function<void(int part)>& task);

  // Start of part p when [0, n) is cut into parts ranges of sizes differing by at most one;
  // part_start(n, parts, parts) is n.
  static std::size_t part_start(std::size_t n, int parts, int p);

  // The members of a step that run at the same time and meet between its phases.
  class Team
  {
  public:
    // Members running, 1 to the count asked for (fewer when threads could not be started).
    int size() const { return members; }
    // This member: 0 (the calling thread) to size() - 1.
    int rank() const { return member; }
    // Waits until every member has called it as often as this one: the writes of each before
    // are then seen by all. Ends the member's task by an exception when another one threw.
    void sync() const;

    struct State;

  private:
    friend class Thread_pool;
    Team(State* state, int member, int members) : state(state), member(member), members(members) {}

    State* state;
    int member;
    int members;
  };

  // Runs task(team) once on each of min(members, threads()) threads at the same time, the
  // caller's one of them (as rank 0), and returns when every one has ended. Work is cut by
  // team.size(), never by members: the threads that could not be started are not waited for.
  // Every member must call sync() equally often; a task must not end the process. The
  // exception of the lowest member that threw one is rethrown here once all have ended.
  static void run_team(int members, const std::function<void(const Team& team)>& task);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Thread_pool;
#endif
