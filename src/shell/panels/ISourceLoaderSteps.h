#pragma once

namespace shell {

// The view's steps a load and an in-place rebuild hand over to, each coming back to the loader in
// the middle of the view's own work: closing the source with its windows, the timeline and the
// saving side; building the editing player again over the source's path with its callback and
// windows; measuring the length through the timeline control or the engine. The tests' host
// double replaces them, so the loader asks through here. GUI thread.
class ISourceLoaderSteps
{
public:
    // The source and its windows closed after a refused or failed load.
    virtual void CloseCurrentSource() = 0;
    // The editing player built again over the source's path, with its windows; false when it failed.
    virtual bool RebuildEditingPlayer() = 0;
    // The source's length and last key frame, from the timeline control or the engine.
    virtual void InitSourceLength() = 0;

protected:
    ~ISourceLoaderSteps() = default;
};

} // namespace shell
