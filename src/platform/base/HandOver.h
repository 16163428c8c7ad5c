#pragma once

// Tells the thread sanitizer of a hand-over between threads that goes through a lock it cannot see
// (the toolkit's event queue, in a library built without it): what the handing thread wrote before
// HandOver(token) is seen written by the thread that calls TakeOver(token) afterwards. Nothing
// without the sanitizer.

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

inline void HandOver([[maybe_unused]] const void *token)
{
#if defined(CLIPWRIGHT_THREAD_SANITIZER)
    __tsan_release(const_cast<void *>(token));
#endif
}

inline void TakeOver([[maybe_unused]] const void *token)
{
#if defined(CLIPWRIGHT_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void *>(token));
#endif
}

} // namespace platform
