#pragma once

namespace shell {

// The view's step the library's commands take that a subclass may replace (tests do): dropping
// every library item onto the timeline comes back to the commands panel itself when not replaced.
// GUI thread.
class ILibraryCommandSteps
{
public:
    virtual void dropAllItemsToTimeline() = 0;

protected:
    ~ILibraryCommandSteps() = default;
};

} // namespace shell
