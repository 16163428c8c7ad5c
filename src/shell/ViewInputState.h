#pragma once

#include <QPoint>

#include <cstdint>

namespace shell {

// What the main view keeps of the mouse and the keyboard between messages: the drag that a left
// button press started (at most one), and the key filter's verdict on the key being translated.
struct ViewInputState
{
    enum Drag : std::uint32_t {
        kNoDrag = 0,
        kFrameDrag = 1,
        kMapWidthDrag = 2,
        kSensorsHeightDrag = 4,
        kMediaLibraryHeightDrag = 8,
        kMediaLibraryWidthDrag = 16,
    };

    std::uint32_t drag = kNoDrag;
    // Where the drag started (view client coordinates; screen for a frame drag).
    QPoint start;
    // The width or height being dragged as it was at the start.
    int startSize = 0;
    // The last mouse position seen (screen), for frame drags and the full-screen cursor.
    QPoint last;
    // The key filter held the current key back for the focused field.
    bool keysHeldBack = false;
    // A wheel message being handed on to a child: the pre-translation lets it through.
    bool forwardingWheel = false;

    // The timeline's cursor: pressed, dragged since the press, and whether the editing player was
    // playing at the press; the timeline element under the pointer.
    bool timelinePressed = false;
    bool timelineDragStarted = false;
    bool playingAtPress = false;
    int elementUnderPointer = 0;
};

} // namespace shell
