#include "app/herd_simulation.hpp"

#include "app/random_draws.hpp"
#include "app/scene_state.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Member {
  V_3D position, speed, acceleration;
};

// The scene state of one tick: a herd of the given members, a fresh navigator, a frame count.
class Herd_tick : public ::testing::Test
{
protected:
  void SetUp() override { navigator = Navigator_tool(); }
  void TearDown() override
  {
    N_mesh = 40;
    counter = 0;
  }

  static void place(const std::vector<Member>& members, int frame = 1)
  {
    N_mesh = static_cast<int>(members.size());
    v_position.clear();
    v_speed.clear();
    v_acceleration.clear();
    for (const Member& m : members) {
      v_position.push_back(m.position);
      v_speed.push_back(m.speed);
      v_acceleration.push_back(m.acceleration);
    }
    counter = frame;
  }
};

// The first n values of get_rand() after srand(seed); the generator is seeded again after them.
std::vector<double> draws_after(unsigned int seed, int n)
{
  srand(seed);
  std::vector<double> draws;
  for (int i = 0; i < n; ++i)
    draws.push_back(get_rand());
  srand(seed);
  return draws;
}

} // namespace

TEST_F(Herd_tick, UnsteeredMembersIntegrateWithDamping)
{
  // Far enough apart not to repel, near enough to the viewer (the origin) not to be pulled.
  const V_3D speed(0.3, 0, -0.7), acceleration(2, 0, -4);
  place({{V_3D(0, 0, 0), speed, V_3D(0, 0, 0)}, {V_3D(10, 0, 0), speed, acceleration}});
  advance_herd();

  // A lone member with no acceleration moves by 0.009 * speed.
  expect_near(v_speed[0], speed, 1e-12);
  expect_near(v_position[0], 0.009 * speed, 1e-12);
  expect_near(v_acceleration[0], V_3D(0, 0, 0), 1e-12);
  // An acceleration a adds 0.01 a to the speed first, then decays to 0.9 a.
  expect_near(v_speed[1], speed + 0.01 * acceleration, 1e-12);
  expect_near(v_position[1], V_3D(10, 0, 0) + 0.009 * (speed + 0.01 * acceleration), 1e-12);
  expect_near(v_acceleration[1], 0.9 * acceleration, 1e-12);
  EXPECT_EQ(navigator.get_counter(), 1);
}

TEST_F(Herd_tick, SeparationUsesTheLastNeighbourWithinSixInIndexOrder)
{
  struct Case {
    const char* name;
    std::vector<V_3D> positions;
    std::vector<V_3D> expected; // accelerations after the tick
  };
  const Case cases[] = {
      {"each is pushed away from the last one near it",
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 2}},
       {{0, 0, -1}, V_3D(1, 0, -2).normalized(), V_3D(-1, 0, 2).normalized()}},
      {"a far neighbour after a near one changes nothing",
       {{0, 0, 0}, {0, 0, 3}, {12, 0, 0}},
       {{0, 0, -1}, {0, 0, 1}, {0, 0, 0}}},
      {"same place: the zero vector normalises to (0, 0, 1)",
       {{4, 0, 4}, {4, 0, 4}},
       {{0, 0, 1}, {0, 0, 1}}},
      {"exactly 6 apart: no push", {{0, 0, 0}, {6, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
      {"just under 6 apart: pushed", {{0, 0, 0}, {5.999, 0, 0}}, {{-1, 0, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Member> members;
    for (const V_3D& p : c.positions)
      members.push_back({p, V_3D(0, 0, 0), V_3D(0, 0, 0)});
    place(members);
    advance_herd();
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      expect_near(v_acceleration[i], c.expected[i], 1e-6);
    }
  }
}

TEST_F(Herd_tick, TetherPullsTowardsTheViewerBeyondTwentyFive)
{
  struct Case {
    const char* name;
    V_3D translation; // of navigator: the viewer stands at (-x, ., -z)
    V_3D position;
    bool pulled;
    V_3D direction; // of the pull, when pulled
  };
  const Case cases[] = {
      {"at 30 from the origin", {0, 0, 0}, {30, 0, 0}, true, {-1, 0, 0}},
      {"exactly 25: not pulled", {0, 0, 0}, {25, 0, 0}, false, {}},
      {"just over 25", {0, 0, 0}, {0, 0, -25.001}, true, {0, 0, 1}},
      {"the viewer is at minus the translation", {10, 0, 0}, {16, 0, 0}, true, {-1, 0, 0}},
      {"near the moved viewer", {-10, 0, 0}, {16, 0, 0}, false, {}},
      {"the height of the viewer does not count", {0, -40, 0}, {3, 0, 4}, false, {}},
      {"diagonal", {-3, 0, -4}, {33, 0, 44}, true, {-0.6, 0, -0.8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    navigator.set_tr(c.translation);
    place({{c.position, V_3D(0, 0, 0), V_3D(0, 0, 0)}});
    const std::vector<double> r = draws_after(7, 2);
    advance_herd();
    expect_near(v_acceleration[0], c.pulled ? r[0] * c.direction : V_3D(0, 0, 0), 1e-6);
    // Only a pull draws a random value.
    EXPECT_EQ(rand() % 50000 / 50000.0, r[c.pulled ? 1 : 0]);
  }
}

TEST_F(Herd_tick, TetherOverridesSeparationAndImpulse)
{
  // A seed whose first draw makes an impulse.
  unsigned int seed = 1;
  while (draws_after(seed, 1)[0] <= 0.7)
    ++seed;
  const std::vector<double> r = draws_after(seed, 4);
  place({{V_3D(30, 0, 0), V_3D(0, 0, 0), V_3D(1, 0, 1)}, {V_3D(31, 0, 0), V_3D(0, 0, 0), {}}}, 0);
  advance_herd();
  // Member 0: impulse (r0, r1, r2), pushed away from member 1, then the pull with r3 wins.
  expect_near(v_acceleration[0], V_3D(-r[3], 0, 0), 1e-5);
}

TEST_F(Herd_tick, RandomDrawsFollowMemberOrder)
{
  // Three members more than 6 apart: 0 near the viewer, 1 and 2 beyond the tether radius.
  // Wanted: an impulse for member 0, none for 1, one for 2 (lost to its pull).
  auto wanted = [](const std::vector<double>& r) {
    return r[0] > 0.7 && r[3] <= 0.7 && r[5] > 0.7;
  };
  unsigned int seed = 1;
  while (!wanted(draws_after(seed, 9)))
    ++seed;
  const std::vector<double> r = draws_after(seed, 10);
  const V_3D a0(0.4, 0, -0.2);
  place({{V_3D(0, 0, 0), V_3D(0, 0, 0), a0},
         {V_3D(40, 0, 0), V_3D(0, 0, 0), V_3D(0, 0, 0)},
         {V_3D(0, 0, 50), V_3D(0, 0, 0), V_3D(0, 0, 0)}},
        50);
  advance_herd();

  // Member 0: r1 = r[0] > 0.7, then r2 = r[1] for z and r3 = r[2] for x.
  expect_near(v_acceleration[0], (0.9 * a0) / 2.0 + V_3D(2 * r[2] - 1, 0, 2 * r[1] - 1), 1e-12);
  // Member 1: r1 = r[3], no impulse; the pull draws u = r[4].
  expect_near(v_acceleration[1], V_3D(-r[4], 0, 0), 1e-6);
  // Member 2: r1 = r[5], impulse with r[6] and r[7], lost to the pull with u = r[8].
  expect_near(v_acceleration[2], V_3D(0, 0, -r[8]), 1e-6);
  EXPECT_EQ(rand() % 50000 / 50000.0, r[9]) << "not exactly nine draws";
}

TEST_F(Herd_tick, ImpulsesOnlyInFramesThatAreMultiplesOfTwentyFive)
{
  struct Case {
    int frame;
    bool impulse_frame;
  };
  const Case cases[] = {{0, true}, {1, false}, {24, false}, {25, true}, {26, false}, {200, true}};
  unsigned int seed = 1;
  while (draws_after(seed, 1)[0] <= 0.7)
    ++seed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::vector<double> r = draws_after(seed, 4);
    place({{V_3D(0, 0, 0), V_3D(0, 0, 0), V_3D(0, 0, 0)}}, c.frame);
    advance_herd();
    const V_3D expected = c.impulse_frame ? V_3D(2 * r[2] - 1, 0, 2 * r[1] - 1) : V_3D(0, 0, 0);
    expect_near(v_acceleration[0], expected, 1e-12);
    EXPECT_EQ(rand() % 50000 / 50000.0, r[c.impulse_frame ? 3 : 0]);
  }
}

TEST_F(Herd_tick, EveryQuantityStaysOnTheGround)
{
  srand(1);
  init_herd();
  for (int tick = 0; tick < 500; ++tick) {
    counter = tick;
    advance_herd();
  }
  for (int i = 0; i < N_mesh; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v_position[i].y, 0);
    EXPECT_EQ(v_speed[i].y, 0);
    EXPECT_EQ(v_acceleration[i].y, 0);
  }
  EXPECT_EQ(navigator.get_counter(), 500);
}
