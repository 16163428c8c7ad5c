#pragma once

#include "platform/ui/Fonts.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>
#include <memory>
#include <vector>

class CFullscreenWnd;

namespace shell {

// The view's fonts of one mode: A bold buttons, B plain texts, B' the input name, C the large
// captions, D the fragment fields, E the media library's caption.
struct ViewFonts
{
    LOGFONTW a, b, bPrime, c, d, e;
};

// The fonts of the normal (scale 1) or the tablet mode (scale 2).
ViewFonts MakeViewFonts(int scale);

// What the view's layout, skins and full screen keep between calls: the remembered sizes of the
// panel toggles, the menu item pictures, and the full-screen window with the frame's state before
// it. GUI thread.
struct ViewLayoutState
{
    ViewLayoutState();
    ~ViewLayoutState();
    ViewLayoutState(const ViewLayoutState &) = delete;
    ViewLayoutState &operator=(const ViewLayoutState &) = delete;

    // Set once the first update made the controls; the layout runs only from then on.
    bool ready = false;
    // Tablet mode doubles the layout's unit.
    bool tablet = false;
    // The timeline's remembered height: a size change of the window keeps it (a drag of the
    // library's lower edge sets it).
    int timelineHeight = 209;
    // The media library column's width (normal units), and the widths a hidden column and map bar
    // come back with.
    int mediaLibraryWidth = 400;
    int rememberedMediaLibraryWidth = 0;
    int rememberedMapBarWidth = 0;
    bool mapBarExpanded = true;
    // The sensors window's height when collapsed.
    int collapsedSensorsHeight = 0;
    // Where the last layout put the input/output panel: its left edge (-1 while hidden), the y the
    // upper captions are painted from, and the right edge of the library column with the panel.
    int panelLeft = -1;
    int panelOrigin = 0;
    int columnRight = 0;
    // The editing area below the media library (0 while the library is maximised).
    int editingAreaShown = 1;
    // Whether the editing controls show (the hotkeys read it).
    bool editingControlsShown = true;
    // The frame is maximised (its WM_SIZE).
    bool frameMaximized = false;
    // Follows the desktop's tablet mode.
    std::unique_ptr<QObject> modeWatcher;
    // Maximising the media library remembers the timeline's height.
    int rememberedTimelineHeight = 0;

    // ---- full screen ----
    std::unique_ptr<CFullscreenWnd> fullScreenWindow;
    // 1 while full screen; the idle cursor over its video hidden, and where it last rested.
    int fullScreen = 0;
    bool cursorHidden = false;
    QPoint idleCursorPos;
    bool wasMaximized = false;
    int savedLibraryHeight = 0;
    // The frame's placement (geometry and window state) and its window flags before.
    QByteArray savedPlacement;
    int savedFlags = 0;
    bool stripShown = false;
};

} // namespace shell
