#include "platform/base/PostCall.h"

#include "platform/base/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <atomic>

#include <memory>
#include <utility>

namespace platform {

namespace {

QEvent::Type callEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CallEvent : public QEvent
{
public:
    CallEvent(QObject *context, std::function<void()> call)
        : QEvent(callEventType()), m_context(context), m_call(std::move(call))
    {}
    // Also when the event is discarded undelivered: its captures die on the receiving side.
    ~CallEvent() override { takeOver(); }
    CallEvent(const CallEvent &) = delete;
    CallEvent &operator=(const CallEvent &) = delete;

    void handOver() { HandOver(this); }
    void takeOver() { TakeOver(this); }
    void run()
    {
        takeOver();
        if (m_context)
            m_call();
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_call;
};

// Lives on the application's thread and runs the calls posted to it.
class CallReceiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        // Taken over before the event is read at all: the posting thread wrote it.
        TakeOver(event);
        if (event->type() != callEventType())
            return QObject::event(event);
        static_cast<CallEvent *>(event)->run();
        return true;
    }
};

// Made on the application's thread as the application object is made, so that no thread but that
// one ever constructs it; it lives as long as the process, since calls may be posted until the end.
std::atomic<CallReceiver *> g_receiver{nullptr};

void makeReceiver()
{
    if (!g_receiver.load(std::memory_order_acquire))
        g_receiver.store(new CallReceiver, std::memory_order_release);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeReceiver)

void PostToGuiThread(QObject *context, std::function<void()> call)
{
    if (!QCoreApplication::instance() || !context || !call)
        return;
    auto event = std::make_unique<CallEvent>(context, std::move(call));
    event->handOver();
    CallReceiver *receiver = g_receiver.load(std::memory_order_acquire);
    if (!receiver)
        return;
    QCoreApplication::postEvent(receiver, event.release());
}

} // namespace platform
