#pragma once

#include "platform/ui/Messages.h"

namespace shell {

// The view's private messages that its own slices post and handle.
constexpr UINT kGpsPosition = 0xA145;
constexpr UINT kRunFinished = 0xA146;
// Closes the program once a run asked to end with it is over.
constexpr UINT kCloseApp = 0xA147;
constexpr UINT kEngineError = 0xA148;

} // namespace shell
