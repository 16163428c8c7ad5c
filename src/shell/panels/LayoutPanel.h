#pragma once

#include "shell/ViewLayout.h"
#include "shell/panels/ILayoutPanelHost.h"
#include "shell/panels/ILayoutSteps.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>
#include <utility>
#include <vector>

class CFullscreenWnd;
class CPlayerAdvBase;
class QObject;
class QWidget;

namespace controls {
class CSkinStatic;
}
namespace platform::ui {
class Window;
} // namespace platform::ui

namespace shell {

struct WindowOptions;

// The main view's layout: where every control goes for a client rectangle, the media library's
// column and the editing area below it, which save and cut-out buttons show, full screen with its
// control strip and idle cursor, and which window each player draws into. The controls stay the
// view's; the panel reaches them and the options it sets through its host and the view's steps a
// subclass may replace through steps, and reads the options of the view's window section. view is
// the view's window: the layout's client area, the owner of the full-screen window and of the idle
// cursor's timer.
class LayoutPanel
{
public:
    LayoutPanel(ILayoutPanelHost &host, ILayoutSteps &steps, platform::ui::Window &view, const WindowOptions &options);
    ~LayoutPanel();
    LayoutPanel(const LayoutPanel &) = delete;
    LayoutPanel &operator=(const LayoutPanel &) = delete;

    const ViewLayoutState &State() const { return m_state; }

    // ---- the state the view's first update, its settings and its splitter drags set ----
    // The defaults of a new view: the timeline's and the column's sizes, not full screen.
    void ResetSizes();
    // The first update made the controls: the layout runs from now on.
    void MarkReady() { m_state.ready = true; }
    void SetTabletMode(bool tablet) { m_state.tablet = tablet; }
    // Follows the desktop's tablet mode while held.
    void WatchInteractionMode(std::unique_ptr<QObject> watcher);
    // The widths a hidden column and a collapsed map bar come back with.
    void SetToggleWidths(int mapBar, int mediaLibrary);
    // A drag collapses the map bar, remembering the width it had; expanding gives that width back.
    void CollapseMapBar(int width);
    int ExpandMapBar();
    // The timeline's height the user chose, which later sizes of the window keep.
    void SetTimelineHeight(int height) { m_state.timelineHeight = height; }
    // The full-screen flag alone; Enter and LeaveFullScreen set it with the window.
    void MarkFullScreen(bool on) { m_state.fullScreen = on ? 1 : 0; }

    // ---- the layout ----
    // The column's width rule, then every control for the view's client rectangle; the frame's
    // least size follows.
    void RecalcLayout();
    void RecalcControlLayout(const QRect &client);
    void LayoutEditingPanel(const QRect &client);
    // The column's width in the layout (0 while a preview project is loaded, the hide button's
    // width while the library is hidden); a window too narrow for it narrows it.
    int DefaultLayoutMediaLibraryWidth() const;
    void UpdateMediaLibraryWidth();
    bool IsEditingAreaShown() const { return m_state.editingAreaShown != 0; }
    void UpdateEditingAreaVisibility(bool libraryMaximized);
    void SetEditPanelVisibleButtonIndex(int index);
    void SetDeselectVisibleButtonIndex(int index);
    void HideMediaLibrary(bool rememberWidth);
    void ShowMediaLibraryColumn();
    void MaximizeMediaLibrary();
    void RestoreEditingArea();
    void OnViewSize();
    void OnFrameMaximized();
    void OnFrameRestored();
    void OnCompositionChanged(bool compositionEnabled);
    void OnFrameMoved();
    // The add-files overlay over the timeline: placed again while shown; shown only while the
    // editing area is (full screen records the wish until it ends).
    void PlaceDragFilesWindow();
    void ShowDragFilesWindow(bool show);
    // Whether a point of the view lies over the timeline control.
    bool IsOverTimeline(QPoint viewPoint) const;
    // The drag hint over the timeline while library items are dragged over it; shown only while the
    // editing area is.
    void ShowTimelineDragHint(bool show);
    // The media library's height and the column's width (normal units), as a splitter drag sets
    // them; the next layout applies them.
    int MediaLibraryHeight() const;
    void SetMediaLibraryHeight(int height) { m_host.SetMediaLibraryHeight(height); }
    int MediaLibraryWidth() const { return m_state.mediaLibraryWidth; }
    void SetMediaLibraryWidth(int width) { m_state.mediaLibraryWidth = width; }
    // The controls the layout places.
    LayoutControls Controls() const { return m_host.Controls(); }
    // The layout's scale: 1, doubled in tablet mode.
    int LayoutUnit() const;
    int MinimumViewHeight() const;
    // The information panel's width and the height it needs under the library header (its Output
    // section's last label included); 0 while it is hidden or in full screen.
    int InformationPanelWidth() const;
    int InformationPanelHeight() const;
    bool IsMapPanelVisible() const;

    // ---- full screen ----
    CFullscreenWnd *FullScreenWindow() { return m_state.fullScreenWindow.get(); }
    // The full-screen window once made; null before.
    QWidget *DefaultFullScreenVideoWindow();
    void EnterFullScreen();
    void LeaveFullScreen();
    void ShowFullScreenControls(bool show);
    bool IsCursorOverFullScreenControls(QPoint screenPoint) const;
    void OnIdleCursorTimer();
    void OnFullScreenMouseMove();
    // Whether the idle cursor is hidden over the full-screen video.
    bool IsCursorHidden() const { return m_state.cursorHidden; }
    void ShowEditingControls(bool show);
    bool AreEditingControlsShown() const { return m_state.editingControlsShown; }
    // Before full screen: hides every child window but kept, remembering which were shown.
    void HideOtherChildWindows(QWidget *kept);
    void ShowHiddenChildWindows();

    // ---- the players' windows ----
    controls::CSkinStatic *CameraVideoWindow(int camera);
    int AttachVideoWindow(CPlayerAdvBase *player, int camera);
    void AttachVideoWindows();
    // 0 the preview player, 1 the editing player (each once initialised), 2 none.
    int PlayingPlayer() const;
    CPlayerAdvBase *ActivePlayer();

private:
    // The measures the areas of the layout share, taken once per layout.
    struct Bands
    {
        int s = 1;
        int width = 0, height = 0;
        bool fullScreen = false;
        int headerH = 0;     // the library header's height
        int upperBottom = 0; // the bottom of the library, the video area and the side bar
        int thinH = 0;       // the maximize bar's thickness
        int libraryWidth = 0;
        bool ioPanel = false;
        int column = 0; // the column's right edge, the input/output panel included
        bool sideBar = false;
        int barWidth = 0, barLeft = 0;
        int marginW = 0, marginH = 0; // the video area's margin
    };
    Bands measureBands(const LayoutControls &c, const QRect &client) const;
    // The timeline band, the media library column with its header, and the bars under it.
    void layoutLibraryColumn(const LayoutLibraryColumn &c, const Bands &b);
    void layoutInfoPanel(const LayoutInfoPanel &c, const Bands &b);
    void layoutSideBar(const LayoutSideBar &c, const Bands &b);
    // The video windows, their pop-ups and the project tabs; returns the video's rectangle.
    QRect layoutVideoArea(const LayoutControls &c, const Bands &b);
    void layoutTransportRow(const LayoutTransportRow &c, const Bands &b, const QRect &video);
    // The height of the area under the library header: the library's own, or the information
    // panel's where that is taller.
    int libraryAreaHeight() const;
    // Visibility of a control, or its record while full screen keeps the hidden windows.
    void setShownOrRecorded(QWidget *control, bool shown);
    void placeVideoPopups(const LayoutControls &c, const QRect &video);
    void layoutFullScreen(const LayoutControls &c, const QRect &client);
    // The media library's height that fills the view when the editing area is hidden.
    int fullLibraryHeight(const LayoutControls &c) const;
    // Timer 3, the idle cursor's.
    void setIdleCursorTimer(bool on);

    ILayoutPanelHost &m_host;
    ILayoutSteps &m_steps;
    platform::ui::Window &m_view;
    const WindowOptions &m_options;
    // GUI thread: the layout's state, and the child windows hidden for full screen with their
    // visibility before.
    ViewLayoutState m_state;
    std::vector<std::pair<QPointer<QWidget>, bool>> m_hiddenChildren;
};

} // namespace shell
