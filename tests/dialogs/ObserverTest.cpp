/*
 * Checks how a subject passes events to its observers: in attach order, skipping nulls, repeating
 * duplicates and reaching observers added during the pass. Recorders write into one shared log, so
 * the order across several observers can be compared as a whole.
 */
#include "observer/CObserved.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using HelperClasses::CObserved;
using HelperClasses::CObserver;
using HelperClasses::ObserverEvent;

namespace {

// Appends "<name>:<code>" for every event; runs an optional action inside the handler.
class Recorder final : public CObserver
{
public:
    // Keeps a reference to the caller's log, so the log must outlive the recorder; the tests
    // declare it first for that reason.
    Recorder(std::vector<std::string> &log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void HandleEvent(const ObserverEvent *event) override
    {
        // Logged before the action runs, so whatever the action triggers comes later in the log.
        m_log.push_back(m_name + ":" + std::to_string(event->code));
        if (onEvent)
            onEvent();
    }
    std::function<void()> onEvent;

private:
    std::vector<std::string> &m_log;
    std::string m_name;
};

TEST(ObserverTest, NotifiesInAttachOrderWithNullsIgnoredAndDuplicatesRepeated)
{
    struct Row
    {
        const char *name;
        std::vector<int> attach; // indices into {a, b}; -1 attaches null
        std::vector<std::string> expected;
    };
    // Attach order decides, not the order in observers: {1, 0, 1} gives b, a, b, with b called
    // twice.
    const Row rows[] = {
        {"none attached", {}, {}},
        {"null only", {-1}, {}},
        {"null between", {0, -1, 1}, {"a:2", "b:2"}},
        {"same twice", {1, 0, 1}, {"b:2", "a:2", "b:2"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        Recorder a(log, "a"), b(log, "b");
        CObserver *observers[] = {&a, &b};
        CObserved subject;
        for (int index : row.attach)
            subject.Attach(index < 0 ? nullptr : observers[index]);
        const ObserverEvent event{ObserverEvent::kProgressTick, {}};
        subject.Notify(&event);
        EXPECT_EQ(log, row.expected);
    }
}

TEST(ObserverTest, ObserverAttachedDuringNotifyIsCalledInTheSamePass)
{
    std::vector<std::string> log;
    Recorder first(log, "first"), late(log, "late");
    CObserved subject;
    // Attaching from inside the handler grows the list under the running pass (a reallocation
    // included, which iterators would not survive).
    int attached = 0;
    first.onEvent = [&] {
        // The counter limits the growth to the first event. One call of first plus eight of late
        // gives the nine entries expected below.
        if (attached++ == 0) {
            for (int i = 0; i < 8; ++i)
                subject.Attach(&late);
        }
    };
    subject.Attach(&first);
    const ObserverEvent event{ObserverEvent::kIndexRequest, QStringLiteral("/media/a.mpg")};
    subject.Notify(&event);
    // An ASSERT, because front() and back() on an empty log would be undefined.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log.front(), "first:1");
    EXPECT_EQ(log.back(), "late:1");
}

TEST(ObserverTest, IndexRequestCarriesThePath)
{
    struct PathKeeper final : CObserver
    {
        // Copies the path out of the event, so the check does not depend on the event afterwards.
        void HandleEvent(const ObserverEvent *event) override { path = event->path; }
        QString path;
    } keeper;
    CObserved subject;
    subject.Attach(&keeper);
    const ObserverEvent event{ObserverEvent::kIndexRequest, QStringLiteral("/media/b.ts")};
    subject.Notify(&event);
    EXPECT_EQ(keeper.path, QStringLiteral("/media/b.ts"));
}

} // namespace
