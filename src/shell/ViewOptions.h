#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace shell {

// The main view's stored options, one record per settings section, named after their stored
// values. The view's settings table reads, writes and resets them (CSheartailAppView_Settings.cpp);
// the values it resets are set there, the ones stored as bytes in SetDefaults. GUI thread.

// Section "View": the window, its panels and the timeline's strips.
struct WindowOptions
{
    std::int32_t m_ShowMenu, m_ShowInputOutputPanel1, m_CompareFilesMode, m_ShowSplash, m_ShowInfoItemSystemMenu,
        m_ShowLogoOnVideoWindowBackGround, m_MapExtentionBarWidth1, m_CurSensorsWindowHeight1, m_MapEnabled,
        m_MapTypeIndex, m_SensorsEnabled, m_EditPanelVisibleButtonIndex, m_DeselectVisibleButtonIndex,
        m_MediaLibraryHeight, m_SpeedDimensions, m_ExtraCamShow, m_ShowTutorial1, m_ShowMediaLibrary,
        m_DisplayExtendedPlaylist1, m_CollapseCutOutIntervals;
    // Shown by check marks of the frame's menu (the strips also by the timeline's buttons).
    std::int32_t m_ShowThumbNails, m_ShowAudioCurve, m_ShowTimeSwitchWarnings1;
    QString m_MainFrameWindowTitle;
    // The time fields' format (SavedTimeMode).
    int m_timeMode;
    QPoint m_ExtraCamPos;
    QSize m_ExtraCamSize;
    // The three interface colours (clrSettings).
    std::array<COLORREF, 3> m_clrSettings;
};

// Section "Controls": editing, saving and indexing behaviour.
struct ControlOptions
{
    std::int32_t m_CloseAppAfterTrim, m_AskTrimmDestFileName, m_NavigateToInterlacedFields,
        m_DisableVideoFrameAlignment, m_PaddingOnMpegTS, m_KeepMPEGTSInfo, m_KeepMPEGClosedCaptions,
        m_SingleThreadModeMPEG2Encoder, m_HintRTPOption1, m_IndexMPA, m_IndexMPEG, m_ApplyProjectSettingsOnOpenedFiles,
        m_ShowWarnOnApplyProjectSettingsOnOpenedFiles, m_DontSaveRecentFileList, m_DontAddMarkerOnMarker,
        m_ShowMessageAfterSavingScreenshot, m_AutoBackupProjects1, m_ShowKFrameDlg, m_SwitchMarkersType,
        m_SyncMedialibraryAndTimeline, m_ConfirmDeleteFileFromTimeline;
    // Shown by check marks of the frame's menu.
    std::int32_t m_IgnoreTrimErrors, m_UseKeyFramesOnSlider, m_UseKeyFramesOnMarkers;
    // The sound's volume (VolumeMute).
    int m_volume;
};

// Section "Subtitles".
struct SubtitleOptions
{
    std::uint8_t m_OverrideSubsPlacement, m_OverrideSubsFont;
    std::int32_t m_SubsX, m_SubsY, m_SubsColor;
    LOGFONTW m_SubsFont;
};

// Section "Gif".
struct GifOptions
{
    std::int32_t m_GifDelay, m_GifFps, m_GifMaxFrames, m_GifExportMode;
};

// Sections "PlayBack" and "SmartTrimming".
struct PlaybackOptions
{
    std::int32_t m_VideoRenderer, m_RestoreFramesWithErrorAVC, m_PlayIntervalsMarkedAsCutOut, m_AviDemuxer;
    std::int32_t m_DefaultTrimmAccuracyMode;
};

// Section "Tools".
struct ToolOptions
{
    // The join bar's state as last read; shown by a check mark of the frame's menu.
    std::int32_t m_JoinerBarState, m_BatchAutoFileNaming;
    QString m_ScreenshotFilePath, m_ScreenshotsFileNameMask;
};

// Every stored option of the view under its own name: m_options.m_ShowMenu.
struct ViewOptions : WindowOptions, ControlOptions, SubtitleOptions, GifOptions, PlaybackOptions, ToolOptions
{};

} // namespace shell
