/*
 * Checks the manual window thread used by UI tests: its timers fire in simulated time order as
 * Advance moves the clock, and once its hooks are installed the util layer sees only the test
 * thread as the window thread and runs posted work only when input is pending.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/manual_window_thread.h"
#include "util/window_thread_hooks.h"
#include "util/worker_thread.h"

using namespace sms::util;

namespace {

TEST(ManualWindowThreadTest, TimersFireInTimeOrderAndCanStopEachOther) {
  ManualWindowThread t;
  std::vector<std::string> fired;
  t.SetTimer("a", 300, [&] { fired.push_back("a@" + std::to_string(t.Now())); });
  t.SetTimer("b", 200, [&] {
    fired.push_back("b@" + std::to_string(t.Now()));
    // Setting "a" to period 0 from b's callback at time 400 stops it, so "a" fires once at 300
    // while "b" keeps firing every 200.
    if (t.Now() >= 400) t.SetTimer("a", 0, {});
  });
  t.Advance(1000);
  EXPECT_EQ(fired,
            (std::vector<std::string>{"b@200", "a@300", "b@400", "b@600", "b@800", "b@1000"}));
  EXPECT_EQ(t.TimerPeriod("a"), 0);
  EXPECT_EQ(t.TimerPeriod("b"), 200);
}

TEST(ManualWindowThreadTest, HooksMakeTheUtilLayerSeeTheWindowThread) {
  ManualWindowThread t;
  InstallWindowThreadHooks(t);
  EXPECT_TRUE(OnWindowThread());
  bool workerSees = true;
  std::thread([&] { workerSees = OnWindowThread(); }).join();
  EXPECT_FALSE(workerSees);

  int ran = 0;
  t.Post([&] { ++ran; });
  YieldIfInputPending();  // no input waiting: returns at once
  EXPECT_EQ(ran, 0);
  t.SetInputPending(true);
  YieldIfInputPending();
  EXPECT_EQ(ran, 1);
  // Clears the hooks so later tests do not see this thread as the window thread.
  SetWindowThreadHooks({});
}

}  // namespace
