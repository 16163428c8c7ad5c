/*
 * Moves the view's options between memory and the settings store, driven by one table whose rows
 * name a section, a value, an option and, where needed, their own read and write functions.
 * Loading fills the options and a SettingsContext, and only after the store is released are the
 * frame, menus, timeline and language changed. Saving goes through the same rows, some of which
 * take the live state of a window instead of the option. The preference pages hand back one
 * section each; their setters compare old and new values, apply what differs and save everything.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/ViewSettingsTable.h"

#include "core/CSettingsStore.h"
#include "core/Globals.h"

#include "platform/ui/Menu.h"
#include "tasks/CJoinerBarDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstring>

// The view's options in the settings store: reading them at start and on import, writing them after
// every change and on export. One table lists them.

namespace {

// Both sizes follow from the layouts below: 44 is eleven 32-bit values, and 92 is 5 * 4 + 8 + 32 *
// 2. Changing either breaks the reading of values already stored.
constexpr std::uint32_t kPlacementSize = 44;
constexpr std::uint32_t kFontSize = 92;
// Written by packPlacement and tested by applyPlacement, so both must keep using the same number.
constexpr int kShowMaximized = 3;

// memcpy works at any offset, aligned or not, and keeps the machine's byte order. The caller must
// make sure that four bytes are there.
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

// The pointer is good only while the byte array lives and is not changed.
const std::uint8_t *data(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

// Packs the values back to back: {640, 480} becomes eight bytes, with 640 at offset 0 and 480 at
// offset 4.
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
    // The zero fill matters: the face name rarely takes all its units, and the rest must read as
    // terminators.
    QByteArray stored(kFontSize, '\0');
    auto *bytes = reinterpret_cast<std::uint8_t *>(stored.data());
    putInt(bytes, 0, font.lfHeight);
    putInt(bytes, 4, font.lfWidth);
    putInt(bytes, 8, font.lfEscapement);
    putInt(bytes, 12, font.lfOrientation);
    putInt(bytes, 16, font.lfWeight);
    // The order must match the indexes 20 to 27 in unpackFont.
    const std::uint8_t flags[8] = {font.lfItalic,     font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                                   font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::memcpy(bytes + 20, flags, 8);
    // At most 31 of the 32 units are used, so one zero is left at the end. "Arial" fills bytes 28
    // to 37 and leaves 38 to 91 zero.
    const QString face = font.lfFaceName.left(31);
    std::memcpy(bytes + 28, face.utf16(), static_cast<std::size_t>(face.size()) * 2);
    return stored;
}

// Reads bytes 0 to 91 without checking a length, so the caller must pass at least kFontSize bytes.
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
    // One unit more than is copied, so the text ends in a zero even when the stored name fills all
    // 32 units and has no terminator.
    char16_t face[33] = {};
    std::memcpy(face, bytes + 28, 64);
    font.lfFaceName = QString::fromUtf16(face);
    return font;
}

// The frame's placement in its stored 44-byte form: length, flags, show command, the minimised
// and maximised positions, the normal rectangle (left, top, right, bottom).
QByteArray packPlacement(const QWidget &frame, int mapWidth)
{
    // For a maximised frame this is the rectangle it returns to, not the one it covers now. The
    // current geometry stands in when Qt has no valid normal one.
    const QRect normal = frame.normalGeometry().isValid() ? frame.normalGeometry() : frame.geometry();
    int showCommand = 1;
    // Tested before the maximised state, so a frame that is both is stored as 2 and comes back in
    // its normal size.
    if (frame.isMinimized())
        showCommand = 2;
    else if (frame.isMaximized())
        showCommand = kShowMaximized;
    // Right and bottom are left plus width and top plus height, so subtracting gives the size
    // back. A frame at left 100, 1400 wide, with a 462 wide map panel, is stored with right 1038
    // and comes back 938 wide.
    return ints({kPlacementSize, 0, showCommand, -1, -1, -1, -1, normal.left(), normal.top(),
                 normal.left() + normal.width() - mapWidth, normal.top() + normal.height()});
}

// Puts the frame at the stored normal rectangle, maximised when the stored show command says so.
// A compositor may ignore the position; the state still applies.
void applyPlacement(QWidget &frame, const std::uint8_t *bytes)
{
    // Skips the first seven values, 28 bytes, to reach the normal rectangle; the show command sits
    // at offset 8.
    const int left = getInt(bytes, 28);
    const int top = getInt(bytes, 32);
    const int right = getInt(bytes, 36);
    const int bottom = getInt(bytes, 40);
    const bool maximized = getInt(bytes, 8) == kShowMaximized;
    // The maximised state is taken off before the geometry is set and put on after it, so the
    // stored rectangle becomes the one the frame returns to.
    frame.setWindowState(frame.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // An empty or inverted rectangle, such as all zeros, leaves the frame where it is; the
    // maximised state is still applied.
    if (right > left && bottom > top)
        frame.setGeometry(left, top, right - left, bottom - top);
    if (maximized)
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
}

} // namespace

// What the table's rows read beyond the options: the view, and what a load applies once the store
// is closed.
struct CSheartailAppView::SettingsContext
{
    explicit SettingsContext(const CSheartailAppView &owner) : view(owner) {}

    // Const, so a row can read the live state of the view but cannot change it in the middle of a
    // load or save.
    const CSheartailAppView &view;
    // Has no value until the placement row is read, which lets LoadSettings leave the frame alone
    // when nothing came from the store.
    std::optional<QByteArray> placement;
    QString language;
};

// The rows are built at the first call and live until the program ends, so the returned span stays
// valid. Their functions are plain function pointers and cannot capture anything: whatever they
// need must come through the options or the context.
std::span<const shell::Setting<shell::ViewOptions, CSheartailAppView::SettingsContext>>
CSheartailAppView::SettingsTable()
{
    using O = shell::ViewOptions;
    using C = SettingsContext;
    using Row = shell::Setting<O, C>;
    using shell::SettingKind;
    using shell::StoredSetting;
    // value is the default for a reset, while whenMissing counts only with
    // kSettingResetWhenMissing. The two can differ: ShowThumbNails is 0 after a reset but 1 when a
    // load finds nothing stored.
    const auto number = [](const char *section, const char *name, std::int32_t O::*member, std::int32_t value,
                           unsigned flags = shell::kSettingPlain, std::int32_t whenMissing = 0) {
        Row row{section, name, SettingKind::Number};
        row.number = member;
        row.defaultNumber = value;
        row.flags = flags;
        row.whenMissing = whenMissing;
        return row;
    };
    // A one-byte option, stored as a number of which any value but 0 reads as 1; 0 at construction.
    const auto flag = [](const char *section, const char *name, std::uint8_t O::*member) {
        Row row{section, name, SettingKind::Number};
        row.byte = member;
        row.flags = shell::kSettingNonZeroIsOne;
        return row;
    };
    const auto text = [](const char *section, const char *name, QString O::*member, const char *value) {
        Row row{section, name, SettingKind::Text};
        row.text = member;
        row.defaultText = value;
        return row;
    };
    const auto bytes = [](const char *section, const char *name, std::uint32_t size,
                          void (*read)(O &, C &, const StoredSetting &),
                          bool (*write)(const O &, const C &, StoredSetting &)) {
        Row row{section, name, SettingKind::Bytes};
        row.size = size;
        row.read = read;
        row.write = write;
        return row;
    };
    // Takes a finished row and sets both functions, so nullptr leaves that direction to the option
    // the row already names.
    const auto with = [](Row row, void (*read)(O &, C &, const StoredSetting &),
                         bool (*write)(const O &, const C &, StoredSetting &)) {
        row.read = read;
        row.write = write;
        return row;
    };
    // The menu's check marks show these: a value other than 1 reads as off, a missing one as whenMissing.
    constexpr unsigned kChecked = shell::kSettingOnlyOneIsOne | shell::kSettingResetWhenMissing;
    static const Row kTable[] = {
        number("View", "ShowMenu", &O::m_ShowMenu, 1),
        number("View", "ShowInputOutputPanel1", &O::m_ShowInputOutputPanel1, 0),
        number("View", "CompareFilesMode", &O::m_CompareFilesMode, 0),
        number("View", "ShowSplash", &O::m_ShowSplash, 1),
        number("View", "ShowInfoItemSystemMenu", &O::m_ShowInfoItemSystemMenu, 1),
        number("View", "ShowLogoOnVideoWindowBackGround", &O::m_ShowLogoOnVideoWindowBackGround, 1),
        text("View", "MainFrameWindowTitle", &O::m_MainFrameWindowTitle, ""),
        number("View", "MapExtentionBarWidth1", &O::m_MapExtentionBarWidth1, 462),
        number("View", "CurSensorsWindowHeight1", &O::m_CurSensorsWindowHeight1, 102),
        number("View", "MapEnabled", &O::m_MapEnabled, 1),
        // Corrected on every reading, stored or not, to a map page that is present.
        with(
            number("View", "MapTypeIndex", &O::m_MapTypeIndex, 0, shell::kSettingResetWhenMissing, 0),
            [](O &o, C &, const StoredSetting &value) {
                o.m_MapTypeIndex = CorrectMapTypeIndex(value.number, QCoreApplication::applicationDirPath());
            },
            nullptr),
        number("View", "SensorsEnabled", &O::m_SensorsEnabled, 1),
        number("View", "EditPanelVisibleButtonIndex", &O::m_EditPanelVisibleButtonIndex, 1),
        number("View", "DeselectVisibleButtonIndex", &O::m_DeselectVisibleButtonIndex, 0),
        // Written as the timeline's strips show them while the timeline exists (a project or a source
        // without the stream switches them).
        with(number("View", "ShowThumbNails", &O::m_ShowThumbNails, 0, kChecked, 1), nullptr,
             [](const O &o, const C &c, StoredSetting &value) {
                 // Reads the timeline without touching the option, so what is stored can differ
                 // from m_options until the next load.
                 const ISliderControl *slider = c.view.m_slider.Control();
                 value.number = (slider ? slider->GetFrameStripShown() : o.m_ShowThumbNails != 0) ? 1 : 0;
                 return true;
             }),
        with(number("View", "ShowAudioCurve", &O::m_ShowAudioCurve, 0, kChecked, 1), nullptr,
             [](const O &o, const C &c, StoredSetting &value) {
                 const ISliderControl *slider = c.view.m_slider.Control();
                 value.number = (slider ? slider->GetWaveformShown() : o.m_ShowAudioCurve != 0) ? 1 : 0;
                 return true;
             }),
        number("View", "ShowTimeSwitchWarnings1", &O::m_ShowTimeSwitchWarnings1, 0, kChecked, 0),
        number("View", "SavedTimeMode", &O::m_timeMode, 1),
        number("View", "MediaLibraryHeight", &O::m_MediaLibraryHeight, 300),
        number("View", "SpeedDimensions", &O::m_SpeedDimensions, 1),
        // Applied to the frame once the store is closed; not written in full screen, where the
        // frame's place is not the user's. The map panel's width is left out of the stored width.
        bytes(
            "View", "MainWindowPlacement", kPlacementSize,
            [](O &, C &c, const StoredSetting &value) { c.placement = value.bytes; },
            [](const O &o, const C &c, StoredSetting &value) {
                const QWidget *frame = c.view.layoutState()->fullScreen == 0 && c.view.GetWidget()
                                           ? c.view.GetWidget()->window()
                                           : nullptr;
                // False makes the save pass over this row; the other writers use it in the same
                // way.
                if (!frame)
                    return false;
                value.bytes = packPlacement(*frame, c.view.IsMapPanelVisible() ? o.m_MapExtentionBarWidth1 : 0);
                return true;
            }),
        number("View", "ExtraCamShow", &O::m_ExtraCamShow, 1),
        bytes(
            "View", "ExtraCamSize", 8,
            [](O &o, C &, const StoredSetting &value) {
                o.m_ExtraCamSize = QSize(getInt(data(value.bytes), 0), getInt(data(value.bytes), 4));
            },
            [](const O &o, const C &, StoredSetting &value) {
                value.bytes = ints({o.m_ExtraCamSize.width(), o.m_ExtraCamSize.height()});
                return true;
            }),
        bytes(
            "View", "ExtraCamPos", 8,
            [](O &o, C &, const StoredSetting &value) {
                o.m_ExtraCamPos = QPoint(getInt(data(value.bytes), 0), getInt(data(value.bytes), 4));
            },
            [](const O &o, const C &, StoredSetting &value) {
                value.bytes = ints({o.m_ExtraCamPos.x(), o.m_ExtraCamPos.y()});
                return true;
            }),
        // The join bar's place while it exists; its command reads it.
        with(Row{.section = "View", .name = "JoinerBarWndPos", .kind = SettingKind::Bytes, .flags = shell::kSettingNotRead,
                 .size = 8},
             nullptr,
             [](const O &, const C &c, StoredSetting &value) {
                 const QWidget *bar = c.view.GetJoinBar();
                 // The flag keeps this row out of a load, and without a bar there is no position
                 // to write.
                 if (!bar)
                     return false;
                 value.bytes = ints({bar->x(), bar->y()});
                 return true;
             }),
        number("View", "ShowTutorial1", &O::m_ShowTutorial1, 0),
        number("View", "ShowMediaLibrary", &O::m_ShowMediaLibrary, 1),
        bytes(
            "View", "clrSettings", 12,
            [](O &o, C &, const StoredSetting &value) {
                // The colours are stored as their raw bytes, so the copy is right only while the
                // option is exactly 12 bytes; the assertion stops the build when that changes.
                static_assert(sizeof(o.m_clrSettings) == 12);
                std::memcpy(o.m_clrSettings.data(), value.bytes.constData(), 12);
            },
            [](const O &o, const C &, StoredSetting &value) {
                value.bytes = QByteArray(reinterpret_cast<const char *>(o.m_clrSettings.data()), 12);
                return true;
            }),
        number("View", "DisplayExtendedPlaylist1", &O::m_DisplayExtendedPlaylist1, 1),
        number("View", "CollapseCutOutIntervals", &O::m_CollapseCutOutIntervals, 1),
        // The interface language's file name: switched to once the store is closed; written while
        // a language file is in use.
        with(
            Row{"View", "LNG", SettingKind::Text},
            [](O &, C &c, const StoredSetting &value) { c.language = value.text; },
            [](const O &, const C &c, StoredSetting &value) {
                // Only the file name is stored, without its folder. LoadSettings looks for it next
                // to the language file then in use, so the setting survives a move of the program.
                const QString language = c.view.m_app.GetLanguageFilePath();
                value.text = QFileInfo(language).fileName();
                return !language.isEmpty();
            }),

        number("Controls", "CloseAppAfterTrim", &O::m_CloseAppAfterTrim, 0),
        number("Controls", "AskTrimmDestFileName", &O::m_AskTrimmDestFileName, 1),
        number("Controls", "NavigateToInterlacedFields", &O::m_NavigateToInterlacedFields, 1),
        number("Controls", "DisableVideoFrameAlignment", &O::m_DisableVideoFrameAlignment, 0),
        number("Controls", "PaddingOnMpegTS", &O::m_PaddingOnMpegTS, 0),
        number("Controls", "KeepMPEGTSInfo", &O::m_KeepMPEGTSInfo, 0),
        number("Controls", "KeepMPEGClosedCaptions", &O::m_KeepMPEGClosedCaptions, 0),
        number("Controls", "SingleThreadModeMPEG2Encoder", &O::m_SingleThreadModeMPEG2Encoder, 0),
        number("Controls", "HintRTPOption1", &O::m_HintRTPOption1, 0),
        number("Controls", "IndexMPA", &O::m_IndexMPA, 1),
        number("Controls", "IndexMPEG", &O::m_IndexMPEG, 1),
        number("Controls", "ApplyProjectSettingsOnOpenedFiles", &O::m_ApplyProjectSettingsOnOpenedFiles, 0),
        number("Controls", "ShowWarnOnApplyProjectSettingsOnOpenedFiles",
               &O::m_ShowWarnOnApplyProjectSettingsOnOpenedFiles, 1),
        number("Controls", "DontSaveRecentFileList", &O::m_DontSaveRecentFileList, 0),
        number("Controls", "DontAddMarkerOnMarker", &O::m_DontAddMarkerOnMarker, 0),
        number("Controls", "ShowMessageAfterSavingScreenshot", &O::m_ShowMessageAfterSavingScreenshot, 1),
        number("Controls", "AutoBackupProjects1", &O::m_AutoBackupProjects1, 1),
        // Switching it on lasts beyond the run only when the user asked for it; switching it off always.
        with(number("Controls", "IgnoreTrimErrors", &O::m_IgnoreTrimErrors, 0, kChecked, 0), nullptr,
             [](const O &o, const C &c, StoredSetting &value) {
                 // A 0 is written every time. A 1 is written only while
                 // m_persistIgnoreTrimmingErrors is set, and SaveSettings clears that flag, so one
                 // request covers one save.
                 value.number = o.m_IgnoreTrimErrors;
                 return c.view.m_persistIgnoreTrimmingErrors || o.m_IgnoreTrimErrors == 0;
             }),
        number("Controls", "UseKeyFramesOnSlider", &O::m_UseKeyFramesOnSlider, 0, kChecked, 0),
        number("Controls", "UseKeyFramesOnMarkers", &O::m_UseKeyFramesOnMarkers, 0, kChecked, 0),
        number("Controls", "VolumeMute", &O::m_volume, 0),
        number("Controls", "ShowKFrameDlg", &O::m_ShowKFrameDlg, 0),
        number("Controls", "SwitchMarkersType", &O::m_SwitchMarkersType, 0),
        number("Controls", "SyncMedialibraryAndTimeline", &O::m_SyncMedialibraryAndTimeline, 1),
        number("Controls", "ConfirmDeleteFileFromTimeline", &O::m_ConfirmDeleteFileFromTimeline, 1),

        flag("Subtitles", "OverrideSubsPlacement", &O::m_OverrideSubsPlacement),
        number("Subtitles", "SubsX", &O::m_SubsX, 50),
        number("Subtitles", "SubsY", &O::m_SubsY, 90),
        flag("Subtitles", "OverrideSubsFont", &O::m_OverrideSubsFont),
        number("Subtitles", "SubsColor", &O::m_SubsColor, 0xFFFFFF),
        bytes(
            "Subtitles", "SubsFont", kFontSize,
            [](O &o, C &, const StoredSetting &value) { o.m_SubsFont = unpackFont(data(value.bytes)); },
            [](const O &o, const C &, StoredSetting &value) {
                value.bytes = packFont(o.m_SubsFont);
                return true;
            }),

        number("Gif", "GifDelay", &O::m_GifDelay, 100),
        number("Gif", "GifFps", &O::m_GifFps, 10),
        number("Gif", "GifMaxFrames", &O::m_GifMaxFrames, 200),
        number("Gif", "GifExportMode", &O::m_GifExportMode, 2),

        // A missing value puts these back to the renderer, the repair and the demuxer of a recent
        // system (the platform counts as one); playing the cut-out intervals starts off on every start.
        number("PlayBack", "VideoRenderer", &O::m_VideoRenderer, 0, shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "RestoreFramesWithErrorAVC", &O::m_RestoreFramesWithErrorAVC, 0,
               shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "PlayIntervalsMarkedAsCutOut", &O::m_PlayIntervalsMarkedAsCutOut, 0,
               shell::kSettingNotRead | shell::kSettingResetWhenMissing, 0),
        number("PlayBack", "AviDemuxer", &O::m_AviDemuxer, 0, shell::kSettingResetWhenMissing, 1),

        number("SmartTrimming", "DefaultTrimmAccuracyMode", &O::m_DefaultTrimmAccuracyMode, 1),

        // The logger's state, for the components; the program starts with logging as the command line says.
        with(Row{.section = "Tools", .name = "Log", .kind = SettingKind::Number, .flags = shell::kSettingNotRead}, nullptr,
             [](const O &, const C &, StoredSetting &value) {
                 // Taken from the logger itself, not from an option; a load skips this row.
                 value.number = g_Logger.m_logging != 0 ? 1 : 0;
                 return true;
             }),
        // The join bar's state: shown (the Tools menu's check) while the bar exists, else closed.
        with(number("Tools", "JoinerBarState", &O::m_JoinerBarState, 0, shell::kSettingResetWhenMissing, 0), nullptr,
             [](const O &, const C &c, StoredSetting &value) {
                 // Both must hold: a bar that exists but is not shown is stored as 0, and the next
                 // load does not open it.
                 value.number = c.view.HasJoinBar() && c.view.commandContext().joinBarShown ? 1 : 0;
                 return true;
             }),
        number("Tools", "BatchAutoFileNaming", &O::m_BatchAutoFileNaming, 0, kChecked, 0),
        text("Tools", "ScreenshotFilePath", &O::m_ScreenshotFilePath, "user_pictures_dir"),
        text("Tools", "ScreenshotsFileNameMask", &O::m_ScreenshotsFileNameMask, "[time]"),
    };
    return kTable;
}

// Changes only m_options. The context is thrown away, so neither the frame nor the language moves,
// and nothing is written to the store.
void CSheartailAppView::ResetOptions()
{
    SettingsContext context{*this};
    shell::resetSettings(SettingsTable(), m_options, context);
}

void CSheartailAppView::LoadSettings()
{
    LoadSettings(globalSettingsStore(), false);
}

void CSheartailAppView::SaveSettings()
{
    SaveSettings(globalSettingsStore());
}

// Works in two phases: all rows are read while the store is held open, then the results are
// applied. Applying calls into the frame, the timeline and the application, which should find the
// options complete.
void CSheartailAppView::LoadSettings(CSettingsStore &store, bool keepPlacement)
{
    g_Logger << u"\r\nCSheartailAppView::LoadSettings()-IN\r\n{\r\n";
    // Keeps the store open across the rows instead of closing it after each one; the setting is
    // put back to 1 as soon as the last row is read.
    store.SetCloseAfterAccess(0);
    SettingsContext pending{*this};
    shell::loadSettings(store, SettingsTable(), m_options, pending);
    // The mode in use follows the stored default, so a load replaces a mode chosen during the
    // session.
    m_currentAccuracyMode = m_options.m_DefaultTrimmAccuracyMode;
    store.SetCloseAfterAccess(1);

    // Apply.
    m_app.ShowMenuIcons(m_options.m_ShowMenu != 0);
    // keepPlacement lets a caller take over the other settings and leave the frame in its place;
    // the load at start passes false.
    if (pending.placement && !keepPlacement) {
        if (QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr)
            applyPlacement(*frame, data(*pending.placement));
    }
    // The check marks show the options just read.
    refreshCommandStates();
    // The timeline may not exist yet; the options then wait in m_options.
    if (ISliderControl *slider = m_slider.Control()) {
        slider->SetFrameStripShown(m_options.m_ShowThumbNails != 0);
        slider->SetWaveformShown(m_options.m_ShowAudioCurve != 0);
    }
    g_Logger << u"\tLoadSettings: BarState=" << m_options.m_JoinerBarState << u"\r\n";
    if (m_options.m_JoinerBarState != 0)
        OnJoinerBarCmd();

    const QString current = m_app.GetLanguageFilePath();
    // Switches only when a name was stored, a language file is in use and the names differ. With
    // lang/a.lng in use and b.lng stored, the file looked for is lang/b.lng.
    if (!pending.language.isEmpty() && !current.isEmpty() && QFileInfo(current).fileName() != pending.language) {
        const QString next = QFileInfo(current).dir().filePath(pending.language);
        // A stored language whose file is gone is ignored and the current one stays.
        if (QFileInfo::exists(next))
            m_app.ChangeLanguage(next);
    }

    ApplyAviDemuxerSetting();
    g_Logger << u"\tLoadSettings: Success\r\n";
    g_Logger << u"}\r\nCSheartailAppView::LoadSettings()-OUT\r\n\r\n";
}

// Writes every row the table allows, whichever store is passed, and the result is 0 in all cases.
int CSheartailAppView::SaveSettings(CSettingsStore &store)
{
    store.SetCloseAfterAccess(0);
    shell::saveSettings(store, SettingsTable(), m_options, SettingsContext{*this});
    store.SetCloseAfterAccess(1);
    // Cleared after the rows are written, because the IgnoreTrimErrors row reads it during the
    // save.
    m_persistIgnoreTrimmingErrors = false;
    return 0;
}

// Gives the number of a map page whose file is in the program folder, or 0 when neither is. A
// stored 445 with only googlemap.html present becomes 444.
std::int32_t CSheartailAppView::CorrectMapTypeIndex(std::int32_t stored, const QString &programFolder)
{
    const QDir folder(programFolder);
    const bool google = QFileInfo::exists(folder.filePath(QStringLiteral("googlemap.html")));
    const bool yandex = QFileInfo::exists(folder.filePath(QStringLiteral("yandexmap.html")));
    if (stored == 444)
        return google ? 444 : yandex ? 445 : 0;
    if (stored == 445)
        return yandex ? 445 : google ? 444 : 0;
    // Any other number, 0 and a missing value included, takes the first page that is present, in
    // the same order as for 444.
    return google ? 444 : yandex ? 445 : 0;
}

// ---- the preference pages' hand-backs: each section's page record takes the values, then what
// changed is applied and every option saved ----

void CSheartailAppView::SetControlPreferences(const prefs::ControlPreferences &values)
{
    // A reference to this section's part of m_options, so the assignment below replaces these
    // options and leaves the other sections alone. The copy in before must be taken first, or
    // there would be nothing to compare with.
    prefs::ControlPreferences &record = m_options;
    const prefs::ControlPreferences before = record;
    record = values;
    // Both are set to 0 whatever the page handed in, and are saved that way.
    m_options.m_HintRTPOption1 = 0;
    m_options.m_ShowKFrameDlg = 0;
    // The timer is touched only on a change, so confirming the page does not restart a backup
    // period already running.
    if (record.m_AutoBackupProjects1 != before.m_AutoBackupProjects1) {
        if (record.m_AutoBackupProjects1 != 0)
            SetTimer(shell::kTimerAutoBackup, shell::kAutoBackupPeriodMs);
        else
            KillTimer(shell::kTimerAutoBackup);
    }
    if (record.m_NavigateToInterlacedFields != before.m_NavigateToInterlacedFields)
        ReloadForInterlacedFields();
    if (record.m_DisableVideoFrameAlignment != before.m_DisableVideoFrameAlignment)
        ApplyTimeDisplaySetting();
    // Only the step from 0 to 1 fills the timeline; switching the option off removes nothing here.
    if (before.m_SyncMedialibraryAndTimeline == 0 && record.m_SyncMedialibraryAndTimeline == 1)
        DropAllMediaLibraryItemsToTimeline();
    SaveSettings();
}

void CSheartailAppView::SetGifExportPreferences(const prefs::GifExportPreferences &values)
{
    // The cast must be to a reference: a cast to the plain type would assign to a temporary copy
    // and leave m_options unchanged.
    static_cast<prefs::GifExportPreferences &>(m_options) = values;
    SaveSettings();
}

void CSheartailAppView::SetPlaybackPreferences(const prefs::PlaybackPreferences &values)
{
    prefs::PlaybackPreferences &record = m_options;
    const prefs::PlaybackPreferences before = record;
    record = values;
    // Either change needs the same call, so changing both still applies the renderer settings
    // once.
    if (record.m_VideoRenderer != before.m_VideoRenderer ||
        record.m_RestoreFramesWithErrorAVC != before.m_RestoreFramesWithErrorAVC)
        ApplyRendererSettings(0);
    if (record.m_AviDemuxer != before.m_AviDemuxer)
        ApplyAviDemuxerSetting();
    SaveSettings();
}

void CSheartailAppView::SetSmartTrimmingPreferences(const prefs::SmartTrimmingPreferences &values)
{
    prefs::SmartTrimmingPreferences &record = m_options;
    // Compared before the assignment, since record refers to the live options and would equal
    // values afterwards.
    const bool changed = values != record;
    record = values;
    if (changed)
        ApplyAccuracyMode();
    SaveSettings();
}

void CSheartailAppView::SetViewPreferences(const prefs::ViewPreferences &values)
{
    static_cast<prefs::ViewPreferences &>(m_options) = values;
    // A nonzero value from the page is taken as a request: it is noted here, the option goes back
    // to 0, and ApplyCompareFilesMode runs after the layout and the library panel have been
    // updated with the option at 0.
    const bool compareChanged = m_options.m_CompareFilesMode != 0;
    m_options.m_CompareFilesMode = 0;
    RecalcLayout();
    UpdateMediaLibraryPanel();
    if (compareChanged)
        ApplyCompareFilesMode();
    // Saved first: the rebuilt menu reads the Info item's flag from the store.
    SaveSettings();
    m_app.RebuildMainMenu();
    Invalidate();
}
