#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <array>
#include <cstdint>

namespace prefs {

// The options the settings pages show, one record per settings section, named after their stored
// values and at their defaults. The main view's options are made of these records (its settings
// table reads, writes and resets them): a page fills its controls from its section's record and
// writes them back into it.

// Section Gif: how many frames an animated GIF export takes and at what rate.
struct GifExportPreferences
{
    std::int32_t m_GifDelay = 100, m_GifFps = 10, m_GifMaxFrames = 200, m_GifExportMode = 2;
    friend bool operator==(const GifExportPreferences &, const GifExportPreferences &) = default;
};

// Section PlayBack: the preview's video renderer (0 default, 1 VMR-7, 2 VMR-9, 3 EVR), the AVI
// demultiplexer (1 the maker's, 0 the system's) and two options the page carries without showing.
struct PlaybackPreferences
{
    std::int32_t m_VideoRenderer = 0, m_RestoreFramesWithErrorAVC = 0, m_PlayIntervalsMarkedAsCutOut = 0,
                 m_AviDemuxer = 1;
    friend bool operator==(const PlaybackPreferences &, const PlaybackPreferences &) = default;
};

// Section Controls: how trimming, indexing, projects, markers, screenshots and the media library
// behave.
struct ControlPreferences
{
    std::int32_t m_CloseAppAfterTrim = 0, m_AskTrimmDestFileName = 1, m_PaddingOnMpegTS = 0, m_KeepMPEGTSInfo = 0,
                 m_KeepMPEGClosedCaptions = 0, m_SingleThreadModeMPEG2Encoder = 0, m_IndexMPA = 1, m_IndexMPEG = 1,
                 m_ApplyProjectSettingsOnOpenedFiles = 0, m_ShowWarnOnApplyProjectSettingsOnOpenedFiles = 1,
                 m_DontSaveRecentFileList = 0, m_DontAddMarkerOnMarker = 0, m_ShowMessageAfterSavingScreenshot = 1,
                 m_AutoBackupProjects1 = 1, m_NavigateToInterlacedFields = 1, m_DisableVideoFrameAlignment = 0,
                 m_SyncMedialibraryAndTimeline = 1, m_ConfirmDeleteFileFromTimeline = 1;
    friend bool operator==(const ControlPreferences &, const ControlPreferences &) = default;
};

// Section View: which panels and windows the interface shows, and its three text colours (main,
// highlighted, information panel; clrSettings).
struct ViewPreferences
{
    std::array<COLORREF, 3> m_clrSettings{0xE6E6E6, 0x32A4FB, 0x7E7E7E};
    std::int32_t m_ShowInputOutputPanel1 = 0, m_ShowSplash = 1, m_ShowInfoItemSystemMenu = 1,
                 m_ShowLogoOnVideoWindowBackGround = 1, m_MapEnabled = 1, m_SensorsEnabled = 1, m_ExtraCamShow = 1,
                 m_DisplayExtendedPlaylist1 = 1, m_CollapseCutOutIntervals = 1, m_ShowTutorial1 = 0,
                 m_ShowMediaLibrary = 1;
    friend bool operator==(const ViewPreferences &, const ViewPreferences &) = default;
};

// Section SmartTrimming: 1 frame-accurate cutting, 0 by key frames (GOP).
struct SmartTrimmingPreferences
{
    std::int32_t m_DefaultTrimmAccuracyMode = 1;
    friend bool operator==(const SmartTrimmingPreferences &, const SmartTrimmingPreferences &) = default;
};

// Section Subtitles: where and in which font and colour the preview draws subtitles.
struct SubtitlesPreferences
{
    std::uint8_t m_OverrideSubsPlacement = 0, m_OverrideSubsFont = 0;
    std::int32_t m_SubsX = 50, m_SubsY = 90, m_SubsColor = 0xFFFFFF;
    LOGFONTW m_SubsFont{};
};

} // namespace prefs
