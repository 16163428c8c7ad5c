#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/ViewSettingsTable.h"

#include "core/CSettingsStore.h"
#include "core/Globals.h"

#include "platform/ui/Menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstring>

// The view's options in the settings store: reading them at start and on import, writing them after
// every change and on export. One table lists them.

namespace {

constexpr std::uint32_t kPlacementSize = 44;
constexpr std::uint32_t kFontSize = 92;
constexpr int kShowMaximized = 3;

void putInt(std::uint8_t *bytes, std::size_t offset, std::int32_t value)
{
    std::memcpy(bytes + offset, &value, 4);
}

std::int32_t getInt(const std::uint8_t *bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

const std::uint8_t *data(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

QByteArray ints(std::initializer_list<std::int32_t> values)
{
    QByteArray bytes(static_cast<qsizetype>(values.size() * 4), '\0');
    std::size_t offset = 0;
    for (const std::int32_t value : values) {
        putInt(reinterpret_cast<std::uint8_t *>(bytes.data()), offset, value);
        offset += 4;
    }
    return bytes;
}

// The subtitle font in its stored 92-byte form: five 32-bit fields, eight bytes, 32 UTF-16 units.
QByteArray packFont(const LOGFONTW &font)
{
    QByteArray stored(kFontSize, '\0');
    auto *bytes = reinterpret_cast<std::uint8_t *>(stored.data());
    putInt(bytes, 0, font.lfHeight);
    putInt(bytes, 4, font.lfWidth);
    putInt(bytes, 8, font.lfEscapement);
    putInt(bytes, 12, font.lfOrientation);
    putInt(bytes, 16, font.lfWeight);
    const std::uint8_t flags[8] = {font.lfItalic,     font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                                   font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::memcpy(bytes + 20, flags, 8);
    const QString face = font.lfFaceName.left(31);
    std::memcpy(bytes + 28, face.utf16(), static_cast<std::size_t>(face.size()) * 2);
    return stored;
}

LOGFONTW unpackFont(const std::uint8_t *bytes)
{
    LOGFONTW font;
    font.lfHeight = getInt(bytes, 0);
    font.lfWidth = getInt(bytes, 4);
    font.lfEscapement = getInt(bytes, 8);
    font.lfOrientation = getInt(bytes, 12);
    font.lfWeight = getInt(bytes, 16);
    font.lfItalic = bytes[20];
    font.lfUnderline = bytes[21];
    font.lfStrikeOut = bytes[22];
    font.lfCharSet = bytes[23];
    font.lfOutPrecision = bytes[24];
    font.lfClipPrecision = bytes[25];
    font.lfQuality = bytes[26];
    font.lfPitchAndFamily = bytes[27];
    char16_t face[33] = {};
    std::memcpy(face, bytes + 28, 64);
    font.lfFaceName = QString::fromUtf16(face);
    return font;
}

// The frame's placement in its stored 44-byte form: length, flags, show command, the minimised
// and maximised positions, the normal rectangle (left, top, right, bottom).
QByteArray packPlacement(const QWidget &frame, int mapWidth)
{
    const QRect normal = frame.normalGeometry().isValid() ? frame.normalGeometry() : frame.geometry();
    int showCommand = 1;
    if (frame.isMinimized())
        showCommand = 2;
    else if (frame.isMaximized())
        showCommand = kShowMaximized;
    return ints({kPlacementSize, 0, showCommand, -1, -1, -1, -1, normal.left(), normal.top(),
                 normal.left() + normal.width() - mapWidth, normal.top() + normal.height()});
}

// Puts the frame at the stored normal rectangle, maximised when the stored show command says so.
// A compositor may ignore the position; the state still applies.
void applyPlacement(QWidget &frame, const std::uint8_t *bytes)
{
    const int left = getInt(bytes, 28);
    const int top = getInt(bytes, 32);
    const int right = getInt(bytes, 36);
    const int bottom = getInt(bytes, 40);
    const bool maximized = getInt(bytes, 8) == kShowMaximized;
    frame.setWindowState(frame.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    if (right > left && bottom > top)
        frame.setGeometry(left, top, right - left, bottom - top);
    if (maximized)
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
}

} // namespace

struct CSheartailAppView::SettingsPending
{
    std::optional<QByteArray> placement;
    QString language;
};

std::span<const shell::Setting<CSheartailAppView, CSheartailAppView::SettingsPending>>
CSheartailAppView::SettingsTable()
{
    using V = CSheartailAppView;
    using Row = shell::Setting<V, SettingsPending>;
    using shell::SettingKind;
    using shell::StoredSetting;
    const auto number = [](const char *section, const char *name, std::int32_t V::*member, std::int32_t value,
                           unsigned flags = shell::kSettingPlain, std::int32_t whenMissing = 0) {
        Row row{section, name, SettingKind::Number};
        row.number = member;
        row.defaultNumber = value;
        row.flags = flags;
        row.whenMissing = whenMissing;
        return row;
    };
    const auto text = [](const char *section, const char *name, QString V::*member, const char *value) {
        Row row{section, name, SettingKind::Text};
        row.text = member;
        row.defaultText = value;
        return row;
    };
    const auto bytes = [](const char *section, const char *name, std::uint32_t size,
                          void (*read)(V &, SettingsPending &, const StoredSetting &),
                          bool (*write)(const V &, StoredSetting &)) {
        Row row{section, name, SettingKind::Bytes};
        row.size = size;
        row.read = read;
        row.write = write;
        return row;
    };
    const auto with = [](Row row, void (*read)(V &, SettingsPending &, const StoredSetting &),
                         bool (*write)(const V &, StoredSetting &)) {
        row.read = read;
        row.write = write;
        return row;
    };
    // The menu's check marks show these: a value other than 1 reads as off, a missing one as whenMissing.
    constexpr unsigned kChecked = shell::kSettingOnlyOneIsOne | shell::kSettingResetWhenMissing;
    static const Row kTable[] = {
        number("View", "ShowMenu", &V::m_ShowMenu, 1),
        number("View", "ShowInputOutputPanel1", &V::m_ShowInputOutputPanel1, 0),
        number("View", "CompareFilesMode", &V::m_CompareFilesMode, 0),
        number("View", "ShowSplash", &V::m_ShowSplash, 1),
        number("View", "ShowInfoItemSystemMenu", &V::m_ShowInfoItemSystemMenu, 1),
        number("View", "ShowLogoOnVideoWindowBackGround", &V::m_ShowLogoOnVideoWindowBackGround, 1),
        text("View", "MainFrameWindowTitle", &V::m_MainFrameWindowTitle, ""),
        number("View", "MapExtentionBarWidth1", &V::m_MapExtentionBarWidth1, 462),
        number("View", "CurSensorsWindowHeight1", &V::m_CurSensorsWindowHeight1, 102),
        number("View", "MapEnabled", &V::m_MapEnabled, 1),
        // Corrected on every reading, stored or not, to a map page that is present.
        with(number("View", "MapTypeIndex", &V::m_MapTypeIndex, 0, shell::kSettingResetWhenMissing, 0),
             [](V &v, SettingsPending &, const StoredSetting &value) {
                 v.m_MapTypeIndex = CorrectMapTypeIndex(value.number, QCoreApplication::applicationDirPath());
             },
             nullptr),
        number("View", "SensorsEnabled", &V::m_SensorsEnabled, 1),
        number("View", "EditPanelVisibleButtonIndex", &V::m_EditPanelVisibleButtonIndex, 1),
        number("View", "DeselectVisibleButtonIndex", &V::m_DeselectVisibleButtonIndex, 0),
        // Written as the timeline's strips show them while the timeline exists (a project or a source
        // without the stream switches them).
        with(number("View", "ShowThumbNails", &V::m_ShowThumbNails, 0, kChecked, 1), nullptr,
             [](const V &v, StoredSetting &value) {
                 const ISliderControl *slider = v.m_slider.Control();
                 value.number = (slider ? slider->GetFrameStripShown() : v.m_ShowThumbNails != 0) ? 1 : 0;
                 return true;
             }),
        with(number("View", "ShowAudioCurve", &V::m_ShowAudioCurve, 0, kChecked, 1), nullptr,
             [](const V &v, StoredSetting &value) {
                 const ISliderControl *slider = v.m_slider.Control();
                 value.number = (slider ? slider->GetWaveformShown() : v.m_ShowAudioCurve != 0) ? 1 : 0;
                 return true;
             }),
        number("View", "ShowTimeSwitchWarnings1", &V::m_ShowTimeSwitchWarnings1, 0, kChecked, 0),
        number("View", "SavedTimeMode", &V::m_timeMode, 1),
        number("View", "MediaLibraryHeight", &V::m_MediaLibraryHeight, 300),
        number("View", "SpeedDimensions", &V::m_SpeedDimensions, 1),
        // Applied to the frame once the store is closed; not written in full screen, where the
        // frame's place is not the user's. The map panel's width is left out of the stored width.
        bytes(
            "View", "MainWindowPlacement", kPlacementSize,
            [](V &, SettingsPending &pending, const StoredSetting &value) { pending.placement = value.bytes; },
            [](const V &v, StoredSetting &value) {
                const QWidget *frame = v.m_fullScreen == 0 && v.GetWidget() ? v.GetWidget()->window() : nullptr;
                if (!frame)
                    return false;
                value.bytes = packPlacement(*frame, v.IsMapPanelVisible() ? v.m_MapExtentionBarWidth1 : 0);
                return true;
            }),
        number("View", "ExtraCamShow", &V::m_ExtraCamShow, 1),
        bytes(
            "View", "ExtraCamSize", 8,
            [](V &v, SettingsPending &, const StoredSetting &value) {
                v.m_ExtraCamSize = QSize(getInt(data(value.bytes), 0), getInt(data(value.bytes), 4));
            },
            [](const V &v, StoredSetting &value) {
                value.bytes = ints({v.m_ExtraCamSize.width(), v.m_ExtraCamSize.height()});
                return true;
            }),
        bytes(
            "View", "ExtraCamPos", 8,
            [](V &v, SettingsPending &, const StoredSetting &value) {
                v.m_ExtraCamPos = QPoint(getInt(data(value.bytes), 0), getInt(data(value.bytes), 4));
            },
            [](const V &v, StoredSetting &value) {
                value.bytes = ints({v.m_ExtraCamPos.x(), v.m_ExtraCamPos.y()});
                return true;
            }),
        number("View", "ShowTutorial1", &V::m_ShowTutorial1, 0),
        number("View", "ShowMediaLibrary", &V::m_ShowMediaLibrary, 1),
        bytes(
            "View", "clrSettings", 12,
            [](V &v, SettingsPending &, const StoredSetting &value) {
                static_assert(sizeof(v.m_clrSettings) == 12);
                std::memcpy(v.m_clrSettings.data(), value.bytes.constData(), 12);
            },
            [](const V &v, StoredSetting &value) {
                value.bytes = QByteArray(reinterpret_cast<const char *>(v.m_clrSettings.data()), 12);
                return true;
            }),
        number("View", "DisplayExtendedPlaylist1", &V::m_DisplayExtendedPlaylist1, 1),
        number("View", "CollapseCutOutIntervals", &V::m_CollapseCutOutIntervals, 1),
        // The interface language's file name: switched to once the store is closed; written while
        // a language file is in use.
        with(Row{"View", "LNG", SettingKind::Text},
             [](V &, SettingsPending &pending, const StoredSetting &value) { pending.language = value.text; },
             [](const V &v, StoredSetting &value) {
                 const QString language = v.m_app.GetLanguageFilePath();
                 value.text = QFileInfo(language).fileName();
                 return !language.isEmpty();
             }),

        number("Controls", "CloseAppAfterTrim", &V::m_CloseAppAfterTrim, 0),
        number("Controls", "AskTrimmDestFileName", &V::m_AskTrimmDestFileName, 1),
        number("Controls", "NavigateToInterlacedFields", &V::m_NavigateToInterlacedFields, 1),
        number("Controls", "DisableVideoFrameAlignment", &V::m_DisableVideoFrameAlignment, 0),
        number("Controls", "PaddingOnMpegTS", &V::m_PaddingOnMpegTS, 0),
        number("Controls", "KeepMPEGTSInfo", &V::m_KeepMPEGTSInfo, 0),
        number("Controls", "KeepMPEGClosedCaptions", &V::m_KeepMPEGClosedCaptions, 0),
        number("Controls", "SingleThreadModeMPEG2Encoder", &V::m_SingleThreadModeMPEG2Encoder, 0),
        number("Controls", "HintRTPOption1", &V::m_HintRTPOption1, 0),
        number("Controls", "IndexMPA", &V::m_IndexMPA, 1),
        number("Controls", "IndexMPEG", &V::m_IndexMPEG, 1),
        number("Controls", "ApplyProjectSettingsOnOpenedFiles", &V::m_ApplyProjectSettingsOnOpenedFiles, 0),
        number("Controls", "ShowWarnOnApplyProjectSettingsOnOpenedFiles",
               &V::m_ShowWarnOnApplyProjectSettingsOnOpenedFiles, 1),
        number("Controls", "DontSaveRecentFileList", &V::m_DontSaveRecentFileList, 0),
        number("Controls", "DontAddMarkerOnMarker", &V::m_DontAddMarkerOnMarker, 0),
        number("Controls", "ShowMessageAfterSavingScreenshot", &V::m_ShowMessageAfterSavingScreenshot, 1),
        number("Controls", "AutoBackupProjects1", &V::m_AutoBackupProjects1, 1),
        // Switching it on lasts beyond the run only when the user asked for it; switching it off always.
        with(number("Controls", "IgnoreTrimErrors", &V::m_IgnoreTrimErrors, 0, kChecked, 0), nullptr,
             [](const V &v, StoredSetting &value) {
                 value.number = v.m_IgnoreTrimErrors;
                 return v.m_persistIgnoreTrimmingErrors || v.m_IgnoreTrimErrors == 0;
             }),
        number("Controls", "UseKeyFramesOnSlider", &V::m_UseKeyFramesOnSlider, 0, kChecked, 0),
        number("Controls", "UseKeyFramesOnMarkers", &V::m_UseKeyFramesOnMarkers, 0, kChecked, 0),
        number("Controls", "VolumeMute", &V::m_volume, 0),
        number("Controls", "ShowKFrameDlg", &V::m_ShowKFrameDlg, 0),
        number("Controls", "SwitchMarkersType", &V::m_SwitchMarkersType, 0),
        number("Controls", "SyncMedialibraryAndTimeline", &V::m_SyncMedialibraryAndTimeline, 1),
        number("Controls", "ConfirmDeleteFileFromTimeline", &V::m_ConfirmDeleteFileFromTimeline, 1),

        // Any stored value but 0 switches the override on.
        with(number("Subtitles", "OverrideSubsPlacement", nullptr, 0, shell::kSettingNonZeroIsOne),
             [](V &v, SettingsPending &, const StoredSetting &value) {
                 v.m_OverrideSubsPlacement = static_cast<std::uint8_t>(value.number);
             },
             [](const V &v, StoredSetting &value) {
                 value.number = v.m_OverrideSubsPlacement;
                 return true;
             }),
        number("Subtitles", "SubsX", &V::m_SubsX, 50),
        number("Subtitles", "SubsY", &V::m_SubsY, 90),
        with(number("Subtitles", "OverrideSubsFont", nullptr, 0, shell::kSettingNonZeroIsOne),
             [](V &v, SettingsPending &, const StoredSetting &value) {
                 v.m_OverrideSubsFont = static_cast<std::uint8_t>(value.number);
             },
             [](const V &v, StoredSetting &value) {
                 value.number = v.m_OverrideSubsFont;
                 return true;
             }),
        number("Subtitles", "SubsColor", &V::m_SubsColor, 0xFFFFFF),
        bytes(
            "Subtitles", "SubsFont", kFontSize,
            [](V &v, SettingsPending &, const StoredSetting &value) { v.m_SubsFont = unpackFont(data(value.bytes)); },
            [](const V &v, StoredSetting &value) {
                value.bytes = packFont(v.m_SubsFont);
                return true;
            }),

        number("Gif", "GifDelay", &V::m_GifDelay, 100),
        number("Gif", "GifFps", &V::m_GifFps, 10),
        number("Gif", "GifMaxFrames", &V::m_GifMaxFrames, 200),
        number("Gif", "GifExportMode", &V::m_GifExportMode, 2),

        // A missing value puts these back to the renderer, the repair and the demuxer of a recent
        // system (the platform counts as one); playing the cut-out intervals starts off on every start.
        number("PlayBack", "VideoRenderer", &V::m_VideoRenderer, 0, shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "RestoreFramesWithErrorAVC", &V::m_RestoreFramesWithErrorAVC, 0,
               shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "PlayIntervalsMarkedAsCutOut", &V::m_PlayIntervalsMarkedAsCutOut, 0,
               shell::kSettingNotRead | shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "AviDemuxer", &V::m_AviDemuxer, 0, shell::kSettingResetWhenMissing, 1),

        number("SmartTrimming", "DefaultTrimmAccuracyMode", &V::m_DefaultTrimmAccuracyMode, 1),

        // The logger's state, for the components; the program starts with logging as the command line says.
        with(Row{"Tools", "Log", SettingKind::Number, nullptr, nullptr, 0, "", shell::kSettingNotRead}, nullptr,
             [](const V &, StoredSetting &value) {
                 value.number = g_Logger.m_logging != 0 ? 1 : 0;
                 return true;
             }),
        // The join bar's state is written while it exists; it comes with the join manager, so it is
        // written as closed.
        with(number("Tools", "JoinerBarState", &V::m_JoinerBarState, 0, shell::kSettingResetWhenMissing, 0),
             nullptr,
             [](const V &, StoredSetting &value) {
                 value.number = 0;
                 return true;
             }),
        number("Tools", "BatchAutoFileNaming", &V::m_BatchAutoFileNaming, 0, kChecked, 0),
        text("Tools", "ScreenshotFilePath", &V::m_ScreenshotFilePath, "user_pictures_dir"),
        text("Tools", "ScreenshotsFileNameMask", &V::m_ScreenshotsFileNameMask, "[time]"),
    };
    return kTable;
}

void CSheartailAppView::ResetOptions()
{
    SettingsPending unused;
    shell::resetSettings(SettingsTable(), *this, unused);
}

std::int32_t CSheartailAppView::GetOption(const QString &name) const
{
    return shell::findSetting(SettingsTable(), *this, name, -1);
}

void CSheartailAppView::LoadSettings()
{
    LoadSettings(globalSettingsStore(), false);
}

void CSheartailAppView::SaveSettings()
{
    SaveSettings(globalSettingsStore());
}

void CSheartailAppView::LoadSettings(CSettingsStore &store, bool keepPlacement)
{
    g_Logger << u"\r\nCSheartailAppView::LoadSettings()-IN\r\n{\r\n";
    store.SetCloseAfterAccess(0);
    SettingsPending pending;
    shell::loadSettings(store, SettingsTable(), *this, pending);
    m_currentAccuracyMode = m_DefaultTrimmAccuracyMode;
    store.SetCloseAfterAccess(1);

    // Apply.
    m_app.ShowMenuIcons(m_ShowMenu != 0);
    if (pending.placement && !keepPlacement) {
        if (QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr)
            applyPlacement(*frame, data(*pending.placement));
    }
    if (platform::ui::Menu *menu = frameMenu()) {
        const auto check = [menu](UINT id, bool on) {
            menu->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        };
        check(shell::kCmdEnableLogs, g_Logger.m_logging != 0);
        check(shell::kCmdIgnoreTrimmingErrors, m_IgnoreTrimErrors != 0);
        check(shell::kCmdSliderKFramePositioning, m_UseKeyFramesOnSlider != 0);
        check(shell::kCmdMarkersKFramePositioning, m_UseKeyFramesOnMarkers != 0);
        check(shell::kCmdShowTimeFormatWarning, m_ShowTimeSwitchWarnings1 != 0);
        check(shell::kCmdFramesThumbnails, m_ShowThumbNails != 0);
        check(shell::kCmdAudioWaveform, m_ShowAudioCurve != 0);
        check(shell::kCmdAutomaticallySetOutputFileName, m_BatchAutoFileNaming != 0);
    }
    if (ISliderControl *slider = m_slider.Control()) {
        slider->SetFrameStripShown(m_ShowThumbNails != 0);
        slider->SetWaveformShown(m_ShowAudioCurve != 0);
    }
    g_Logger << u"\tLoadSettings: BarState=" << m_JoinerBarState << u"\r\n";
    if (m_JoinerBarState != 0)
        OnJoinerBarCmd();

    const QString current = m_app.GetLanguageFilePath();
    if (!pending.language.isEmpty() && !current.isEmpty() && QFileInfo(current).fileName() != pending.language) {
        const QString next = QFileInfo(current).dir().filePath(pending.language);
        if (QFileInfo::exists(next))
            m_app.ChangeLanguage(next);
    }

    ApplyAviDemuxerSetting();
    g_Logger << u"\tLoadSettings: Success\r\n";
    g_Logger << u"}\r\nCSheartailAppView::LoadSettings()-OUT\r\n\r\n";
}

int CSheartailAppView::SaveSettings(CSettingsStore &store)
{
    store.SetCloseAfterAccess(0);
    shell::saveSettings(store, SettingsTable(), *this);
    store.SetCloseAfterAccess(1);
    m_persistIgnoreTrimmingErrors = false;
    return 0;
}

std::int32_t CSheartailAppView::CorrectMapTypeIndex(std::int32_t stored, const QString &programFolder)
{
    const QDir folder(programFolder);
    const bool google = QFileInfo::exists(folder.filePath(QStringLiteral("googlemap.html")));
    const bool yandex = QFileInfo::exists(folder.filePath(QStringLiteral("yandexmap.html")));
    if (stored == 444)
        return google ? 444 : yandex ? 445 : 0;
    if (stored == 445)
        return yandex ? 445 : google ? 444 : 0;
    return google ? 444 : yandex ? 445 : 0;
}

// ---- the preference pages' values ----

ControlPreferences CSheartailAppView::GetControlPreferences() const
{
    ControlPreferences page;
    page.CloseAppAfterTrim = m_CloseAppAfterTrim;
    page.AskTrimmDestFileName = m_AskTrimmDestFileName;
    page.NavigateToInterlacedFields = m_NavigateToInterlacedFields;
    page.DisableVideoFrameAlignment = m_DisableVideoFrameAlignment;
    page.PaddingOnMpegTS = m_PaddingOnMpegTS;
    page.KeepMPEGTSInfo = m_KeepMPEGTSInfo;
    page.KeepMPEGClosedCaptions = m_KeepMPEGClosedCaptions;
    page.SingleThreadModeMPEG2Encoder = m_SingleThreadModeMPEG2Encoder;
    page.IndexMPA = m_IndexMPA;
    page.IndexMPEG = m_IndexMPEG;
    page.ApplyProjectSettingsOnOpenedFiles = m_ApplyProjectSettingsOnOpenedFiles;
    page.ShowWarnOnApplyProjectSettingsOnOpenedFiles = m_ShowWarnOnApplyProjectSettingsOnOpenedFiles;
    page.DontSaveRecentFileList = m_DontSaveRecentFileList;
    page.DontAddMarkerOnMarker = m_DontAddMarkerOnMarker;
    page.ShowMessageAfterSavingScreenshot = m_ShowMessageAfterSavingScreenshot;
    page.AutoBackupProjects1 = m_AutoBackupProjects1;
    page.SyncMedialibraryAndTimeline = m_SyncMedialibraryAndTimeline;
    page.ConfirmDeleteFileFromTimeline = m_ConfirmDeleteFileFromTimeline;
    return page;
}

GifExportPreferences CSheartailAppView::GetGifExportPreferences() const
{
    return {m_GifDelay, m_GifFps, m_GifMaxFrames, m_GifExportMode};
}

PlaybackPreferences CSheartailAppView::GetPlaybackPreferences() const
{
    return {m_VideoRenderer, m_RestoreFramesWithErrorAVC, m_PlayIntervalsMarkedAsCutOut, m_AviDemuxer};
}

SmartTrimmingPreferences CSheartailAppView::GetSmartTrimmingPreferences() const
{
    return {m_DefaultTrimmAccuracyMode};
}

ViewPreferences CSheartailAppView::GetViewPreferences() const
{
    ViewPreferences page;
    page.colours = m_clrSettings;
    page.ShowInputOutputPanel1 = m_ShowInputOutputPanel1;
    page.ShowSplash = m_ShowSplash;
    page.ShowInfoItemSystemMenu = m_ShowInfoItemSystemMenu;
    page.ShowLogoOnVideoWindowBackGround = m_ShowLogoOnVideoWindowBackGround;
    page.MapEnabled = m_MapEnabled;
    page.SensorsEnabled = m_SensorsEnabled;
    page.ExtraCamShow = m_ExtraCamShow;
    page.DisplayExtendedPlaylist1 = m_DisplayExtendedPlaylist1;
    page.CollapseCutOutIntervals = m_CollapseCutOutIntervals;
    page.ShowTutorial1 = m_ShowTutorial1;
    page.ShowMediaLibrary = m_ShowMediaLibrary;
    return page;
}

SubtitlesPreferences CSheartailAppView::GetSubtitlesPreferences() const
{
    SubtitlesPreferences page;
    page.OverrideSubsPlacement = m_OverrideSubsPlacement;
    page.SubsX = m_SubsX;
    page.SubsY = m_SubsY;
    page.OverrideSubsFont = m_OverrideSubsFont;
    page.SubsFont = m_SubsFont;
    page.SubsColor = m_SubsColor;
    return page;
}

// ---- the preference pages' hand-backs ----

void CSheartailAppView::SetControlPreferences(const ControlPreferences &page)
{
    const std::int32_t oldBackup = m_AutoBackupProjects1, oldInterlaced = m_NavigateToInterlacedFields,
                       oldAlignment = m_DisableVideoFrameAlignment, oldSync = m_SyncMedialibraryAndTimeline;
    m_CloseAppAfterTrim = page.CloseAppAfterTrim;
    m_AskTrimmDestFileName = page.AskTrimmDestFileName;
    m_PaddingOnMpegTS = page.PaddingOnMpegTS;
    m_KeepMPEGTSInfo = page.KeepMPEGTSInfo;
    m_KeepMPEGClosedCaptions = page.KeepMPEGClosedCaptions;
    m_SingleThreadModeMPEG2Encoder = page.SingleThreadModeMPEG2Encoder;
    m_HintRTPOption1 = 0;
    m_IndexMPA = page.IndexMPA;
    m_IndexMPEG = page.IndexMPEG;
    m_ApplyProjectSettingsOnOpenedFiles = page.ApplyProjectSettingsOnOpenedFiles;
    m_ShowWarnOnApplyProjectSettingsOnOpenedFiles = page.ShowWarnOnApplyProjectSettingsOnOpenedFiles;
    m_DontSaveRecentFileList = page.DontSaveRecentFileList;
    m_DontAddMarkerOnMarker = page.DontAddMarkerOnMarker;
    m_ShowMessageAfterSavingScreenshot = page.ShowMessageAfterSavingScreenshot;
    m_ShowKFrameDlg = 0;
    m_AutoBackupProjects1 = page.AutoBackupProjects1;
    if (m_AutoBackupProjects1 != oldBackup) {
        if (m_AutoBackupProjects1 != 0)
            SetTimer(5, 10000);
        else
            KillTimer(5);
    }
    m_NavigateToInterlacedFields = page.NavigateToInterlacedFields;
    if (m_NavigateToInterlacedFields != oldInterlaced && !m_sourcePath.isEmpty() &&
        m_sourcePath.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive))
        RebuildEditingGraph();
    m_DisableVideoFrameAlignment = page.DisableVideoFrameAlignment;
    if (m_DisableVideoFrameAlignment != oldAlignment)
        ApplyTimeDisplaySetting();
    m_SyncMedialibraryAndTimeline = page.SyncMedialibraryAndTimeline;
    if (oldSync == 0 && m_SyncMedialibraryAndTimeline == 1)
        DropAllMediaLibraryItemsToTimeline();
    m_ConfirmDeleteFileFromTimeline = page.ConfirmDeleteFileFromTimeline;
    SaveSettings();
}

void CSheartailAppView::SetGifExportPreferences(const GifExportPreferences &page)
{
    m_GifDelay = page.GifDelay;
    m_GifFps = page.GifFps;
    m_GifMaxFrames = page.GifMaxFrames;
    m_GifExportMode = page.GifExportMode;
    SaveSettings();
}

void CSheartailAppView::SetPlaybackPreferences(const PlaybackPreferences &page)
{
    const bool rebuild = page.VideoRenderer != m_VideoRenderer || page.RestoreFramesWithErrorAVC != m_RestoreFramesWithErrorAVC;
    const bool demuxer = page.AviDemuxer != m_AviDemuxer;
    m_VideoRenderer = page.VideoRenderer;
    m_RestoreFramesWithErrorAVC = page.RestoreFramesWithErrorAVC;
    m_PlayIntervalsMarkedAsCutOut = page.PlayIntervalsMarkedAsCutOut;
    m_AviDemuxer = page.AviDemuxer;
    if (rebuild && !m_sourcePath.isEmpty())
        RebuildEditingGraph();
    if (demuxer)
        ApplyAviDemuxerSetting();
    SaveSettings();
}

void CSheartailAppView::SetSmartTrimmingPreferences(const SmartTrimmingPreferences &page)
{
    const bool changed = page.DefaultTrimmAccuracyMode != m_DefaultTrimmAccuracyMode;
    m_DefaultTrimmAccuracyMode = page.DefaultTrimmAccuracyMode;
    if (changed)
        ApplyAccuracyMode();
    SaveSettings();
}

void CSheartailAppView::SetViewPreferences(const ViewPreferences &page)
{
    m_clrSettings = page.colours;
    m_ShowInputOutputPanel1 = page.ShowInputOutputPanel1;
    m_ShowSplash = page.ShowSplash;
    m_ShowInfoItemSystemMenu = page.ShowInfoItemSystemMenu;
    m_ShowLogoOnVideoWindowBackGround = page.ShowLogoOnVideoWindowBackGround;
    m_MapEnabled = page.MapEnabled;
    m_SensorsEnabled = page.SensorsEnabled;
    m_ExtraCamShow = page.ExtraCamShow;
    m_DisplayExtendedPlaylist1 = page.DisplayExtendedPlaylist1;
    m_CollapseCutOutIntervals = page.CollapseCutOutIntervals;
    m_ShowTutorial1 = page.ShowTutorial1;
    m_ShowMediaLibrary = page.ShowMediaLibrary;
    const bool compareChanged = m_CompareFilesMode != 0;
    m_CompareFilesMode = 0;
    // The editing player and the second camera's window come with the editing parts.
    RecalcLayout();
    UpdateMediaLibraryPanel();
    if (compareChanged)
        ApplyCompareMode();
    // Saved first: the rebuilt menu reads the Info item's flag from the store.
    SaveSettings();
    m_app.RebuildMainMenu();
    Invalidate();
}
