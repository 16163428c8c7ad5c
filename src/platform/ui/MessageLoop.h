#pragma once

#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {

// Which messages a waiting loop may serve: a window (null = any) and a message range (0, 0 = all).
struct MessageFilter
{
    WindowHandle window;
    UINT first = 0;
    UINT last = 0;

    static MessageFilter only(WindowHandle window, UINT message) { return {window, message, message}; }
    bool matches(const Msg &msg) const;
    bool servesAll() const { return window.isNull() && first == 0 && last == 0; }
};

// The program's message queue over the Qt event loop.
//  - Posted messages are queued in one FIFO (so order is kept per receiver), then pass the
//    pre-translation chain (application pre-translators, then the target window and its parents up
//    to its top-level window, innermost first) and reach the target's WindowProc. A post to a
//    window that is gone by then is dropped.
//  - A send on the GUI thread is a direct WindowProc call. A send from another thread waits in a
//    request mailbox that the GUI thread serves from its event loop and from WaitPumping.
// Post is safe on any thread; everything else belongs to the GUI thread unless said otherwise.
class MessageLoop
{
public:
    using PreTranslator = std::function<bool(Msg &)>;

    // Any thread. False for a null handle.
    static bool Post(WindowHandle target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread. On the GUI thread a direct call; 0 when the window is gone. From a worker it waits
    // for the GUI thread up to kSendTimeoutMs and answers 0 when the request was not served.
    static LRESULT Send(WindowHandle target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // As Send, with an explicit bound; false when the window is gone or the request timed out (a
    // request that the GUI thread has started is always waited for, because its parameters may
    // point into the caller's stack).
    static bool SendTimeout(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t timeoutMs,
                            LRESULT *result);
    static constexpr std::uint32_t kSendTimeoutMs = 60000;
    // Any thread: runs fn on the GUI thread (directly when called there) and waits for it like a
    // send; false when it was not run within the bound. Served only by loops that serve everything.
    static bool CallOnGuiThread(const std::function<LRESULT()> &fn, std::uint32_t timeoutMs, LRESULT *result);

    // GUI thread: waits until done() is true or timeoutMs passed, serving meanwhile the sent and
    // posted messages that the filter lets through (with the default filter, every Qt event too).
    // True when done() became true.
    static bool WaitPumping(const std::function<bool()> &done, std::uint32_t timeoutMs,
                            const MessageFilter &filter = {});
    // GUI thread: serves one waiting sent request or dispatches one posted message matching the
    // filter; false when there was none (PeekMessage with removal, then dispatch).
    static bool PumpOne(const MessageFilter &filter);

    // Runs the pre-translation chain; true when a link consumed the message.
    static bool PreTranslate(Msg &msg);
    // Pre-translation, then the target's WindowProc.
    static void Dispatch(Msg &msg);

    // Application-level pre-translators run first, in the order added. Returns a token for removal.
    static int AddPreTranslator(PreTranslator fn);
    static void RemovePreTranslator(int token);
    // The last chance, after the target's windows let the message pass: the application's route
    // of keys from the windows its main window owns. One at a time; an empty function removes it.
    static void SetLastChanceTranslator(PreTranslator fn);

    // Same id for the same name (compared without case), ids from 0xC000 upwards. Any thread.
    static UINT RegisterWindowMessage(const QString &name);

    static bool IsGuiThread();
    // Messages still queued for delivery (tests and diagnostics).
    static int PendingPostCount();

private:
    static bool waitFor(const std::shared_ptr<void> &request, std::uint32_t timeoutMs, LRESULT *result);
};

inline bool PostMessage(WindowHandle target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return MessageLoop::Post(target, message, wParam, lParam);
}
inline LRESULT SendMessage(WindowHandle target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return MessageLoop::Send(target, message, wParam, lParam);
}
inline UINT RegisterWindowMessage(const QString &name)
{
    return MessageLoop::RegisterWindowMessage(name);
}
inline bool WaitPumping(const std::function<bool()> &done, std::uint32_t timeoutMs, const MessageFilter &filter = {})
{
    return MessageLoop::WaitPumping(done, timeoutMs, filter);
}

} // namespace platform::ui
