#pragma once

namespace shell {

struct LoadedSource;

// The loaded source as the editing tabs meet it: whether a tab has one to save or close, the refusal
// while it changes, and the Player tab's reset that leaves nothing loaded. GUI thread.
class ITabSource
{
public:
    virtual const LoadedSource &Source() const = 0;
    // True, after the log line, while the source is being changed.
    virtual bool RefuseWhileSourceChanges(const char *operation) const = 0;
    virtual void SetLoaded(bool loaded) = 0;

protected:
    ~ITabSource() = default;
};

} // namespace shell
