#pragma once

namespace shell {

// What the saves ask of the tool windows once a task went to the batch list: the batch manager's
// window, made when missing, shown without taking the focus. GUI thread.
class IBatchManagerWindow
{
public:
    virtual void revealBatchManager() = 0;

protected:
    ~IBatchManagerWindow() = default;
};

} // namespace shell
