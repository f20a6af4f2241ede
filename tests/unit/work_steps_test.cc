#include "work_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A step's follow-ups queued with next() run right after it, in the order
// queued, nested ones first; then() goes behind everything.
TEST(WorkSteps, FollowUpsRunAheadInTheirOrder)
{
  plugin::WorkSteps steps;
  std::vector<std::string> ran;
  const auto record = [&ran](const char *name) { return [&ran, name] { ran.push_back(name); }; };
  steps.then("a", [&] {
    ran.push_back("a");
    steps.next("a1", [&] {
      ran.push_back("a1");
      steps.next("a1x", record("a1x"));
    });
    steps.next("a2", record("a2"));
    steps.then("z", record("z"));
  });
  steps.then("b", [&] {
    ran.push_back("b");
    plugin::WorkSteps more;
    more.then("b1", record("b1"));
    more.then("b2", record("b2"));
    steps.next(std::move(more));
    steps.next("b3", record("b3"));
  });

  EXPECT_STREQ(steps.next_name(), "a");
  std::vector<std::string> names;
  std::vector<bool> dones;
  while (const char *name = steps.next_name()) {
    names.push_back(name);
    dones.push_back(steps.step());
  }
  const std::vector<std::string> order{"a", "a1", "a1x", "a2", "b", "b1", "b2", "b3", "z"};
  EXPECT_EQ(ran, order);
  EXPECT_EQ(names, order);
  EXPECT_EQ(dones, std::vector<bool>({false, false, false, false, false, false, false, false, true}));
  EXPECT_TRUE(steps.done());
  EXPECT_TRUE(steps.step());
}

// Follow-ups queued between steps go to the front in their order; a
// finished queue takes new steps.
TEST(WorkSteps, NextOutsideAStepAndAfterTheEnd)
{
  plugin::WorkSteps steps;
  std::string ran;
  steps.then("c", [&] { ran += 'c'; });
  steps.next("a", [&] { ran += 'a'; });
  steps.next("b", [&] { ran += 'b'; });
  steps.finish();
  EXPECT_EQ(ran, "abc");
  steps.next("d", [&] { ran += 'd'; });
  EXPECT_TRUE(steps.step());
  EXPECT_EQ(ran, "abcd");
}

}  // namespace
