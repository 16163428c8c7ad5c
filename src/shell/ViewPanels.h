#pragma once

namespace editing {
class MarkerEditor;
} // namespace editing

namespace shell {

class CamerasPanel;
class EditingTabsPanel;
class KeysPanel;
class LayoutPanel;
class MediaLibraryCommandsPanel;
class MediaLibraryPanel;
class PlaybackPanel;
class PreviewPanel;
class ProjectsPanel;
class SavePanel;
class SourceLoaderPanel;
class StreamSelectionPanel;
class TimeFieldsPanel;
class TimelinePanel;
class ToolWindowsPanel;
class ToolsPanel;

// The panels one view builds, by reference. The suites drive the panels' steps through it; the
// program's own code reaches a panel only through the narrow doors named in the panels'
// constructors. Valid while the view lives. GUI thread.
struct ViewPanels
{
    CamerasPanel &cameras;
    EditingTabsPanel &tabs;
    KeysPanel &keys;
    LayoutPanel &layout;
    editing::MarkerEditor &markers;
    MediaLibraryCommandsPanel &libraryCommands;
    MediaLibraryPanel &mediaLibrary;
    PlaybackPanel &playback;
    PreviewPanel &preview;
    ProjectsPanel &projects;
    SavePanel &save;
    SourceLoaderPanel &sourceLoader;
    StreamSelectionPanel &streams;
    TimeFieldsPanel &timeFields;
    TimelinePanel &timeline;
    ToolWindowsPanel &toolWindows;
    ToolsPanel &tools;
};

} // namespace shell
