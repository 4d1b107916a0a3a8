/*
 * Checks range tests on single intervals and on tables, then small integer, text, difficulty and
 * hierarchy helpers. Most tests walk a table of cases, and a failing row prints its inputs. The
 * helpers are static and take their input as arguments; only the hierarchy search needs an engine
 * with a loaded scene to create objects in.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/range_value_extensions.hpp"
#include "game/frame/transform_extensions.hpp"

namespace {

struct WithInCase {
  int value, start, end;
  RangeMode mode;
  bool expected;
};

// The modes differ only at the ends, so those are where the rows concentrate. In 0..10, Open
// refuses both 0 and 10, Closed takes both, OpenClosed takes only 10 and ClosedOpen only 0.
TEST(RangeValueExtensions, IsWithInHonoursEachEndOfEachMode) {
  const WithInCase cases[] = {
      {0, 0, 10, RangeMode::Open, false},       {5, 0, 10, RangeMode::Open, true},
      {10, 0, 10, RangeMode::Open, false},      {0, 0, 10, RangeMode::Closed, true},
      {10, 0, 10, RangeMode::Closed, true},     {11, 0, 10, RangeMode::Closed, false},
      {0, 0, 10, RangeMode::OpenClosed, false}, {10, 0, 10, RangeMode::OpenClosed, true},
      {0, 0, 10, RangeMode::ClosedOpen, true},  {10, 0, 10, RangeMode::ClosedOpen, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RangeValueExtensions::IsWithIn(c.value, c.start, c.end, c.mode), c.expected)
        << c.value << " in " << c.start << ".." << c.end << " mode " << static_cast<int>(c.mode);
  }
  // With 0 in and 0.5 out, adjoining ranges can share a boundary without both claiming it.
  EXPECT_TRUE(RangeValueExtensions::IsWithIn(0.f, 0.f, 0.5f));   // the short form is ClosedOpen
  EXPECT_FALSE(RangeValueExtensions::IsWithIn(0.5f, 0.f, 0.5f));
}

TEST(RangeValueExtensions, AnUnknownModeIsAnArgumentError) {
  try {
    // The cast forces a value that no branch handles. Only std::invalid_argument is caught below,
    // so another exception type fails the test too.
    RangeValueExtensions::IsWithIn(1, 0, 2, static_cast<RangeMode>(7));
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    // Looks for the rejected number and the parameter name separately, so the rest of the wording
    // may change.
    EXPECT_NE(std::string(e.what()).find("Unknown parameter value 7."), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("range"), std::string::npos);
  }
}

// LINEAR reads the table as chained ranges, so {0, 10, 20} means 0..10 and 10..20. ALTERNATIVE
// reads separate pairs, so {0, 10, 20, 30} means 0..10 and 20..30. The expected value is the table
// position of the matching range's first element.
struct IndexCase {
  std::vector<int> table;
  RangeMode mode;
  RangeIncrement increment;
  int value;
  int expected;
};

// A result of 0 can mean the first range or no range: with Closed and {0, 10, 20}, both 10 and 25
// give 0. A caller that must tell these apart needs a check of its own.
TEST(RangeValueExtensions, IsWithInIndexFindsTheFirstRangeThatHoldsTheValue) {
  using enum RangeMode;
  const auto L = RangeIncrement::LINEAR;
  const auto A = RangeIncrement::ALTERNATIVE;
  const IndexCase cases[] = {
      {{0, 10, 20}, Closed, L, 10, 0},        // the first range holds its end
      {{0, 10, 20}, ClosedOpen, L, 10, 1},
      {{0, 10, 20}, Closed, L, 25, 0},        // in no range
      {{0, 10, 20}, Open, L, 25, 0},
      {{0, 10, 20}, OpenClosed, L, 15, 1},
      {{0, 10, 20, 30}, ClosedOpen, A, 25, 2},  // the pair's first element, not its number
      {{0, 10, 20, 30}, ClosedOpen, A, 15, 0},  // between two pairs
      {{0, 10, 20, 30}, Closed, L, 15, 1},
      {{}, Closed, L, 3, 0},
      {{}, Closed, A, 3, 0},
      {{5}, Closed, L, 5, 0},                 // too short to hold a range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RangeValueExtensions::IsWithInIndex(c.value, c.mode, c.increment, c.table), c.expected)
        << "value " << c.value << " in a table of " << c.table.size();
  }
}

TEST(RangeValueExtensions, OnlyAnAlternativeTableMustHaveAnEvenLength) {
  const std::vector<int> odd = {0, 10, 20};
  // Pairing {0, 10, 20} leaves 20 without an end. The error comes even though 5 lies in the
  // complete pair 0..10, so a match does not hide a malformed table. As LINEAR, the same three
  // values form two whole ranges.
  EXPECT_THROW(RangeValueExtensions::IsWithInIndex(5, RangeMode::Closed, RangeIncrement::ALTERNATIVE, odd),
               std::out_of_range);
  EXPECT_NO_THROW(RangeValueExtensions::IsWithInIndex(5, RangeMode::Closed, RangeIncrement::LINEAR, odd));
}

TEST(TransformExtensions, IntegerHelpers) {
  struct ClampCase { int value, min, max, expected; };
  // The first row has its bounds crossed, min 5 above max 3, and 7 must come out as 5. Testing
  // against min first and then max would give 3 instead.
  for (const ClampCase& c : {ClampCase{7, 5, 3, 5}, ClampCase{4, 0, 10, 4}, ClampCase{-1, 0, 10, 0},
                             ClampCase{11, 0, 10, 10}}) {
    EXPECT_EQ(TransformExtensions::ClampMinMaxInt(c.value, c.min, c.max), c.expected) << c.value;
  }
  EXPECT_EQ(TransformExtensions::Clamp01(-3), 0);
  EXPECT_EQ(TransformExtensions::Clamp01(0), 0);
  EXPECT_EQ(TransformExtensions::Clamp01(9), 1);
  EXPECT_TRUE(TransformExtensions::inRange(5, 10, 0));  // whichever bound is larger
  EXPECT_TRUE(TransformExtensions::inRange(10, 10, 0));
  EXPECT_FALSE(TransformExtensions::inRange(11, 0, 10));
}

TEST(TransformExtensions, MyToStringJoinsEntriesInBraces) {
  // std::map iterates in key order, which makes the joined text predictable.
  EXPECT_EQ(TransformExtensions::MyToString(std::map<std::string, int>{{"a", 1}, {"b", 2}}), "{a=1,b=2}");
  EXPECT_EQ(TransformExtensions::MyToString(std::map<int, int>{}), "{}");
}

// quad is the length of one step in minutes and minRange is a floor given as a fraction of
// nLength. With nLength 5 and quad 0.25, 75 s is 1.25 / 0.25 = 5 steps; at 0 s the floor 0.6 · 5
// gives 3.
struct DifficultyCase {
  int nLength;
  float time, quad, minRange;
  int expected;
};

// Partial steps are dropped, so 119 s still counts as 1 when a step is a minute. The result may
// equal nLength, which is one past the last element: it fits as an exclusive end, not as a direct
// index.
TEST(TransformExtensions, GetDifcultValOfIndexGrowsWithRideTime) {
  const DifficultyCase cases[] = {
      {2, 59.f, 1.f, 0.f, 0},     {2, 60.f, 1.f, 0.f, 1},      {2, 119.f, 1.f, 0.f, 1},
      {2, 120.f, 1.f, 0.f, 2},    {2, 1e9f, 1.f, 0.f, 2},      // never past nLength
      {5, 0.f, 0.25f, 0.6f, 3},   {5, 60.f, 0.25f, 0.6f, 4},   {5, 75.f, 0.25f, 0.6f, 5},
      {5, 600.f, 0.25f, 0.6f, 5},
      {0, 60.f, 1.f, 0.f, 0},     {3, 60.f, 0.f, 0.f, 0},      // a zero step counts as no play time
      {4, 60.f, 0.f, 0.5f, 2},                                  // ...and still honours the floor
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TransformExtensions::GetDifcultValOfIndex(c.nLength, c.time, c.quad, c.minRange), c.expected)
        << "n " << c.nLength << " t " << c.time << " q " << c.quad << " min " << c.minRange;
  }
}

// The result runs from x up to but not including y, where y is the index b and at most limit
// entries are kept. At 45 s b is 6, giving 3..6; at 15 s b is 2 and x stops at 0. When b is 0 the
// range would be empty, so the first limit entries are given instead, capped at n.
TEST(TransformExtensions, GetDifcultValFrmMinMaxRangeGivesTheLastItemsUpToTheIndex) {
  struct Case { int n; float time; int limit; float x, y; };
  // With n = 8 and a step of 1/8 min the index is 8·t/60.
  const Case cases[] = {
      {8, 0.f, 3, 0.f, 3.f},        // start of a run: the first three
      {8, 45.f, 3, 3.f, 6.f},       // b = 6
      {8, 15.f, 3, 0.f, 2.f},       // b = 2
      {8, 45.f, 0, 0.f, 6.f},       // no limit
      {2, 0.f, 3, 0.f, 2.f},        // fewer indices than the limit
  };
  for (const auto& c : cases) {
    // A step of 1/8 is exact in binary, as is 45 / 60, so b is exactly 6 and the floats can be
    // compared for equality.
    const glm::vec2 r = TransformExtensions::GetDifcultValFrmMinMaxRange(c.n, c.time, 1.f / 8.f, 0.f, c.limit);
    EXPECT_EQ(r.x, c.x) << "t " << c.time << " limit " << c.limit;
    EXPECT_EQ(r.y, c.y) << "t " << c.time << " limit " << c.limit;
  }
}

TEST(TransformExtensions, FindRecursiveSearchesTheFirstChildsSubtreeBeforeTheNextChild) {
  tl::Engine engine;
  // Objects are created in the loaded scene, so one has to be registered and loaded before the
  // hierarchy is built.
  engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
  tl::Scene* scene = engine.scenes().LoadScene("lobby");
  ASSERT_NE(scene, nullptr);
  tl::GameObject* root = tl::CreateGameObject("root");
  tl::GameObject* first = tl::CreateGameObject("first", root->transform());
  // Two objects bear this name at the same depth, one under each child, so the result shows whose
  // branch was searched first.
  tl::GameObject* grandchild = tl::CreateGameObject("target", first->transform());
  tl::GameObject* second = tl::CreateGameObject("second", root->transform());
  tl::CreateGameObject("target", second->transform());

  EXPECT_EQ(TransformExtensions::FindRecursive(root->transform(), "target"), grandchild->transform());
  EXPECT_EQ(TransformExtensions::FindRecursive(root->transform(), "Target"), nullptr);  // exact names only
  EXPECT_EQ(TransformExtensions::FindRecursive(root->transform(), "root"), nullptr);    // descendants only
  // Both first and second have exactly one child, so the predicate fits both and the search order
  // decides; root has two.
  EXPECT_EQ(TransformExtensions::FindRecursive(root->transform(),
                                               [](const tl::Transform* t) { return t->childCount() == 1; }),
            first->transform());
}

}  // namespace
