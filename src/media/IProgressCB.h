#pragma once

// Progress of a long check or repair, called on the worker's thread. Implemented by the caller, which
// posts the percentage to its window and answers whether the user asked to cancel.
class IProgressCB
{
public:
    virtual ~IProgressCB() = default;
    // Non-zero: cancel.
    virtual int Progress(int percent) = 0;
};
