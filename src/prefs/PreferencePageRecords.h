#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <array>
#include <cstdint>

namespace prefs {

// The values a settings page shows, as its owner fills and takes them back.

// Section Gif: how many frames an animated GIF export takes and at what rate.
struct GifExportPreferences
{
    std::int32_t GifDelay = 100, GifFps = 10, GifMaxFrames = 200, GifExportMode = 2;
    friend bool operator==(const GifExportPreferences &, const GifExportPreferences &) = default;
};

// Section PlayBack: the preview's video renderer (0 default, 1 VMR-7, 2 VMR-9, 3 EVR), the AVI
// demultiplexer (1 the maker's, 0 the system's) and two options the page carries without showing.
struct PlaybackPreferences
{
    std::int32_t VideoRenderer = 0, RestoreFramesWithErrorAVC = 0, PlayIntervalsMarkedAsCutOut = 0, AviDemuxer = 1;
    friend bool operator==(const PlaybackPreferences &, const PlaybackPreferences &) = default;
};

// Section Controls: how trimming, indexing, projects, markers, screenshots and the media library
// behave.
struct ControlPreferences
{
    std::int32_t CloseAppAfterTrim = 0, AskTrimmDestFileName = 1, PaddingOnMpegTS = 0, KeepMPEGTSInfo = 0,
                 KeepMPEGClosedCaptions = 0, SingleThreadModeMPEG2Encoder = 0, IndexMPA = 1, IndexMPEG = 1,
                 ApplyProjectSettingsOnOpenedFiles = 0, ShowWarnOnApplyProjectSettingsOnOpenedFiles = 1,
                 DontSaveRecentFileList = 0, DontAddMarkerOnMarker = 0, ShowMessageAfterSavingScreenshot = 1,
                 AutoBackupProjects1 = 1, NavigateToInterlacedFields = 1, DisableVideoFrameAlignment = 0,
                 SyncMedialibraryAndTimeline = 1, ConfirmDeleteFileFromTimeline = 1;
    friend bool operator==(const ControlPreferences &, const ControlPreferences &) = default;
};

// Section View: which panels and windows the interface shows, and its three text colours (main,
// highlighted, information panel).
struct ViewPreferences
{
    std::array<COLORREF, 3> colours{0xE6E6E6, 0x32A4FB, 0x7E7E7E};
    std::int32_t ShowInputOutputPanel1 = 0, ShowSplash = 1, ShowInfoItemSystemMenu = 1,
                 ShowLogoOnVideoWindowBackGround = 1, MapEnabled = 1, SensorsEnabled = 1, ExtraCamShow = 1,
                 DisplayExtendedPlaylist1 = 1, CollapseCutOutIntervals = 1, ShowTutorial1 = 0, ShowMediaLibrary = 1;
    friend bool operator==(const ViewPreferences &, const ViewPreferences &) = default;
};

// Section SmartTrimming: 1 frame-accurate cutting, 0 by key frames (GOP).
struct SmartTrimmingPreferences
{
    std::int32_t DefaultTrimmAccuracyMode = 1;
    friend bool operator==(const SmartTrimmingPreferences &, const SmartTrimmingPreferences &) = default;
};

// Section Subtitles: where and in which font and colour the preview draws subtitles.
struct SubtitlesPreferences
{
    std::uint8_t OverrideSubsPlacement = 0;
    std::int32_t SubsX = 50, SubsY = 90;
    std::uint8_t OverrideSubsFont = 0;
    LOGFONTW SubsFont{};
    std::int32_t SubsColor = 0xFFFFFF;
};

} // namespace prefs
