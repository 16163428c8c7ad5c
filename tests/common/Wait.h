#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace clipwright::test {

// A bound for conditions that a worker or the event loop meets on its own schedule: far above what
// any of them needs, even on a loaded machine under the sanitizers.
inline constexpr std::chrono::milliseconds kWaitBound{20'000};

// Waits until done() holds or the bound passed; the failure names `what` and the bound, so that
// ASSERT_TRUE(waitFor(...)) tells what never happened. On the GUI thread of the application object
// it serves the Qt event loop meanwhile (posted events, timers, queued calls); on any other thread
// it sleeps in short slices. done() is called on the calling thread only.
::testing::AssertionResult waitFor(const std::function<bool()> &done, std::chrono::milliseconds bound,
                                   std::string_view what);

} // namespace clipwright::test
