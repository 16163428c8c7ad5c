#pragma once

#include "prefs/PreferencePageRecords.h"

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
// the values it resets are set there, the ones stored as bytes in SetDefaults. What a preferences
// page shows of a section is the section's page record, which the page edits. GUI thread.

// Section "View": the window, its panels and the timeline's strips; the View page's part, with the
// interface colours, is ViewPreferences.
struct WindowOptions : prefs::ViewPreferences
{
    std::int32_t m_ShowMenu, m_CompareFilesMode, m_MapExtentionBarWidth1, m_CurSensorsWindowHeight1, m_MapTypeIndex,
        m_EditPanelVisibleButtonIndex, m_DeselectVisibleButtonIndex, m_MediaLibraryHeight, m_SpeedDimensions;
    // Shown by check marks of the frame's menu (the strips also by the timeline's buttons).
    std::int32_t m_ShowThumbNails, m_ShowAudioCurve, m_ShowTimeSwitchWarnings1;
    QString m_MainFrameWindowTitle;
    // The time fields' format (SavedTimeMode).
    int m_timeMode;
    QPoint m_ExtraCamPos;
    QSize m_ExtraCamSize;
};

// Section "Controls": editing, saving and indexing behaviour; the Control page's part is
// ControlPreferences.
struct ControlOptions : prefs::ControlPreferences
{
    std::int32_t m_HintRTPOption1, m_ShowKFrameDlg, m_SwitchMarkersType;
    // Shown by check marks of the frame's menu.
    std::int32_t m_IgnoreTrimErrors, m_UseKeyFramesOnSlider, m_UseKeyFramesOnMarkers;
    // The sound's volume (VolumeMute).
    int m_volume;
};

// Section "Subtitles".
using SubtitleOptions = prefs::SubtitlesPreferences;

// Section "Gif".
using GifOptions = prefs::GifExportPreferences;

// Sections "PlayBack" and "SmartTrimming".
struct PlaybackOptions : prefs::PlaybackPreferences, prefs::SmartTrimmingPreferences
{};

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
