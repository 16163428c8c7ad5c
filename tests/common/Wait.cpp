#include "Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <thread>

namespace clipwright::test {

::testing::AssertionResult waitFor(const std::function<bool()> &done, std::chrono::milliseconds bound,
                                   std::string_view what)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    const QCoreApplication *app = QCoreApplication::instance();
    const bool serveEvents = app && QThread::currentThread() == app->thread();
    // Short at first, so that a condition met at once costs little; never so long that an event
    // waits noticeably behind it.
    auto slice = std::chrono::microseconds(100);
    for (;;) {
        if (serveEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return ::testing::AssertionSuccess();
        const auto now = Clock::now();
        if (now >= deadline)
            return ::testing::AssertionFailure() << "waited " << bound.count() << " ms for: " << what;
        std::this_thread::sleep_for(std::min<Clock::duration>(slice, deadline - now));
        slice = std::min<std::chrono::microseconds>(slice * 2, std::chrono::milliseconds(5));
    }
}

} // namespace clipwright::test
