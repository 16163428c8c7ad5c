#include "platform/base/PostCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define CLIPWRIGHT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CLIPWRIGHT_THREAD_SANITIZER 1
#endif
#endif
#if defined(CLIPWRIGHT_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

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

    void handOver()
    {
#if defined(CLIPWRIGHT_THREAD_SANITIZER)
        __tsan_release(this);
#endif
    }
    void takeOver()
    {
#if defined(CLIPWRIGHT_THREAD_SANITIZER)
        __tsan_acquire(this);
#endif
    }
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
        if (event->type() != callEventType())
            return QObject::event(event);
        static_cast<CallEvent *>(event)->run();
        return true;
    }
};

QObject *receiver(QCoreApplication &app)
{
    // Made once, by whichever thread posts first, and moved to the application's thread; it lives
    // as long as the process, since calls may be posted until the very end.
    static CallReceiver *const instance = [&app] {
        auto *made = new CallReceiver;
        made->moveToThread(app.thread());
        return made;
    }();
    return instance;
}

} // namespace

void PostToGuiThread(QObject *context, std::function<void()> call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !context || !call)
        return;
    auto event = std::make_unique<CallEvent>(context, std::move(call));
    event->handOver();
    QCoreApplication::postEvent(receiver(*app), event.release());
}

} // namespace platform
