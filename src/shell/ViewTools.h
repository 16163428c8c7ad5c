#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The view's state for the tool commands: the screenshot counter and last screenshot, and the end
// of the process that Exit Program takes (replaceable in tests). GUI thread.
struct ViewTools
{
    // Numbers the names the screenshot mask produces; advanced at every name.
    std::int32_t screenshotCounter = 1;
    QString lastScreenshotPath;
    // Ends the program with the exit code; by default it leaves the event loop, so windows and
    // temporary files are cleaned up as at every close.
    std::function<void(int)> endProcess;
    // How long Exit Program waits for a running job to stop.
    std::uint32_t exitStopWaitMs = 10000;
};
