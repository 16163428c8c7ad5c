#pragma once

#include <cstdint>

// The view's state while the edited source is rebuilt in place and around the two cameras of a
// recording. GUI thread.
struct ViewSourceSwitch
{
    // A stream change or camera switch is rebuilding the edited source; commands that would change
    // the source meanwhile (its waits serve the event loop) are refused.
    bool changingSource = false;
    // Set only while SwitchCamera runs: the map and the second camera's window wait for its end.
    bool cameraSwitchInProgress = false;
    // The layout keeps room for the camera switch while set.
    std::int32_t cameraSwitchVisible = 0;
    // How long a stream change waits for the editing player to stop.
    std::uint32_t stopWaitMs = 5000;
};

// Sets the view's source-change flag for one scope.
class SourceChangeScope
{
public:
    explicit SourceChangeScope(ViewSourceSwitch &state) : m_state(state) { m_state.changingSource = true; }
    ~SourceChangeScope() { m_state.changingSource = false; }
    SourceChangeScope(const SourceChangeScope &) = delete;
    SourceChangeScope &operator=(const SourceChangeScope &) = delete;

private:
    ViewSourceSwitch &m_state;
};
