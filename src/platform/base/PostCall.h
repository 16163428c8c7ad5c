#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Runs `call` on the application's thread, from any thread, once the thread's event loop reaches it;
// the call is dropped when `context` has been destroyed by then, or when there is no application.
// The hand-over is ordered for the thread sanitizer too: what the posting thread wrote before the
// post is seen written by the call, although the toolkit's queue lock is invisible to it.
void PostToGuiThread(QObject *context, std::function<void()> call);

} // namespace platform
