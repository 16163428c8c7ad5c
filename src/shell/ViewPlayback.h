#pragma once

#include <cstdint>

namespace shell {

// What the view keeps of playback beside its players' flags: the mute flag and the volume given
// back on unmuting, the preview slider's last position and the end of the editing player's
// playback while the cursor goes to the end. GUI thread.
struct ViewPlayback
{
    bool muted = false;
    // The volume slider's position when the sound was last on.
    int savedVolume = 80;
    std::int64_t lastPreviewSliderPos = 0;
    bool endOfPlayback = false;
};

} // namespace shell
