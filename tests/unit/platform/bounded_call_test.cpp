/*
 * Checks that runWithin returns true once work ends in time, and false at the limit while the work
 * runs on.
 */
#include "platform/bounded_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RunWithin, WaitsForWorkThatEndsInTime) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  EXPECT_TRUE(platform::runWithin([done] {
    std::this_thread::sleep_for(20ms);
    *done = true;
  }, 5s));
  EXPECT_TRUE(*done);
}

TEST(RunWithin, GivesUpOnWorkThatRunsPastItsLimit) {
  // Shared and captured by value, because the work still reads the flag after runWithin has given
  // up, possibly after this test has returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::runWithin([release] {
    while (!*release) std::this_thread::sleep_for(5ms);
  }, 100ms));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 3s);
  *release = true;  // the work, left running, ends on its own
}

}  // namespace
