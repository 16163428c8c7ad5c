#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"

#include "core/CSettingsStore.h"
#include "core/Globals.h"

#include "platform/ui/Menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstring>
#include <vector>

// The view's options in the settings store: reading them at start and on import, writing them after
// every change and on export.

namespace {

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\");
constexpr std::uint32_t kPlacementSize = 44;
constexpr std::uint32_t kFontSize = 92;
constexpr int kShowMaximized = 3;

QString valuePath(const char *section, const char *name)
{
    return kRoot + QLatin1String(section) + u'\\' + QLatin1String(name);
}

// One section of the store, read or written value by value.
class Section
{
public:
    Section(CSettingsStore &store, const char *name) : m_store(store), m_name(name) {}

    // A missing value leaves the option alone.
    bool read(const char *name, std::int32_t &option)
    {
        std::uint32_t value = 0;
        if (!m_store.GetDWORD(valuePath(m_name, name), &value))
            return false;
        option = static_cast<std::int32_t>(value);
        return true;
    }
    // A value of another size than the option's is ignored.
    bool readBinary(const char *name, void *buffer, std::uint32_t size)
    {
        const QString path = valuePath(m_name, name);
        std::uint32_t stored = 0;
        if (!m_store.GetBinary(path, nullptr, &stored) || stored != size)
            return false;
        std::vector<std::uint8_t> bytes(size);
        std::uint32_t count = size;
        if (!m_store.GetBinary(path, bytes.data(), &count) || count != size)
            return false;
        std::memcpy(buffer, bytes.data(), size);
        return true;
    }
    // Length first, then the text; an empty value leaves the option alone.
    void readString(const char *name, QString &option)
    {
        const QString path = valuePath(m_name, name);
        std::uint32_t count = 0;
        if (!m_store.GetString(path, nullptr, &count) || count <= 1)
            return;
        std::vector<char16_t> text(count);
        if (!m_store.GetString(path, text.data(), &count))
            return;
        const QString value = QString::fromUtf16(text.data()).left(static_cast<qsizetype>(text.size()));
        if (!value.isEmpty())
            option = value;
    }

    void write(const char *name, std::int32_t value)
    {
        m_store.SetDWORD(valuePath(m_name, name), static_cast<std::uint32_t>(value));
    }
    void writeBinary(const char *name, const void *bytes, std::uint32_t size)
    {
        m_store.SetBinary(valuePath(m_name, name), bytes, size);
    }
    void writeString(const char *name, const QString &text) { m_store.SetString(valuePath(m_name, name), text); }

private:
    CSettingsStore &m_store;
    const char *m_name;
};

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

// The subtitle font in its stored 92-byte form: five 32-bit fields, eight bytes, 32 UTF-16 units.
std::array<std::uint8_t, kFontSize> packFont(const LOGFONTW &font)
{
    std::array<std::uint8_t, kFontSize> bytes{};
    putInt(bytes.data(), 0, font.lfHeight);
    putInt(bytes.data(), 4, font.lfWidth);
    putInt(bytes.data(), 8, font.lfEscapement);
    putInt(bytes.data(), 12, font.lfOrientation);
    putInt(bytes.data(), 16, font.lfWeight);
    const std::uint8_t flags[8] = {font.lfItalic,     font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                                   font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::memcpy(bytes.data() + 20, flags, 8);
    const QString face = font.lfFaceName.left(31);
    std::memcpy(bytes.data() + 28, face.utf16(), static_cast<std::size_t>(face.size()) * 2);
    return bytes;
}

LOGFONTW unpackFont(const std::array<std::uint8_t, kFontSize> &bytes)
{
    LOGFONTW font;
    font.lfHeight = getInt(bytes.data(), 0);
    font.lfWidth = getInt(bytes.data(), 4);
    font.lfEscapement = getInt(bytes.data(), 8);
    font.lfOrientation = getInt(bytes.data(), 12);
    font.lfWeight = getInt(bytes.data(), 16);
    font.lfItalic = bytes[20];
    font.lfUnderline = bytes[21];
    font.lfStrikeOut = bytes[22];
    font.lfCharSet = bytes[23];
    font.lfOutPrecision = bytes[24];
    font.lfClipPrecision = bytes[25];
    font.lfQuality = bytes[26];
    font.lfPitchAndFamily = bytes[27];
    char16_t face[33] = {};
    std::memcpy(face, bytes.data() + 28, 64);
    font.lfFaceName = QString::fromUtf16(face);
    return font;
}

// The frame's placement in its stored 44-byte form: length, flags, show command, the minimised
// and maximised positions, the normal rectangle (left, top, right, bottom).
std::array<std::uint8_t, kPlacementSize> packPlacement(const QWidget &frame, int mapWidth)
{
    std::array<std::uint8_t, kPlacementSize> bytes{};
    const QRect normal = frame.normalGeometry().isValid() ? frame.normalGeometry() : frame.geometry();
    int showCommand = 1;
    if (frame.isMinimized())
        showCommand = 2;
    else if (frame.isMaximized())
        showCommand = kShowMaximized;
    putInt(bytes.data(), 0, kPlacementSize);
    putInt(bytes.data(), 4, 0);
    putInt(bytes.data(), 8, showCommand);
    putInt(bytes.data(), 12, -1);
    putInt(bytes.data(), 16, -1);
    putInt(bytes.data(), 20, -1);
    putInt(bytes.data(), 24, -1);
    putInt(bytes.data(), 28, normal.left());
    putInt(bytes.data(), 32, normal.top());
    putInt(bytes.data(), 36, normal.left() + normal.width() - mapWidth);
    putInt(bytes.data(), 40, normal.top() + normal.height());
    return bytes;
}

// Puts the frame at the stored normal rectangle, maximised when the stored show command says so.
// A compositor may ignore the position; the state still applies.
void applyPlacement(QWidget &frame, const std::array<std::uint8_t, kPlacementSize> &bytes)
{
    const int left = getInt(bytes.data(), 28);
    const int top = getInt(bytes.data(), 32);
    const int right = getInt(bytes.data(), 36);
    const int bottom = getInt(bytes.data(), 40);
    const bool maximized = getInt(bytes.data(), 8) == kShowMaximized;
    frame.setWindowState(frame.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    if (right > left && bottom > top)
        frame.setGeometry(left, top, right - left, bottom - top);
    if (maximized)
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
}

} // namespace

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

    std::int32_t showThumbNails = 1, showAudioCurve = 1, showTimeSwitchWarnings = 0, savedTimeMode = m_timeMode;
    std::int32_t ignoreTrimErrors = 0, useKeyFramesOnSlider = 0, useKeyFramesOnMarkers = 0;
    std::int32_t joinerBarState = 0, batchAutoFileNaming = 0;
    std::array<std::uint8_t, kPlacementSize> placement{};
    bool placementRead = false;
    QString language;

    Section view(store, "View");
    view.read("MediaLibraryHeight", m_MediaLibraryHeight);
    view.read("ShowMenu", m_ShowMenu);
    view.read("ShowInputOutputPanel1", m_ShowInputOutputPanel1);
    view.read("CompareFilesMode", m_CompareFilesMode);
    view.read("ShowSplash", m_ShowSplash);
    view.read("ShowInfoItemSystemMenu", m_ShowInfoItemSystemMenu);
    view.read("ShowLogoOnVideoWindowBackGround", m_ShowLogoOnVideoWindowBackGround);
    view.read("ShowThumbNails", showThumbNails);
    view.read("ShowAudioCurve", showAudioCurve);
    view.read("ShowTimeSwitchWarnings1", showTimeSwitchWarnings);
    view.read("SavedTimeMode", savedTimeMode);
    view.read("MapExtentionBarWidth1", m_MapExtentionBarWidth1);
    view.read("CurSensorsWindowHeight1", m_CurSensorsWindowHeight1);
    view.read("SpeedDimensions", m_SpeedDimensions);
    view.read("MapEnabled", m_MapEnabled);
    std::int32_t mapType = 0;
    view.read("MapTypeIndex", mapType);
    m_MapTypeIndex = CorrectMapTypeIndex(mapType, QCoreApplication::applicationDirPath());
    view.read("SensorsEnabled", m_SensorsEnabled);
    view.read("EditPanelVisibleButtonIndex", m_EditPanelVisibleButtonIndex);
    view.read("DeselectVisibleButtonIndex", m_DeselectVisibleButtonIndex);
    placementRead = view.readBinary("MainWindowPlacement", placement.data(), kPlacementSize);
    std::int32_t camera[2];
    if (view.readBinary("ExtraCamSize", camera, 8))
        m_ExtraCamSize = QSize(camera[0], camera[1]);
    if (view.readBinary("ExtraCamPos", camera, 8))
        m_ExtraCamPos = QPoint(camera[0], camera[1]);
    view.read("ExtraCamShow", m_ExtraCamShow);
    view.read("ShowTutorial1", m_ShowTutorial1);
    view.read("ShowMediaLibrary", m_ShowMediaLibrary);
    std::array<COLORREF, 3> colours{};
    static_assert(sizeof(colours) == 12);
    if (view.readBinary("clrSettings", colours.data(), 12))
        m_clrSettings = colours;
    view.read("DisplayExtendedPlaylist1", m_DisplayExtendedPlaylist1);
    view.read("CollapseCutOutIntervals", m_CollapseCutOutIntervals);
    view.readString("LNG", language);
    view.readString("MainFrameWindowTitle", m_MainFrameWindowTitle);

    Section controls(store, "Controls");
    controls.read("CloseAppAfterTrim", m_CloseAppAfterTrim);
    controls.read("AskTrimmDestFileName", m_AskTrimmDestFileName);
    controls.read("NavigateToInterlacedFields", m_NavigateToInterlacedFields);
    controls.read("DisableVideoFrameAlignment", m_DisableVideoFrameAlignment);
    controls.read("PaddingOnMpegTS", m_PaddingOnMpegTS);
    controls.read("KeepMPEGTSInfo", m_KeepMPEGTSInfo);
    controls.read("KeepMPEGClosedCaptions", m_KeepMPEGClosedCaptions);
    controls.read("SingleThreadModeMPEG2Encoder", m_SingleThreadModeMPEG2Encoder);
    controls.read("HintRTPOption1", m_HintRTPOption1);
    controls.read("IndexMPA", m_IndexMPA);
    controls.read("IndexMPEG", m_IndexMPEG);
    controls.read("ApplyProjectSettingsOnOpenedFiles", m_ApplyProjectSettingsOnOpenedFiles);
    controls.read("ShowWarnOnApplyProjectSettingsOnOpenedFiles", m_ShowWarnOnApplyProjectSettingsOnOpenedFiles);
    controls.read("DontSaveRecentFileList", m_DontSaveRecentFileList);
    controls.read("DontAddMarkerOnMarker", m_DontAddMarkerOnMarker);
    controls.read("ShowMessageAfterSavingScreenshot", m_ShowMessageAfterSavingScreenshot);
    controls.read("AutoBackupProjects1", m_AutoBackupProjects1);
    controls.read("IgnoreTrimErrors", ignoreTrimErrors);
    controls.read("UseKeyFramesOnSlider", useKeyFramesOnSlider);
    controls.read("UseKeyFramesOnMarkers", useKeyFramesOnMarkers);
    controls.read("VolumeMute", m_volume);
    controls.read("ShowKFrameDlg", m_ShowKFrameDlg);
    controls.read("SwitchMarkersType", m_SwitchMarkersType);
    controls.read("SyncMedialibraryAndTimeline", m_SyncMedialibraryAndTimeline);
    controls.read("ConfirmDeleteFileFromTimeline", m_ConfirmDeleteFileFromTimeline);

    Section subtitles(store, "Subtitles");
    std::int32_t flag = m_OverrideSubsPlacement;
    if (subtitles.read("OverrideSubsPlacement", flag))
        m_OverrideSubsPlacement = flag != 0 ? 1 : 0;
    subtitles.read("SubsX", m_SubsX);
    subtitles.read("SubsY", m_SubsY);
    flag = m_OverrideSubsFont;
    if (subtitles.read("OverrideSubsFont", flag))
        m_OverrideSubsFont = flag != 0 ? 1 : 0;
    subtitles.read("SubsColor", m_SubsColor);
    std::array<std::uint8_t, kFontSize> font{};
    if (subtitles.readBinary("SubsFont", font.data(), kFontSize))
        m_SubsFont = unpackFont(font);

    Section gif(store, "Gif");
    gif.read("GifDelay", m_GifDelay);
    gif.read("GifFps", m_GifFps);
    gif.read("GifMaxFrames", m_GifMaxFrames);
    gif.read("GifExportMode", m_GifExportMode);

    Section playBack(store, "PlayBack");
    if (!playBack.read("VideoRenderer", m_VideoRenderer))
        m_VideoRenderer = 0;
    if (!playBack.read("AviDemuxer", m_AviDemuxer))
        m_AviDemuxer = 1; // the platform counts as a recent system
    if (!playBack.read("RestoreFramesWithErrorAVC", m_RestoreFramesWithErrorAVC))
        m_RestoreFramesWithErrorAVC = 0;
    m_PlayIntervalsMarkedAsCutOut = 0;

    Section smartTrimming(store, "SmartTrimming");
    smartTrimming.read("DefaultTrimmAccuracyMode", m_DefaultTrimmAccuracyMode);
    m_currentAccuracyMode = m_DefaultTrimmAccuracyMode;

    Section tools(store, "Tools");
    tools.read("JoinerBarState", joinerBarState);
    tools.read("BatchAutoFileNaming", batchAutoFileNaming);
    tools.readString("ScreenshotFilePath", m_ScreenshotFilePath);
    tools.readString("ScreenshotsFileNameMask", m_ScreenshotsFileNameMask);

    store.SetCloseAfterAccess(1);

    // Apply.
    m_app.ShowMenuIcons(m_ShowMenu != 0);
    m_timeMode = savedTimeMode;
    if (placementRead && !keepPlacement) {
        if (QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr)
            applyPlacement(*frame, placement);
    }
    if (platform::ui::Menu *menu = frameMenu()) {
        const auto check = [menu](UINT id, bool on) {
            menu->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        };
        check(33117, g_Logger.m_logging != 0);
        check(32904, ignoreTrimErrors == 1);
        check(32902, useKeyFramesOnSlider == 1);
        check(32903, useKeyFramesOnMarkers == 1);
        check(33148, showTimeSwitchWarnings == 1);
        check(33146, showThumbNails == 1);
        check(33164, showAudioCurve == 1);
        check(33141, batchAutoFileNaming == 1);
    }
    if (ISliderControl *slider = m_slider.Control()) {
        slider->SetFrameStripShown(showThumbNails == 1);
        slider->SetWaveformShown(showAudioCurve == 1);
    }
    m_BatchAutoFileNaming = batchAutoFileNaming == 1 ? 1 : 0;
    g_Logger << u"\tLoadSettings: BarState=" << joinerBarState << u"\r\n";
    if (joinerBarState != 0)
        OnJoinerBarCmd();

    const QString current = m_app.GetLanguageFilePath();
    if (!language.isEmpty() && !current.isEmpty() && QFileInfo(current).fileName() != language) {
        const QString next = QFileInfo(current).dir().filePath(language);
        if (QFileInfo::exists(next))
            m_app.ChangeLanguage(next);
    }

    ApplyAviDemuxerSetting();
    g_Logger << u"\tLoadSettings: Success\r\n";
    g_Logger << u"}\r\nCSheartailAppView::LoadSettings()-OUT\r\n\r\n";
}

int CSheartailAppView::SaveSettings(CSettingsStore &store)
{
    platform::ui::Menu *menu = frameMenu();
    const auto checked = [menu](UINT id) {
        const UINT state = menu ? menu->GetMenuState(id, MF_BYCOMMAND) : kMenuStateMissing;
        return state != kMenuStateMissing && (state & MF_CHECKED) != 0;
    };
    const bool ignoreTrimErrors = checked(32904);
    const bool useKeyFramesOnSlider = checked(32902);
    const bool useKeyFramesOnMarkers = checked(32903);
    ISliderControl *slider = m_slider.Control();
    const bool showThumbNails = slider ? slider->GetFrameStripShown() : checked(33146);
    const bool showAudioCurve = slider ? slider->GetWaveformShown() : checked(33164);
    // The item comes with the batch manager's menu; until then the value read is kept.
    const bool batchAutoFileNaming = menu && menu->GetMenuState(33141, MF_BYCOMMAND) != kMenuStateMissing
                                         ? checked(33141)
                                         : m_BatchAutoFileNaming != 0;
    const bool showTimeSwitchWarnings = checked(33148);

    store.SetCloseAfterAccess(0);

    Section view(store, "View");
    view.write("ShowMenu", m_ShowMenu);
    view.write("ShowInputOutputPanel1", m_ShowInputOutputPanel1);
    view.write("CompareFilesMode", m_CompareFilesMode);
    view.write("ShowSplash", m_ShowSplash);
    view.write("ShowInfoItemSystemMenu", m_ShowInfoItemSystemMenu);
    view.write("ShowLogoOnVideoWindowBackGround", m_ShowLogoOnVideoWindowBackGround);
    view.writeString("MainFrameWindowTitle", m_MainFrameWindowTitle);
    view.write("MapExtentionBarWidth1", m_MapExtentionBarWidth1);
    view.write("CurSensorsWindowHeight1", m_CurSensorsWindowHeight1);
    view.write("MapEnabled", m_MapEnabled);
    view.write("MapTypeIndex", m_MapTypeIndex);
    view.write("SensorsEnabled", m_SensorsEnabled);
    view.write("EditPanelVisibleButtonIndex", m_EditPanelVisibleButtonIndex);
    view.write("DeselectVisibleButtonIndex", m_DeselectVisibleButtonIndex);
    view.write("ShowThumbNails", showThumbNails ? 1 : 0);
    view.write("ShowAudioCurve", showAudioCurve ? 1 : 0);
    view.write("ShowTimeSwitchWarnings1", showTimeSwitchWarnings ? 1 : 0);
    view.write("SavedTimeMode", m_timeMode);
    view.write("MediaLibraryHeight", m_MediaLibraryHeight);
    view.write("SpeedDimensions", m_SpeedDimensions);
    if (m_fullScreen == 0) {
        if (QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr) {
            const auto placement = packPlacement(*frame, IsMapPanelVisible() ? m_MapExtentionBarWidth1 : 0);
            view.writeBinary("MainWindowPlacement", placement.data(), kPlacementSize);
        }
    }
    view.write("ExtraCamShow", m_ExtraCamShow);
    const std::int32_t size[2] = {m_ExtraCamSize.width(), m_ExtraCamSize.height()};
    view.writeBinary("ExtraCamSize", size, 8);
    const std::int32_t position[2] = {m_ExtraCamPos.x(), m_ExtraCamPos.y()};
    view.writeBinary("ExtraCamPos", position, 8);
    view.write("ShowTutorial1", m_ShowTutorial1);
    view.write("ShowMediaLibrary", m_ShowMediaLibrary);
    view.writeBinary("clrSettings", m_clrSettings.data(), 12);
    view.write("DisplayExtendedPlaylist1", m_DisplayExtendedPlaylist1);
    view.write("CollapseCutOutIntervals", m_CollapseCutOutIntervals);
    // The join bar's state and place are written while it exists; it comes with the join manager.
    const QString language = m_app.GetLanguageFilePath();
    if (!language.isEmpty())
        view.writeString("LNG", QFileInfo(language).fileName());

    Section controls(store, "Controls");
    controls.write("CloseAppAfterTrim", m_CloseAppAfterTrim);
    controls.write("AskTrimmDestFileName", m_AskTrimmDestFileName);
    controls.write("NavigateToInterlacedFields", m_NavigateToInterlacedFields);
    controls.write("DisableVideoFrameAlignment", m_DisableVideoFrameAlignment);
    controls.write("PaddingOnMpegTS", m_PaddingOnMpegTS);
    controls.write("KeepMPEGTSInfo", m_KeepMPEGTSInfo);
    controls.write("KeepMPEGClosedCaptions", m_KeepMPEGClosedCaptions);
    controls.write("SingleThreadModeMPEG2Encoder", m_SingleThreadModeMPEG2Encoder);
    controls.write("HintRTPOption1", m_HintRTPOption1);
    controls.write("IndexMPA", m_IndexMPA);
    controls.write("IndexMPEG", m_IndexMPEG);
    controls.write("ApplyProjectSettingsOnOpenedFiles", m_ApplyProjectSettingsOnOpenedFiles);
    controls.write("ShowWarnOnApplyProjectSettingsOnOpenedFiles", m_ShowWarnOnApplyProjectSettingsOnOpenedFiles);
    controls.write("DontSaveRecentFileList", m_DontSaveRecentFileList);
    controls.write("DontAddMarkerOnMarker", m_DontAddMarkerOnMarker);
    controls.write("ShowMessageAfterSavingScreenshot", m_ShowMessageAfterSavingScreenshot);
    controls.write("AutoBackupProjects1", m_AutoBackupProjects1);
    // Switching it on lasts beyond the run only when the user asked for it; switching it off always.
    if (m_persistIgnoreTrimmingErrors || !ignoreTrimErrors)
        controls.write("IgnoreTrimErrors", ignoreTrimErrors ? 1 : 0);
    controls.write("UseKeyFramesOnSlider", useKeyFramesOnSlider ? 1 : 0);
    controls.write("UseKeyFramesOnMarkers", useKeyFramesOnMarkers ? 1 : 0);
    controls.write("VolumeMute", m_volume);
    controls.write("ShowKFrameDlg", m_ShowKFrameDlg);
    controls.write("SwitchMarkersType", m_SwitchMarkersType);
    controls.write("SyncMedialibraryAndTimeline", m_SyncMedialibraryAndTimeline);
    controls.write("ConfirmDeleteFileFromTimeline", m_ConfirmDeleteFileFromTimeline);

    Section subtitles(store, "Subtitles");
    subtitles.write("OverrideSubsPlacement", m_OverrideSubsPlacement);
    subtitles.write("SubsX", m_SubsX);
    subtitles.write("SubsY", m_SubsY);
    subtitles.write("OverrideSubsFont", m_OverrideSubsFont);
    subtitles.write("SubsColor", m_SubsColor);
    const auto font = packFont(m_SubsFont);
    subtitles.writeBinary("SubsFont", font.data(), kFontSize);

    Section gif(store, "Gif");
    gif.write("GifDelay", m_GifDelay);
    gif.write("GifFps", m_GifFps);
    gif.write("GifMaxFrames", m_GifMaxFrames);
    gif.write("GifExportMode", m_GifExportMode);

    Section playBack(store, "PlayBack");
    playBack.write("VideoRenderer", m_VideoRenderer);
    playBack.write("RestoreFramesWithErrorAVC", m_RestoreFramesWithErrorAVC);
    playBack.write("PlayIntervalsMarkedAsCutOut", m_PlayIntervalsMarkedAsCutOut);
    playBack.write("AviDemuxer", m_AviDemuxer);

    Section smartTrimming(store, "SmartTrimming");
    smartTrimming.write("DefaultTrimmAccuracyMode", m_DefaultTrimmAccuracyMode);

    Section tools(store, "Tools");
    tools.write("Log", g_Logger.m_logging != 0 ? 1 : 0);
    tools.write("JoinerBarState", 0);
    tools.write("BatchAutoFileNaming", batchAutoFileNaming ? 1 : 0);
    tools.writeString("ScreenshotFilePath", m_ScreenshotFilePath);
    tools.writeString("ScreenshotsFileNameMask", m_ScreenshotsFileNameMask);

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
