// The progress reports of load_mesh_file: when the handler is called, what it is told, and a
// cancel from it.
#include "common/progress.hpp"

#include "mesh/Mesh_object.hpp"
#include "mesh/processing/Simplification.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"
#include "thread_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// A grid of n x n quads as OBJ text: vertex lines, then face lines.
std::string grid_obj(int n)
{
  std::string text;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x + 1;
      text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
              std::to_string(a + n + 2) + " " + std::to_string(a + n + 1) + "\n";
    }
  return text;
}

// Installs a handler for the test's time; the default one returns after it.
class Progress_test : public Temporary_folder_test
{
protected:
  void TearDown() override
  {
    set_progress_handler(nullptr);
    Temporary_folder_test::TearDown();
  }
  std::vector<Progress> seen;
  Progress_handler recorder(int cancel_at = -1)
  {
    return [this, cancel_at](const Progress& p) {
      seen.push_back(p);
      return static_cast<int>(seen.size()) != cancel_at;
    };
  }
};

TEST_F(Progress_test, LoadsReportMonotoneFractionsEndingAtOne)
{
  const std::string obj = write("grid.obj", grid_obj(60));
  const std::string off = write("grid.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    Thread_settings settings(threads);
    seen.clear();
    set_progress_handler(recorder(), 0);
    Mesh_object mesh;
    mesh.load_mesh_file(obj);
    EXPECT_EQ(mesh.polygon_number(), 3600);
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].task, "loading");
      EXPECT_EQ(seen[i].subject, obj);
      EXPECT_GE(seen[i].fraction, 0);
      if (i > 0) {
        EXPECT_GE(seen[i].fraction, seen[i - 1].fraction);
        EXPECT_GE(seen[i].bytes, seen[i - 1].bytes);
        EXPECT_GE(seen[i].seconds, seen[i - 1].seconds);
      }
      // Below 1 until the last report.
      EXPECT_EQ(seen[i].fraction == 1, i + 1 == seen.size());
    }
    EXPECT_GE(seen.back().bytes, double(read(obj).size()));
  }

  // The reports follow the interval: none for a load shorter than it.
  seen.clear();
  set_progress_handler(recorder(), 3600);
  Mesh_object mesh;
  mesh.load_mesh_file(obj);
  mesh.load_mesh_file(off);
  EXPECT_TRUE(seen.empty());
  // No handler, no reports, and the load as before.
  set_progress_handler(nullptr);
  mesh.load_mesh_file(obj);
  EXPECT_EQ(mesh.polygon_number(), 3600);
}

// Checks reports of one operation: task, monotone, below 1 until the last, at least least
// reports in all (the last one included).
void expect_reports(const std::vector<Progress>& seen, const std::string& task,
                    std::size_t least = 2)
{
  ASSERT_GE(seen.size(), least);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].task, task);
    if (i > 0) {
      EXPECT_GE(seen[i].fraction, seen[i - 1].fraction);
      EXPECT_GE(seen[i].bytes, seen[i - 1].bytes);
    }
    EXPECT_EQ(seen[i].fraction == 1, i + 1 == seen.size());
  }
}

// The binary readers report their parts too, in bytes of the file.
TEST_F(Progress_test, BinaryLoadsReport)
{
  Mesh_object grid;
  grid.load_mesh_file(write("grid.obj", grid_obj(150)));
  grid.triangulate();
  const std::string ply = folder + "/grid.ply", stl = folder + "/grid.stl";
  grid.save_mesh_file(ply);
  grid.save_mesh_file(stl);
  for (const std::string& path : {ply, stl})
    for (int threads : {1, 3}) {
      SCOPED_TRACE(path + " on " + std::to_string(threads));
      Thread_settings settings(threads);
      seen.clear();
      set_progress_handler(recorder(), 0);
      Mesh_object mesh;
      mesh.load_mesh_file(path);
      EXPECT_EQ(mesh.polygon_number(), 2 * 150 * 150);
      // On several threads, the helpers may take every part before the calling thread, which
      // alone reports, takes one.
      expect_reports(seen, "loading", threads == 1 ? 2 : 1);
      EXPECT_GT(seen.back().bytes, 0.9 * double(read(path).size()));
      EXPECT_LE(seen.back().bytes, double(read(path).size()));
    }
}

// The simplifier reports pass by pass, in triangles (no bytes), and gives the same mesh with
// reports or without; a cancel fails it.
TEST_F(Progress_test, SimplificationReportsItsPasses)
{
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 40, 80);
  torus.triangulate();
  Simplify_options options;
  options.ratio = 0.05;
  Thread_settings settings(3);
  const Simplify_result quiet = simplify(torus, options);
  set_progress_handler(recorder(), 0);
  const Simplify_result reported = simplify(torus, options);
  expect_reports(seen, "simplifying");
  for (const Progress& p : seen)
    EXPECT_EQ(p.bytes, 0);
  EXPECT_EQ(reported.triangles, quiet.triangles);
  const auto index = [](const Mesh_object& m) {
    return std::vector<int>(m.get_index(), m.get_index() + m.size_index());
  };
  EXPECT_EQ(index(reported.mesh), index(quiet.mesh));
  EXPECT_EQ(reported.mesh.point_set.get_vertex_vector(), quiet.mesh.point_set.get_vertex_vector());

  seen.clear();
  lod_chain(torus, {3000, 600});
  expect_reports(seen, "simplifying");

  EXPECT_FAILS_WITH(
      {
        seen.clear();
        set_progress_handler(recorder(1), 0);
        simplify(torus, options);
      },
      "cancelled\n");
}

// A handler returning false fails the load with "cancelled", leaving the mesh empty; the next
// load runs as usual.
TEST_F(Progress_test, HandlerCancelsTheLoad)
{
  const std::string obj = write("grid.obj", grid_obj(60));
  Thread_settings settings(3);
  EXPECT_FAILS_WITH(
      {
        set_progress_handler(recorder(1), 0);
        Mesh_object mesh;
        mesh.load_mesh_file(obj);
      },
      "cancelled\n");

  throw_on_failure();
  set_progress_handler(recorder(1), 0);
  Mesh_object mesh;
  EXPECT_THROW(mesh.load_mesh_file(obj), Failure);
  EXPECT_EQ(mesh.get_vertex_number(), 0);
  EXPECT_EQ(mesh.polygon_number(), 0);
  EXPECT_EQ(seen.size(), 1u);
  set_failure_handler(nullptr);
  seen.clear();
  set_progress_handler(recorder(), 0);
  mesh.load_mesh_file(obj);
  EXPECT_EQ(mesh.polygon_number(), 3600);
  EXPECT_EQ(seen.back().fraction, 1);
}

// Loads on two threads at once: one of them reports (and is cancelled here); the other runs
// on unreported. Each load either fails with "cancelled" or reads the whole file.
TEST_F(Progress_test, ConcurrentLoadsAreWholeOrCancelled)
{
  const std::string obj = write("grid.obj", grid_obj(60));
  Thread_settings settings(3);
  throw_on_failure();
  set_progress_handler([](const Progress&) { return false; }, 0);
  auto loads = [&](int* whole, int* cancelled, int* other) {
    for (int k = 0; k < 20; ++k) {
      Mesh_object mesh;
      try {
        mesh.load_mesh_file(obj);
        *whole += mesh.polygon_number() == 3600 && mesh.get_vertex_number() == 61 * 61;
        *other += mesh.polygon_number() != 3600 || mesh.get_vertex_number() != 61 * 61;
      } catch (const Failure& failure) {
        *cancelled += std::string(failure.what()) == "cancelled";
        *other += std::string(failure.what()) != "cancelled";
      }
    }
  };
  int whole[2] = {0, 0}, cancelled[2] = {0, 0}, other[2] = {0, 0};
  std::thread second(loads, &whole[1], &cancelled[1], &other[1]);
  loads(&whole[0], &cancelled[0], &other[0]);
  second.join();
  set_failure_handler(nullptr);
  for (int t : {0, 1}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(other[t], 0);
    EXPECT_EQ(whole[t] + cancelled[t], 20);
  }
  // Alone, a load reports and is cancelled.
  EXPECT_GT(cancelled[0] + cancelled[1], 0);
}

// Tasks nest: an operation inside another reports as part of it.
TEST(Progress, NestedTasksReportAsTheOuterOne)
{
  std::vector<Progress> seen;
  set_progress_handler(
      [&](const Progress& p) {
        seen.push_back(p);
        return true;
      },
      0);
  {
    Progress_task outer("converting", "a.obj", 100);
    Progress_task::advance(30);
    {
      Progress_task inner("loading", "b.obj", 10);
      Progress_task::advance(30);
    }
    Progress_task::advance(50);
  }
  set_progress_handler(nullptr);
  ASSERT_EQ(seen.size(), 4u);
  for (const Progress& p : seen)
    EXPECT_EQ(p.subject, "a.obj");
  EXPECT_DOUBLE_EQ(seen[0].fraction, 0.3);
  EXPECT_DOUBLE_EQ(seen[1].fraction, 0.6);
  // More work than announced stays below 1 until the end.
  EXPECT_DOUBLE_EQ(seen[2].fraction, 0.99);
  EXPECT_DOUBLE_EQ(seen[3].fraction, 1);
  EXPECT_DOUBLE_EQ(seen[3].bytes, 110);
}

} // namespace
