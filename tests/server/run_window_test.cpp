// The run window an account's row keeps in place of counting its run rows.
#include "server/rules/run_window.hpp"

#include <gtest/gtest.h>

namespace tls {
namespace {

TEST(RunWindow, CountsRunsPerSecondAndForgetsOnlyTheSecondsBeforeTheWindow) {
  RunWindow w;
  for (int64_t second : {100, 100, 130, 159, 159, 159}) w.Open(second);
  w.Open(90);  // a clock set back: kept in order
  EXPECT_EQ(w.Text(), "90:1,10:2,30:1,29:3");  // each later second as its step from the one before
  EXPECT_EQ(w.OpenedSince(100), 6);
  EXPECT_EQ(w.OpenedSince(101), 4);
  EXPECT_EQ(w.OpenedSince(160), 0);
  w.ForgetBefore(101);
  EXPECT_EQ(w.Text(), "130:1,29:3");
  w.ForgetBefore(1000);
  EXPECT_EQ(w.Text(), "");
  EXPECT_EQ(w.OpenedSince(0), 0);
}

TEST(RunWindow, StartsFromRunCountsInAnyOrder) {
  const RunWindow w({{159, 2}, {100, 1}, {159, 1}, {120, 0}});
  EXPECT_EQ(w.Text(), "100:1,59:3");
}

TEST(RunWindow, ReadsBackOnlyTextItWrote) {
  RunWindow w;
  for (int64_t second : {1718000000, 1718000000, 1718000042}) w.Open(second);
  const auto again = RunWindow::Parse(w.Text());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Text(), w.Text());
  EXPECT_EQ(again->OpenedSince(1718000001), 1);
  EXPECT_EQ(RunWindow::Parse("")->OpenedSince(0), 0);

  for (const char* damaged : {"x", "5", "5:", ":3", "5:0", "5:-1", "5:1,", "5:1,,6:1", "5:1,0:1", "5:1,-1:2",
                              "5:1;6:1", "5:1 "}) {
    EXPECT_FALSE(RunWindow::Parse(damaged)) << damaged;
  }
}

}  // namespace
}  // namespace tls
