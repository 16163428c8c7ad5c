#include "platform/ui/MessageLoop.h"

#include "platform/base/HandOver.h"
#include "platform/base/MessageNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// A wake event travels to the GUI thread through Qt's event queue, whose lock the thread sanitizer
// cannot see in a library built without it: the hand-over is told to it, so that the event written
// on a worker and read on the GUI thread is seen ordered.
void handOverEvent(QEvent *event)
{
    platform::HandOver(event);
}
void takeOverEvent(QEvent *event)
{
    platform::TakeOver(event);
}

struct SendRequest
{
    enum class State { Pending, Running, Done };
    Msg msg;
    std::function<LRESULT()> call; // a function to run instead of a window procedure
    LRESULT result = 0;
    State state = State::Pending;
};

// Shared between the GUI thread and workers; guarded by mutex.
struct Mailbox
{
    std::mutex mutex;
    std::condition_variable changed; // a post or request arrived, or a request finished
    std::deque<Msg> posted;
    std::deque<std::shared_ptr<SendRequest>> requests;
    bool wakeQueued = false;
    std::atomic<bool> closed{false}; // the GUI side is gone: requests fail at once
};

Mailbox &mailbox()
{
    static Mailbox m;
    return m;
}

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the GUI thread: serves the mailbox when woken and fires the window timers.
class Dispatcher : public QObject
{
public:
    Dispatcher() = default;
    ~Dispatcher() override
    {
        Mailbox &m = mailbox();
        std::lock_guard lock(m.mutex);
        m.closed = true;
        m.changed.notify_all();
    }

    struct TimerTarget
    {
        WindowHandle window;
        UINT id;
    };
    QHash<int, TimerTarget> timers;

protected:
    bool event(QEvent *e) override
    {
        takeOverEvent(e);
        if (e->type() == kWakeEvent) {
            {
                Mailbox &m = mailbox();
                std::lock_guard lock(m.mutex);
                m.wakeQueued = false;
            }
            serveQueued();
            return true;
        }
        return QObject::event(e);
    }
    void timerEvent(QTimerEvent *e) override
    {
        const auto it = timers.constFind(e->timerId());
        if (it == timers.constEnd()) {
            killTimer(e->timerId());
            return;
        }
        const TimerTarget target = *it;
        if (!target.window.isAlive()) {
            timers.remove(e->timerId());
            killTimer(e->timerId());
            return;
        }
        Msg msg{target.window, WM_TIMER, target.id, 0};
        MessageLoop::Dispatch(msg);
    }

private:
    static void serveQueued();
};

struct DispatcherHolder
{
    std::mutex mutex;
    QPointer<Dispatcher> dispatcher;
};

DispatcherHolder &holder()
{
    static DispatcherHolder h;
    return h;
}

// The dispatcher of the running application, made on first use and moved to the GUI thread.
Dispatcher *dispatcher()
{
    DispatcherHolder &h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.dispatcher) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        auto *d = new Dispatcher;
        if (d->thread() != app->thread())
            d->moveToThread(app->thread());
        d->setParent(app);        // freed with the application
        mailbox().closed = false; // no lock: callers may hold the mailbox lock
        h.dispatcher = d;
    }
    return h.dispatcher.data();
}

// Made on the GUI thread as the application object is made, so that a worker's first call never
// constructs it.
void makeDispatcherAtStart()
{
    (void)dispatcher();
}

// Caller holds the mailbox lock.
void wakeLocked(Mailbox &m)
{
    m.changed.notify_all();
    if (m.wakeQueued)
        return;
    if (Dispatcher *d = dispatcher()) {
        m.wakeQueued = true;
        auto *wake = new QEvent(kWakeEvent);
        handOverEvent(wake);
        QCoreApplication::postEvent(d, wake); // takes over the event
    }
}

LRESULT deliver(const Msg &msg)
{
    MessageTarget *target = msg.hwnd.target();
    if (!target)
        return 0;
    return target->WindowProc(msg.message, msg.wParam, msg.lParam);
}

void serve(const std::shared_ptr<SendRequest> &request)
{
    const LRESULT result = request->call ? request->call() : deliver(request->msg);
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    request->result = result;
    request->state = SendRequest::State::Done;
    m.changed.notify_all();
}

// Takes the first waiting request matching the filter (marking it running), or null.
std::shared_ptr<SendRequest> takeRequest(const MessageFilter &filter)
{
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    for (auto it = m.requests.begin(); it != m.requests.end(); ++it) {
        if ((*it)->call ? filter.servesAll() : filter.matches((*it)->msg)) {
            auto request = *it;
            m.requests.erase(it);
            request->state = SendRequest::State::Running;
            return request;
        }
    }
    return nullptr;
}

bool takePosted(const MessageFilter &filter, Msg *out)
{
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    for (auto it = m.posted.begin(); it != m.posted.end(); ++it) {
        if (filter.matches(*it)) {
            *out = *it;
            m.posted.erase(it);
            return true;
        }
    }
    return false;
}

void Dispatcher::serveQueued()
{
    // Sent requests first (their senders are blocked), then the posts that were queued when we
    // started; later ones get a new wake-up so that Qt's own events are not starved.
    while (auto request = takeRequest({}))
        serve(request);
    std::size_t budget = 0;
    {
        Mailbox &m = mailbox();
        std::lock_guard lock(m.mutex);
        budget = m.posted.size();
    }
    Msg msg;
    while (budget-- > 0 && takePosted({}, &msg)) {
        MessageLoop::Dispatch(msg);
        while (auto request = takeRequest({}))
            serve(request);
    }
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    if (!m.posted.empty() || !m.requests.empty())
        wakeLocked(m);
}

struct PreTranslators
{
    int next = 1;
    std::vector<std::pair<int, MessageLoop::PreTranslator>> list;
    MessageLoop::PreTranslator lastChance;
};

PreTranslators &preTranslators()
{
    static PreTranslators p;
    return p;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeDispatcherAtStart)

namespace detail {

int startWindowTimer(WindowHandle window, UINT id, UINT ms)
{
    Dispatcher *d = dispatcher();
    if (!d)
        return 0;
    const int qtId = d->startTimer(std::chrono::milliseconds(ms), Qt::PreciseTimer);
    if (qtId != 0)
        d->timers.insert(qtId, {window, id});
    return qtId;
}

void stopWindowTimer(int qtId)
{
    Dispatcher *d = dispatcher();
    if (!d || qtId == 0)
        return;
    d->timers.remove(qtId);
    d->killTimer(qtId);
}

} // namespace detail

bool MessageFilter::matches(const Msg &msg) const
{
    if (!window.isNull() && msg.hwnd != window)
        return false;
    if (first == 0 && last == 0)
        return true;
    return msg.message >= first && msg.message <= last;
}

bool MessageLoop::IsGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool MessageLoop::Post(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (target.isNull())
        return false;
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    m.posted.push_back(Msg{target, message, wParam, lParam});
    wakeLocked(m);
    return true;
}

LRESULT MessageLoop::Send(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!SendTimeout(target, message, wParam, lParam, kSendTimeoutMs, &result))
        return 0;
    return result;
}

bool MessageLoop::SendTimeout(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t timeoutMs,
                              LRESULT *result)
{
    if (target.isNull())
        return false;
    if (IsGuiThread()) {
        MessageTarget *t = target.target();
        if (!t)
            return false;
        const LRESULT r = t->WindowProc(message, wParam, lParam);
        if (result)
            *result = r;
        return true;
    }
    auto request = std::make_shared<SendRequest>();
    request->msg = Msg{target, message, wParam, lParam};
    return waitFor(request, timeoutMs, result);
}

bool MessageLoop::CallOnGuiThread(const std::function<LRESULT()> &fn, std::uint32_t timeoutMs, LRESULT *result)
{
    if (!fn)
        return false;
    if (IsGuiThread()) {
        const LRESULT r = fn();
        if (result)
            *result = r;
        return true;
    }
    auto request = std::make_shared<SendRequest>();
    request->call = fn;
    return waitFor(request, timeoutMs, result);
}

bool MessageLoop::waitFor(const std::shared_ptr<void> &opaque, std::uint32_t timeoutMs, LRESULT *result)
{
    const auto request = std::static_pointer_cast<SendRequest>(opaque);
    Mailbox &m = mailbox();
    std::unique_lock lock(m.mutex);
    if (m.closed || !dispatcher())
        return false;
    m.requests.push_back(request);
    wakeLocked(m);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (request->state != SendRequest::State::Done && !m.closed) {
        if (request->state == SendRequest::State::Pending) {
            if (m.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                request->state == SendRequest::State::Pending) {
                std::erase(m.requests, request);
                return false;
            }
        } else {
            m.changed.wait(lock); // running on the GUI thread: its handler finishes
        }
    }
    if (request->state != SendRequest::State::Done) {
        std::erase(m.requests, request);
        return false;
    }
    if (result)
        *result = request->result;
    return true;
}

bool MessageLoop::PumpOne(const MessageFilter &filter)
{
    if (auto request = takeRequest(filter)) {
        serve(request);
        return true;
    }
    Msg msg;
    if (takePosted(filter, &msg)) {
        Dispatch(msg);
        return true;
    }
    return false;
}

bool MessageLoop::WaitPumping(const std::function<bool()> &done, std::uint32_t timeoutMs, const MessageFilter &filter)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    constexpr auto kSlice = std::chrono::milliseconds(5);
    for (;;) {
        if (done())
            return true;
        bool served = false;
        while (PumpOne(filter)) {
            served = true;
            if (done())
                return true;
        }
        if (filter.servesAll() && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        if (!served) {
            Mailbox &m = mailbox();
            std::unique_lock lock(m.mutex);
            m.changed.wait_until(lock, std::min(deadline, now + kSlice));
        }
    }
}

bool MessageLoop::PreTranslate(Msg &msg)
{
    // A copy, so that a pre-translator may add or remove others while we walk.
    const auto list = preTranslators().list;
    for (const auto &entry : list) {
        if (entry.second(msg))
            return true;
    }
    QWidget *w = msg.hwnd.widget();
    while (w) {
        if (MessageTarget *target = WindowHandle::of(w).target()) {
            if (target->PreTranslateMessage(msg))
                return true;
        }
        if (w->isWindow())
            break;
        w = w->parentWidget();
    }
    // A copy, so that it may replace itself.
    const PreTranslator lastChance = preTranslators().lastChance;
    return lastChance && lastChance(msg);
}

void MessageLoop::Dispatch(Msg &msg)
{
    if (!msg.hwnd.isAlive())
        return;
    if (PreTranslate(msg))
        return;
    deliver(msg);
}

int MessageLoop::AddPreTranslator(PreTranslator fn)
{
    PreTranslators &p = preTranslators();
    const int token = p.next++;
    p.list.emplace_back(token, std::move(fn));
    return token;
}

void MessageLoop::SetLastChanceTranslator(PreTranslator fn)
{
    preTranslators().lastChance = std::move(fn);
}

void MessageLoop::RemovePreTranslator(int token)
{
    auto &list = preTranslators().list;
    std::erase_if(list, [token](const auto &entry) { return entry.first == token; });
}

UINT MessageLoop::RegisterWindowMessage(const QString &name)
{
    return platform::registerMessageName(name);
}

int MessageLoop::PendingPostCount()
{
    Mailbox &m = mailbox();
    std::lock_guard lock(m.mutex);
    return static_cast<int>(m.posted.size());
}

} // namespace platform::ui
