#include "platform/base/PostCall.h"

#include "common/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

// Calls posted by a worker run on the application's thread, in posting order, and see what the
// worker wrote before each post without any lock of their own (the thread sanitizer checks it).
TEST(PostCall, WorkerCallsRunOnTheApplicationThreadInOrderWithTheWorkersWrites)
{
    QObject context;
    std::vector<int> written(3, 0);
    std::vector<int> seen;
    std::vector<bool> onAppThread;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            written[static_cast<std::size_t>(i)] = 10 + i;
            platform::PostToGuiThread(&context, [&, i] {
                seen.push_back(written[static_cast<std::size_t>(i)]);
                onAppThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            });
        }
    });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }, kWaitBound, "the three posted calls"));
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(onAppThread, (std::vector<bool>{true, true, true}));
}

// A call whose context is gone before the event loop reaches it is dropped, and what it holds is
// released.
TEST(PostCall, CallOfADestroyedContextIsDroppedAndReleased)
{
    auto held = std::make_shared<int>(7);
    bool ran = false;
    auto context = std::make_unique<QObject>();
    std::thread worker([&, held] { platform::PostToGuiThread(context.get(), [&ran, held] { ran = true; }); });
    worker.join();
    context.reset();
    // A later call on a living context runs after the dropped one had its turn.
    QObject later;
    bool laterRan = false;
    platform::PostToGuiThread(&later, [&] { laterRan = true; });
    ASSERT_TRUE(waitFor([&] { return laterRan; }, kWaitBound, "the call posted after the dropped one"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
