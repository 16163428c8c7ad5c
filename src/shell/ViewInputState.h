#pragma once

#include <QPoint>

#include <cstdint>

namespace shell {

// What the main view keeps of the mouse between messages: the drag that a left button press
// started (at most one).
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
};

} // namespace shell
