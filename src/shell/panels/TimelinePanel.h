#pragma once

#include "shell/panels/IPlaybackTimeline.h"

#include "components/slider/SliderApi.h"

#include <QString>

#include <cstdint>

namespace editing {
class IMarkerEditorHost;
class MarkerEditor;
} // namespace editing

namespace shell {

class ITimelinePanelHost;
class ILibraryTileInput;
class TimeFieldsPanel;
struct ControlOptions;
struct EditingPanelControls;
struct TransportControls;
struct ViewMenus;
struct WindowOptions;

// The timeline control's events: the cursor and marker drags that move the editing player and the
// time fields, the zoom strip, the texts it asks for, its context menu and the time-format switch.
// GUI thread (the control raises its events there).
class TimelinePanel final : public ISliderEvents, public IPlaybackTimeline
{
public:
    // editor is the view's marker editor, which the control's events drive beside the view's
    // commands; markers is the view's side of it, which the events follow too (the time fields,
    // the selection and the editing player); the options are the view's sections
    // that the context menu, the key-frame snaps and the time-format switch read; the control
    // records are the view's time fields, zoom strip and menus its events drive; fields is the
    // panel of the time fields' frame and key-frame lookups and marker glyphs, and library the
    // library's tiles, whose selection a press of the cursor clears.
    TimelinePanel(ITimelinePanelHost &host, editing::MarkerEditor &editor, editing::IMarkerEditorHost &markers,
                  const WindowOptions &window, const ControlOptions &controls, const TransportControls &transport,
                  const EditingPanelControls &editing, const ViewMenus &menus, const TimeFieldsPanel &fields,
                  ILibraryTileInput &library)
        : m_host(host), m_editor(editor), m_markers(markers), m_window(window), m_controls(controls),
          m_transport(transport), m_editing(editing), m_menus(menus), m_fields(fields), m_library(library)
    {}
    TimelinePanel(const TimelinePanel &) = delete;
    TimelinePanel &operator=(const TimelinePanel &) = delete;
    ~TimelinePanel() override;

    // ---- the playback's calls, each on the marker editor ----
    std::int64_t movieLength() override;
    void forgetMovieLength() override;
    void forgetMovedMarker() override;
    bool updateCurrentPairFromPosition() override;
    void followCursor() override;

    // The context menu in the interface language, handed to the control.
    void localiseContextMenu();
    void setContextMenu();
    // The time fields' spin buttons repeat while held, except while the cursor is dragged.
    void enableTimeEditSpinRepeat(bool on);

    void OnMarkerClicked(std::int32_t marker) override;
    void OnCursorPressed() override;
    void OnMarkerDragging(std::int32_t marker) override;
    void OnCursorMoving() override;
    void OnMarkerMoved(std::int32_t marker) override;
    void OnCursorReleased() override;
    void OnElementUnderPointer(std::int32_t element) override;
    void OnZoomChanged(double zoom) override;
    void OnVisibleRangeChanged(std::int64_t start, std::int64_t end) override;
    void OnLayoutChanged() override;
    void OnTextRequest(QString &text) override;
    void OnMenuCommand(std::int32_t command) override;
    void OnMenuInit() override;
    void OnTimeModeSwitch(std::uint32_t mode, bool ask, bool &accepted) override;
    void OnMarkerDoubleClicked(std::int32_t marker) override;
    void OnZoomStepsChanged() override;

    // The cursor held down by the mouse; the timeline element under the pointer.
    bool isCursorPressed() const override { return m_cursor.pressed; }
    int elementUnderPointer() const { return m_cursor.elementUnderPointer; }
    // The time-format switch's warning is open: the view's scrolls go nowhere meanwhile.
    bool isTimeFormatWarningOpen() const { return m_timeFormatWarningOpen; }
    void setTimeFormatWarningOpen(bool open) { m_timeFormatWarningOpen = open; }

private:
    void dropMarker(std::int32_t marker);
    // The key frame at or before the next key frame after a position.
    std::int64_t snapToKeyFrame(std::int64_t position) const;

    // The cursor: pressed, dragged since the press, and whether the editing player was playing at
    // the press; the timeline element under the pointer.
    struct CursorState
    {
        bool pressed = false;
        bool dragStarted = false;
        bool playingAtPress = false;
        int elementUnderPointer = 0;
    };

    // GUI thread.
    ITimelinePanelHost &m_host;
    editing::MarkerEditor &m_editor;
    editing::IMarkerEditorHost &m_markers;
    const WindowOptions &m_window;
    const ControlOptions &m_controls;
    const TransportControls &m_transport;
    const EditingPanelControls &m_editing;
    const ViewMenus &m_menus;
    const TimeFieldsPanel &m_fields;
    ILibraryTileInput &m_library;
    CursorState m_cursor;
    bool m_timeFormatWarningOpen = false;
};

} // namespace shell
