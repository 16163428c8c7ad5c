/*
 * Checks how the view's options move between memory, the settings store, the menu's check marks
 * and the preference pages. One helper writes and reads the option fields directly, a view
 * subclass records the calls that would act on a changed setting, and the fixture puts such a view
 * in a frame with its menu, over the opened global store. A typical test fills the store or the
 * options, calls LoadSettings or SaveSettings, and compares the other side. Two tests load into a
 * second view, so that values cannot linger from the first one. The menu has to be on the frame
 * before the settings are loaded, because the tests read the check marks straight after loading.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/LayoutPanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/panels/SavePanel.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "SavedOptions.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Sets and reads the stored options through the view's options record.
class ViewOptionsDriver
{
public:
    // Keeps a reference and no state of its own, so the view must outlive the driver. Tests can
    // therefore make a temporary driver for a single call, or hold one across a reload and see the
    // new values through it.
    explicit ViewOptionsDriver(CSheartailAppView &view) : v(view) {}

    // Every written option away from its default.
    void changeEveryOption()
    {
        // Counts up so that no two options in the list get the same number: m_MediaLibraryHeight
        // becomes 1002, m_ShowMenu 1003, and so on. Two options swapped on the way to or from the
        // store then show up as a difference, which plain zeros and ones would hide.
        std::int32_t next = 2;
        // The view's options are separate fields, so the list takes their addresses to write them
        // in one loop. An option added here changes the numbers of those after it, and with them
        // the expected file that the round trip compares.
        for (std::int32_t *option : {&v.options().m_MediaLibraryHeight,
                                     &v.options().m_ShowMenu,
                                     &v.options().m_ShowInputOutputPanel1,
                                     &v.options().m_CompareFilesMode,
                                     &v.options().m_ShowSplash,
                                     &v.options().m_ShowInfoItemSystemMenu,
                                     &v.options().m_ShowLogoOnVideoWindowBackGround,
                                     &v.options().m_MapExtentionBarWidth1,
                                     &v.options().m_CurSensorsWindowHeight1,
                                     &v.options().m_SpeedDimensions,
                                     &v.options().m_MapEnabled,
                                     &v.options().m_SensorsEnabled,
                                     &v.options().m_EditPanelVisibleButtonIndex,
                                     &v.options().m_DeselectVisibleButtonIndex,
                                     &v.options().m_ExtraCamShow,
                                     &v.options().m_ShowTutorial1,
                                     &v.options().m_ShowMediaLibrary,
                                     &v.options().m_DisplayExtendedPlaylist1,
                                     &v.options().m_CollapseCutOutIntervals,
                                     &v.options().m_CloseAppAfterTrim,
                                     &v.options().m_AskTrimmDestFileName,
                                     &v.options().m_NavigateToInterlacedFields,
                                     &v.options().m_DisableVideoFrameAlignment,
                                     &v.options().m_PaddingOnMpegTS,
                                     &v.options().m_KeepMPEGTSInfo,
                                     &v.options().m_KeepMPEGClosedCaptions,
                                     &v.options().m_SingleThreadModeMPEG2Encoder,
                                     &v.options().m_HintRTPOption1,
                                     &v.options().m_IndexMPA,
                                     &v.options().m_IndexMPEG,
                                     &v.options().m_ApplyProjectSettingsOnOpenedFiles,
                                     &v.options().m_ShowWarnOnApplyProjectSettingsOnOpenedFiles,
                                     &v.options().m_DontSaveRecentFileList,
                                     &v.options().m_DontAddMarkerOnMarker,
                                     &v.options().m_ShowMessageAfterSavingScreenshot,
                                     &v.options().m_AutoBackupProjects1,
                                     &v.options().m_volume,
                                     &v.options().m_ShowKFrameDlg,
                                     &v.options().m_SwitchMarkersType,
                                     &v.options().m_SyncMedialibraryAndTimeline,
                                     &v.options().m_ConfirmDeleteFileFromTimeline,
                                     &v.options().m_SubsX,
                                     &v.options().m_SubsY,
                                     &v.options().m_SubsColor,
                                     &v.options().m_GifDelay,
                                     &v.options().m_GifFps,
                                     &v.options().m_GifMaxFrames,
                                     &v.options().m_GifExportMode,
                                     &v.options().m_VideoRenderer,
                                     &v.options().m_RestoreFramesWithErrorAVC,
                                     &v.options().m_AviDemuxer,
                                     &v.options().m_DefaultTrimmAccuracyMode})
            *option = 1000 + next++;
        // These stay outside the counting loop because their values are limited or are not
        // numbers. The two override switches, for example, are saved as 0 or 1 whatever non-zero
        // number was loaded, so a number such as 1050 would not survive the round trip.
        v.options().m_timeMode = 0;
        v.options().m_BatchAutoFileNaming = 1;
        v.options().m_OverrideSubsPlacement = 1;
        v.options().m_OverrideSubsFont = 1;
        // The height is negative, which in a LOGFONT means character height rather than cell
        // height. It also makes the stored font depend on the sign being kept.
        v.options().m_SubsFont.lfHeight = -20;
        v.options().m_SubsFont.lfWeight = 700;
        v.options().m_SubsFont.lfItalic = 1;
        v.options().m_SubsFont.lfFaceName = QStringLiteral("DejaVu Sans");
        v.options().m_ExtraCamSize = QSize(320, 240);
        // One coordinate is negative, so a conversion that loses the sign on the way through the
        // binary value would be noticed.
        v.options().m_ExtraCamPos = QPoint(-40, 25);
        // Three different bytes in each colour, so that a changed byte order or a swapped pair of
        // colours alters the stored value.
        v.options().m_clrSettings = {0x010203, 0x040506, 0x070809};
        v.options().m_MainFrameWindowTitle = QStringLiteral("My cuts");
        v.options().m_ScreenshotFilePath = QStringLiteral("/home/me/shots/");
        v.options().m_ScreenshotsFileNameMask = QStringLiteral("[name]_[time]");
    }

    // Joins the three text options with bars for one comparison. An empty title leaves the leading
    // bar in place, as in "|user_pictures_dir|[time]", so a text that ends up in the wrong option
    // is still seen.
    QString strings() const
    {
        return v.options().m_MainFrameWindowTitle + u'|' + v.options().m_ScreenshotFilePath + u'|' +
               v.options().m_ScreenshotsFileNameMask;
    }
    QSize cameraSize() const { return v.options().m_ExtraCamSize; }
    QPoint cameraPos() const { return v.options().m_ExtraCamPos; }
    std::array<COLORREF, 3> colours() const { return v.options().m_clrSettings; }
    LOGFONTW font() const { return v.options().m_SubsFont; }
    void setPlayCutOut(int on) { v.options().m_PlayIntervalsMarkedAsCutOut = on; }
    void setFullScreen(bool on) { v.panels().layout.MarkFullScreen(on); }
    // Goes through the view's own setter, unlike most of the setters here: this is not a stored
    // option but the answer that decides whether the next save may write IgnoreTrimErrors.
    void setPersistIgnoreTrimErrors(bool on) { v.setPersistIgnoreTrimmingErrors(on); }
    void setIgnoreTrimErrors(bool on) { v.options().m_IgnoreTrimErrors = on ? 1 : 0; }
    // The settings the menu's check marks show.
    void setChecked(bool keyFramesOnSlider, bool keyFramesOnMarkers, bool timeSwitchWarnings, bool thumbNails,
                    bool audioCurve)
    {
        // Writes the options alone and leaves the menu as it is. The marks of this view may
        // therefore disagree with its settings until something updates them; the round trip checks
        // the marks on the frame of the second view.
        v.options().m_UseKeyFramesOnSlider = keyFramesOnSlider ? 1 : 0;
        v.options().m_UseKeyFramesOnMarkers = keyFramesOnMarkers ? 1 : 0;
        v.options().m_ShowTimeSwitchWarnings1 = timeSwitchWarnings ? 1 : 0;
        v.options().m_ShowThumbNails = thumbNails ? 1 : 0;
        v.options().m_ShowAudioCurve = audioCurve ? 1 : 0;
    }
    int timeMode() const { return v.options().m_timeMode; }
    void setSource(const QString &path) { v.SetSourcePath(path); }
    void setSyncOff() { v.options().m_SyncMedialibraryAndTimeline = 0; }

private:
    CSheartailAppView &v;
};

// Sets the source path through a driver that lives for this one statement. SettingsView::setSource
// forwards to it.
inline void ViewTestAccessSource(CSheartailAppView &view, const QString &path)
{
    ViewOptionsDriver(view).setSource(path);
}

namespace {

using clipwright::test::q;

// Builds the full path of a value: key("View", "LNG") gives
// HKEY_CURRENT_USER\Software\Clipwright\View\LNG. The same paths are used for the global store and
// for settings files opened by name.
QString key(const char *section, const char *name)
{
    return q("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(section) + u'\\' + QLatin1String(name);
}

// A view whose map panel can be shown without the map page.
class SettingsView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    // Stands in for the panel's real state through the override below, so a test can make
    // SaveSettings leave out the panel's width without creating the panel.
    bool mapPanelShown = false;
    // Names of the apply steps in the order the view made them. It grows until a test clears it,
    // so each step that compares the list has to start from an empty one.
    QStringList calls;
    bool IsMapPanelVisible() const override { return mapPanelShown; }
    void setSource(const QString &path) { ViewTestAccessSource(*this, path); }

protected:
    // This override and the five after it record their name and do not call the base class, so
    // nothing is reloaded or applied. What the tests see is which steps a settings change asks
    // for, and in which order.
    void ReloadForInterlacedFields() override { calls.append(q("ReloadForInterlacedFields")); }
    void ApplyRendererSettings(int) override { calls.append(q("ApplyRendererSettings")); }
    void ApplyAviDemuxerSetting() override { calls.append(q("ApplyAviDemuxerSetting")); }
    void ApplyAccuracyMode() override { calls.append(q("ApplyAccuracyMode")); }
    void ApplyTimeDisplaySetting() override { calls.append(q("ApplyTimeDisplaySetting")); }
    void DropAllMediaLibraryItemsToTimeline() override { calls.append(q("DropAllMediaLibraryItemsToTimeline")); }
};

// Gives each test an open settings store and one view in its own frame. The store's file is
// reached through m_user of the base fixture, which lets tests compare the bytes on disk as well
// as single values.
class ViewSettingsTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        // A failed assertion leaves SetUp here, before a view exists; GoogleTest then skips the
        // test body, so the tests can use m_view without checking it for null.
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = makeView(m_frame);
    }
    void TearDown() override { m_view.reset(); }

    // Builds a frame and view pair in the order the view needs: the menus are registered, then
    // loaded, the items added at run time are appended, and the menu is set on the frame before
    // CreateView. Tests call it again with a frame of their own to get a view that shares the
    // application object but not the options. That frame must stay alive as long as the view
    // returned.
    std::unique_ptr<SettingsView> makeView(platform::ui::FrameWindow &frame)
    {
        RegisterMainFrameMenus();
        std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(CMainFrame::kMenuId);
        // Adds entries that the loaded menu resource does not have, such as the automatic output
        // name. Without this step the tests that look up id 33141 would not find their item.
        AddRunTimeMenuItems(*menu);
        frame.SetMenu(menu);
        auto view = std::make_unique<SettingsView>(m_app);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns something.
        EXPECT_TRUE(view->CreateView(&frame));
        frame.setCentralWidget(view->GetWidget());
        return view;
    }

    bool checked(platform::ui::FrameWindow &frame, UINT id)
    {
        // The state holds several flags in one number, so the check bit is masked out; a disabled
        // item can still count as checked.
        return (frame.GetMenu()->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    // Changes the mark on the menu directly, without telling the view. That is how a test makes
    // the mark and the setting disagree.
    void check(platform::ui::FrameWindow &frame, UINT id, bool on)
    {
        frame.GetMenu()->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
    std::uint32_t dword(const char *section, const char *name)
    {
        // Starts from a number that no test expects. If the read stores nothing, the comparison
        // fails instead of passing by chance against an expected 0.
        std::uint32_t value = 0xDEAD;
        globalSettingsStore().GetDWORD(key(section, name), &value);
        return value;
    }
    QByteArray binary(const char *name)
    {
        // The first call passes no buffer and asks for the size; the second, further down, fills a
        // buffer of that size. A failed first call returns an empty array, which callers notice by
        // its length.
        std::uint32_t size = 0;
        if (!globalSettingsStore().GetBinary(key("View", name), nullptr, &size))
            return {};
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        globalSettingsStore().GetBinary(key("View", name), bytes.data(), &size);
        return bytes;
    }
    // Builds the 44 bytes of a WINDOWPLACEMENT from eleven 32-bit fields: length, flags, show
    // command, minimised and maximised positions, then the normal rectangle at indexes 7 to 10.
    // The rectangle is given by its edges, not by width and height. A show value of 1 is a normal
    // window and 3 a maximised one.
    static QByteArray placement(int left, int top, int right, int bottom, int show = 1)
    {
        const std::int32_t fields[11] = {44, 0, show, -1, -1, -1, -1, left, top, right, bottom};
        // This constructor copies the bytes, so the result stays valid after the local array is
        // gone.
        return QByteArray(reinterpret_cast<const char *>(fields), 44);
    }
    // Reads one 32-bit field of such a block: index 7, the left edge, starts at byte 28. The copy
    // avoids reading through a pointer that may not be aligned. The index is not checked, so the
    // caller has to be sure of the size first.
    static std::int32_t field(const QByteArray &bytes, int index)
    {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.constData() + index * 4, 4);
        return value;
    }

    // Members are destroyed in reverse order, so the view, declared last, goes before the frame
    // and the application it was built on.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<SettingsView> m_view;
};

// A first start: every option keeps the value of the tables.
TEST_F(ViewSettingsTest, EmptyStoreGivesTheDefaults)
{
    // With false as the second argument the placement is read too; the store is empty, so nothing
    // in it can move an option away from its default.
    m_view->LoadSettings(globalSettingsStore(), false);
    // Names carry no section, since SavedOptions looks them up by name alone. The map type is the
    // one row that is computed: its default depends on which map pages lie beside the test
    // program, so a fixed number could fail on another machine.
    const struct
    {
        const char *name;
        std::int32_t expected;
    } rows[] = {
        {"MediaLibraryHeight", 300}, {"ShowMenu", 1}, {"ShowInputOutputPanel1", 0}, {"CompareFilesMode", 0},
        {"ShowSplash", 1}, {"ShowInfoItemSystemMenu", 1}, {"ShowLogoOnVideoWindowBackGround", 1},
        {"MapExtentionBarWidth1", 462}, {"CurSensorsWindowHeight1", 102}, {"SpeedDimensions", 1},
        {"MapEnabled", 1}, {"SensorsEnabled", 1}, {"EditPanelVisibleButtonIndex", 1},
        {"DeselectVisibleButtonIndex", 0}, {"ExtraCamShow", 1}, {"ShowTutorial1", 0}, {"ShowMediaLibrary", 1},
        {"DisplayExtendedPlaylist1", 1}, {"CollapseCutOutIntervals", 1}, {"CloseAppAfterTrim", 0},
        {"AskTrimmDestFileName", 1}, {"NavigateToInterlacedFields", 1}, {"DisableVideoFrameAlignment", 0},
        {"PaddingOnMpegTS", 0}, {"KeepMPEGTSInfo", 0}, {"KeepMPEGClosedCaptions", 0},
        {"SingleThreadModeMPEG2Encoder", 0}, {"HintRTPOption1", 0}, {"IndexMPA", 1}, {"IndexMPEG", 1},
        {"ApplyProjectSettingsOnOpenedFiles", 0}, {"ShowWarnOnApplyProjectSettingsOnOpenedFiles", 1},
        {"DontSaveRecentFileList", 0}, {"DontAddMarkerOnMarker", 0}, {"ShowMessageAfterSavingScreenshot", 1},
        {"AutoBackupProjects1", 1}, {"ShowKFrameDlg", 0}, {"SwitchMarkersType", 0},
        {"SyncMedialibraryAndTimeline", 1}, {"ConfirmDeleteFileFromTimeline", 1}, {"OverrideSubsPlacement", 0},
        {"SubsX", 50}, {"SubsY", 90}, {"OverrideSubsFont", 0}, {"SubsColor", 0xFFFFFF}, {"GifDelay", 100},
        {"GifFps", 10}, {"GifMaxFrames", 200}, {"GifExportMode", 2}, {"VideoRenderer", 0}, {"AviDemuxer", 1},
        {"RestoreFramesWithErrorAVC", 0}, {"PlayIntervalsMarkedAsCutOut", 0}, {"DefaultTrimmAccuracyMode", 1},
        {"MapTypeIndex", CSheartailAppView::CorrectMapTypeIndex(0, QCoreApplication::applicationDirPath())},
    };
    realview::SavedOptions saved(*m_view);
    for (const auto &row : rows)
        EXPECT_EQ(saved.number(q(row.name)), row.expected) << row.name;
    ViewOptionsDriver access(*m_view);
    // The title is empty by default, hence nothing before the first bar.
    EXPECT_EQ(access.strings(), q("|user_pictures_dir|[time]"));
    EXPECT_EQ(access.cameraSize(), QSize(185, 155));
    EXPECT_EQ(access.cameraPos(), QPoint(-1, -1));
    EXPECT_EQ(access.colours(), (std::array<COLORREF, 3>{0xE6E6E6, 0x32A4FB, 0x7E7E7E}));
    EXPECT_EQ(access.timeMode(), 1);
    EXPECT_EQ(m_view->GetCurrentAccuracyMode(), 1);
    // The marks have to agree with the defaults: both key frame settings, the time switch warnings
    // and ignoring trim errors start off, while thumbnails and the audio curve start on.
    for (UINT id : {32904u, 32902u, 32903u, 33148u})
        EXPECT_FALSE(checked(m_frame, id)) << id;
    for (UINT id : {33146u, 33164u})
        EXPECT_TRUE(checked(m_frame, id)) << id;
}

// Needs no fixture, because the function takes the stored number and the folder as arguments. 444
// goes with googlemap.html and 445 with yandexmap.html. A stored choice is kept while its page
// exists, otherwise the other page is taken, and 0 means that neither is there. An unknown number
// such as 7 gives 444 when both pages are present.
TEST(ViewSettingsMapType, StoredChoiceFollowsThePagesPresent)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("maps"));
    const struct
    {
        bool google, yandex;
        std::int32_t stored, expected;
    } rows[] = {
        {true, true, 444, 444},   {false, true, 444, 445}, {false, false, 444, 0},
        {true, true, 445, 445},   {true, false, 445, 444}, {false, false, 445, 0},
        {true, true, 7, 444},     {false, true, 0, 445},   {false, false, 1, 0},
    };
    // The folder is shared by the rows, so both pages are removed first and then created as the
    // row asks. Without that a page from an earlier row would still count. Removing a page that
    // does not exist fails quietly, which is fine here.
    for (const auto &row : rows) {
        QFile::remove(folder + q("/googlemap.html"));
        QFile::remove(folder + q("/yandexmap.html"));
        if (row.google)
            settings_test::writeFile(folder + q("/googlemap.html"), "<html/>");
        if (row.yandex)
            settings_test::writeFile(folder + q("/yandexmap.html"), "<html/>");
        EXPECT_EQ(CSheartailAppView::CorrectMapTypeIndex(row.stored, folder), row.expected)
            << row.google << row.yandex << " " << row.stored;
    }
}

// Every written option comes back on the next start, and the stored text is exactly the expected.
TEST_F(ViewSettingsTest, SaveThenLoadRoundTripsEveryOption)
{
    m_frame.setGeometry(100, 80, 1100, 700);
    ViewOptionsDriver(*m_view).changeEveryOption();
    // These five settings are not in the numbered list, so they are turned to the opposite of
    // their defaults here: three on, two off.
    ViewOptionsDriver(*m_view).setChecked(true, true, true, false, false);
    m_view->SaveSettings(globalSettingsStore());
    const QByteArray written = settings_test::readFile(m_user);

    // The comparison is byte for byte, so a new option, another order or different formatting in
    // the saved file means that this data file has to be updated with it.
    QFile expected(clipwright::test::TestEnv::sourceDir() + q("/tests/shell/data/view_settings.reg"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written, expected.readAll());

    // A new frame and view hold nothing from changeEveryOption, so what they show after loading
    // has come through the store.
    platform::ui::FrameWindow frame;
    auto loaded = makeView(frame);
    loaded->LoadSettings(globalSettingsStore(), false);
    EXPECT_EQ(frame.geometry(), QRect(100, 80, 1100, 700));
    for (UINT id : {32902u, 32903u, 33148u})
        EXPECT_TRUE(checked(frame, id)) << id;
    for (UINT id : {33146u, 33164u})
        EXPECT_FALSE(checked(frame, id)) << id;
    // Without removing the file, a second save that wrote nothing would leave the first one's
    // bytes in place and pass.
    ASSERT_TRUE(QFile::remove(m_user));
    // Sets the geometry again, so that a window placed wrongly by the load is reported by the
    // check above and does not also upset the comparison of the bytes.
    frame.setGeometry(100, 80, 1100, 700);
    loaded->SaveSettings(globalSettingsStore());
    EXPECT_EQ(settings_test::readFile(m_user), written);
    const LOGFONTW font = ViewOptionsDriver(*loaded).font();
    EXPECT_EQ(font.lfFaceName, q("DejaVu Sans"));
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(loaded->GetCurrentAccuracyMode(), realview::savedOption(*loaded, q("DefaultTrimmAccuracyMode")));
}

// The menu's check marks show the settings: a command switches the setting and its mark together,
// and a mark changed behind the view's back is not what is saved.
TEST_F(ViewSettingsTest, CheckMarksShowTheSettings)
{
    // How the command reaches the view: relayed by the frame, routed as a command, or not sent.
    constexpr UINT kRelayed = 0xA042;
    // Used as a message number, it marks the rows whose setting must stay at the loaded 1.
    constexpr UINT kNotSent = 0;
    const struct
    {
        UINT id;
        const char *section, *name;
        UINT command;
    } rows[] = {
        {33148, "View", "ShowTimeSwitchWarnings1", kRelayed},
        {33146, "View", "ShowThumbNails", kRelayed},
        {33164, "View", "ShowAudioCurve", kRelayed},
        {32902, "Controls", "UseKeyFramesOnSlider", kNotSent},
        {32903, "Controls", "UseKeyFramesOnMarkers", kNotSent},
        {32904, "Controls", "IgnoreTrimErrors", kNotSent},
        // The automatic output name, an item the frame adds.
        {33141, "Tools", "BatchAutoFileNaming", WM_COMMAND},
    };
    // All the settings start at 1 in the store, so each mark has to be set after loading, and a
    // command that toggles has to bring its setting down to 0.
    for (const auto &row : rows)
        globalSettingsStore().SetDWORD(key(row.section, row.name), 1);
    m_view->LoadSettings(globalSettingsStore(), false);
    EXPECT_TRUE(m_view->panels().save.IsBatchAutoFileNaming()) << "adding a batch task reads the mark";
    for (const auto &row : rows) {
        ASSERT_TRUE(checked(m_frame, row.id)) << row.id;
        const bool sent = row.command != kNotSent;
        if (sent) {
            m_view->SendMessage(row.command, row.id, 0);
            EXPECT_FALSE(checked(m_frame, row.id)) << row.id;
        }
        // Sets the mark to the opposite of the setting. After a command the setting is 0 and the
        // mark is put on; without one the setting is 1 and the mark is taken off. A save that read
        // the mark would then store the wrong number in either case.
        check(m_frame, row.id, sent);
        // Repeated for each row, because a save clears this answer. Without it IgnoreTrimErrors
        // would not be written while it is on, and its row would pass on the 1 already in the
        // store.
        ViewOptionsDriver(*m_view).setPersistIgnoreTrimErrors(true);
        m_view->SaveSettings(globalSettingsStore());
        EXPECT_EQ(dword(row.section, row.name), sent ? 0u : 1u) << row.id;
    }
}

TEST_F(ViewSettingsTest, PlayingCutOutIntervalsIsResetOnEveryStart)
{
    // The setting is on both in the store and in the view before loading, so the 0 afterwards can
    // come neither from a missing value nor from an option left untouched.
    globalSettingsStore().SetDWORD(key("PlayBack", "PlayIntervalsMarkedAsCutOut"), 1);
    ViewOptionsDriver(*m_view).setPlayCutOut(1);
    m_view->LoadSettings(globalSettingsStore(), false);
    EXPECT_EQ(realview::savedOption(*m_view, q("PlayIntervalsMarkedAsCutOut")), 0);
}

// Switching Ignore Trimming Errors on lasts only when the user asked for it; off always lasts.
TEST_F(ViewSettingsTest, IgnoreTrimErrorsIsWrittenByTheQuestionsAnswer)
{
    // The 7 put into the store before each save tells "not written" from a written 0 or 1. On
    // without the lasting answer leaves the 7, on with it writes 1, and off writes 0 although no
    // answer was given.
    const struct
    {
        bool checked, persist;
        std::uint32_t expected;
    } rows[] = {
        {true, false, 7},
        {true, true, 1},
        {false, false, 0},
    };
    for (const auto &row : rows) {
        globalSettingsStore().SetDWORD(key("Controls", "IgnoreTrimErrors"), 7);
        ViewOptionsDriver(*m_view).setIgnoreTrimErrors(row.checked);
        ViewOptionsDriver(*m_view).setPersistIgnoreTrimErrors(row.persist);
        m_view->SaveSettings(globalSettingsStore());
        EXPECT_EQ(dword("Controls", "IgnoreTrimErrors"), row.expected) << row.checked << row.persist;
        // The answer is good for one save: the second row sets it, and it has to be gone once the
        // save is done.
        EXPECT_FALSE(m_view->GetPersistIgnoreTrimmingErrors());
    }
}

TEST_F(ViewSettingsTest, PlacementIsKeptInFullScreenAndLeavesOutTheMapPanel)
{
    m_frame.setGeometry(50, 60, 1000, 600);
    // A rectangle the frame does not have, so finding it unchanged after the save shows that full
    // screen skipped the write rather than storing the same numbers again.
    const QByteArray stored = placement(1, 2, 3, 4);
    globalSettingsStore().SetBinary(key("View", "MainWindowPlacement"), stored.constData(), 44);
    ViewOptionsDriver(*m_view).setFullScreen(true);
    m_view->SaveSettings(globalSettingsStore());
    EXPECT_EQ(binary("MainWindowPlacement"), stored);

    ViewOptionsDriver(*m_view).setFullScreen(false);
    m_view->mapPanelShown = true;
    m_view->SaveSettings(globalSettingsStore());
    const QByteArray written = binary("MainWindowPlacement");
    // Stops the test on a wrong size, since the field reads below do not check how many bytes
    // there are.
    ASSERT_EQ(written.size(), 44);
    EXPECT_EQ(field(written, 0), 44);
    EXPECT_EQ(field(written, 7), 50);
    EXPECT_EQ(field(written, 8), 60);
    // The right edge leaves out the map panel: 462 is the default of MapExtentionBarWidth1, so 50
    // + 1000 - 462 gives 588. The left, top and bottom edges stay as they are on the frame.
    EXPECT_EQ(field(written, 9), 50 + 1000 - 462);
    EXPECT_EQ(field(written, 10), 60 + 600);
}

TEST_F(ViewSettingsTest, StoredPlacementSetsGeometryAndStateUnlessKept)
{
    m_frame.setGeometry(10, 10, 400, 300);
    // The edges 200, 150, 1000 and 750 make a window of 800 by 600, and the show value 3 asks for
    // a maximised one.
    const QByteArray stored = placement(200, 150, 1000, 750, 3);
    globalSettingsStore().SetBinary(key("View", "MainWindowPlacement"), stored.constData(), 44);
    // Passing true keeps the window where it is, in state as well as in geometry. The second load,
    // with false, uses the same stored bytes, so the argument alone makes the difference.
    m_view->LoadSettings(globalSettingsStore(), true);
    EXPECT_EQ(m_frame.geometry(), QRect(10, 10, 400, 300));
    EXPECT_FALSE(m_frame.windowState() & Qt::WindowMaximized);
    m_view->LoadSettings(globalSettingsStore(), false);
    EXPECT_TRUE(m_frame.windowState() & Qt::WindowMaximized);
    // A maximised window's own geometry is that of the screen, so the stored rectangle is looked
    // for in the geometry it would return to.
    EXPECT_EQ(m_frame.normalGeometry(), QRect(200, 150, 800, 600));
}

// Importing a settings file changes what the file holds but not where the window is.
TEST_F(ViewSettingsTest, ImportFromSettingsFileKeepsThePlacement)
{
    const QString file = path("import.xml");
    settings_test::writeFile(file, "<preferences><RegistrySettings/></preferences>");
    // A store of its own, opened on the import file, so the values do not pass through the global
    // one. The file needs its root elements before it can be opened and filled.
    CSettingsStore store;
    ASSERT_TRUE(store.Open(file));
    store.SetDWORD(key("Gif", "GifFps"), 25);
    store.SetString(key("Tools", "ScreenshotsFileNameMask"), q("[name]"));
    const QByteArray stored = placement(300, 300, 900, 800);
    store.SetBinary(key("View", "MainWindowPlacement"), stored.constData(), 44);
    m_frame.setGeometry(10, 20, 500, 400);
    m_view->LoadSettings(store, true);
    EXPECT_EQ(realview::savedOption(*m_view, q("GifFps")), 25);
    // The folder keeps its default because the file holds no value for it; the mask comes from the
    // file.
    EXPECT_EQ(ViewOptionsDriver(*m_view).strings(), q("|user_pictures_dir|[name]"));
    EXPECT_EQ(m_frame.geometry(), QRect(10, 20, 500, 400));
}

// A stored binary of another size than the option's leaves the option alone.
TEST_F(ViewSettingsTest, WrongSizeBinariesAreIgnored)
{
    // One buffer serves all the wrong sizes, so it has to be at least as long as the largest of
    // them, 91 bytes.
    const QByteArray bytes(120, '\x11');
    m_frame.setGeometry(10, 20, 500, 400);
    // Sizes err in both directions. The placement needs 44 bytes and gets 40, the camera size
    // needs 8 and gets 4, the camera position needs 8 and gets 12, and the three colours need 12
    // and get 16. A check that refused only short values would not be enough.
    const struct
    {
        const char *name;
        std::uint32_t size;
    } rows[] = {{"MainWindowPlacement", 40}, {"ExtraCamSize", 4}, {"ExtraCamPos", 12}, {"clrSettings", 16}};
    for (const auto &row : rows)
        globalSettingsStore().SetBinary(key("View", row.name), bytes.constData(), row.size);
    // One byte short of the 92 that a LOGFONTW takes.
    globalSettingsStore().SetBinary(key("Subtitles", "SubsFont"), bytes.constData(), 91);
    m_view->LoadSettings(globalSettingsStore(), false);
    ViewOptionsDriver access(*m_view);
    EXPECT_EQ(m_frame.geometry(), QRect(10, 20, 500, 400));
    EXPECT_EQ(access.cameraSize(), QSize(185, 155));
    EXPECT_EQ(access.cameraPos(), QPoint(-1, -1));
    EXPECT_EQ(access.colours(), (std::array<COLORREF, 3>{0xE6E6E6, 0x32A4FB, 0x7E7E7E}));
    EXPECT_EQ(access.font().lfFaceName, q("Arial"));

    // The right sizes are taken, the colours among them.
    const std::int32_t colours[3] = {1, 2, 3};
    // Shows that the colours kept their defaults above because of the size, not because the value
    // is never read.
    globalSettingsStore().SetBinary(key("View", "clrSettings"), colours, 12);
    m_view->LoadSettings(globalSettingsStore(), false);
    EXPECT_EQ(access.colours(), (std::array<COLORREF, 3>{1, 2, 3}));
}

// The stored language switches the interface only when it names another file that exists.
TEST_F(ViewSettingsTest, StoredLanguageSwitchesOnlyToAnotherExistingFile)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("lang"));
    for (const char *name : {"eng.xml", "deu.xml"})
        settings_test::writeFile(folder + u'/' + QLatin1String(name),
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<XMLLang id=\"0\" version=\"1\" language=\"L\"></XMLLang>\n");
    // Makes eng.xml the current file before the rows run, since a stored name holds no folder and
    // has to be found next to it.
    m_app.ChangeLanguage(folder + q("/eng.xml"));
    ASSERT_EQ(m_app.GetLanguageFilePath(), folder + q("/eng.xml"));
    // The rows run on one application object and build on each other, so the one that switches
    // comes last; after it the earlier expectations would no longer hold.
    const struct
    {
        const char *stored;
        const char *expected;
    } rows[] = {{"eng.xml", "/eng.xml"}, {"missing.xml", "/eng.xml"}, {"", "/eng.xml"}, {"deu.xml", "/deu.xml"}};
    for (const auto &row : rows) {
        globalSettingsStore().SetString(key("View", "LNG"), q(row.stored));
        m_view->LoadSettings(globalSettingsStore(), false);
        EXPECT_EQ(m_app.GetLanguageFilePath(), folder + QLatin1String(row.expected)) << row.stored;
    }
    m_view->SaveSettings(globalSettingsStore());
    std::uint32_t count = 0;
    globalSettingsStore().GetString(key("View", "LNG"), nullptr, &count);
    // Seven characters of deu.xml and the closing null. A full path would be longer, so the store
    // is left with the bare file name.
    EXPECT_EQ(count, 8u);
}

// Each page's hand-back takes its values, applies what changed and saves at once.
TEST_F(ViewSettingsTest, PreferencePagesApplyWhatChangedAndSave)
{
    m_view->setSource(q("/media/clip.MP4"));
    // The page starts from its own defaults and four values are changed. Only two apply steps
    // follow: the backup setting acts on the timer instead, and changing IndexMPEG is simply
    // saved.
    prefs::ControlPreferences control;
    control.m_AutoBackupProjects1 = 0;
    control.m_NavigateToInterlacedFields = 0;
    control.m_DisableVideoFrameAlignment = 1;
    control.m_IndexMPEG = 0;
    m_view->SetControlPreferences(control);
    EXPECT_FALSE(m_view->KillTimer(shell::kTimerAutoBackup)); // switched off: the timer is gone
    EXPECT_EQ(m_view->calls, (QStringList{q("ReloadForInterlacedFields"), q("ApplyTimeDisplaySetting")}));
    EXPECT_EQ(dword("Controls", "IndexMPEG"), 0u);
    EXPECT_EQ(dword("Controls", "DisableVideoFrameAlignment"), 1u);

    m_view->calls.clear();
    // Turns the option off behind the page's back. The page still carries its default, so handing
    // it over counts as switching the synchronisation on, and that alone asks for the library to
    // be dropped on the timeline. The values applied before are now equal and cause no second
    // reload.
    ViewOptionsDriver(*m_view).setSyncOff();
    control.m_AutoBackupProjects1 = 1;
    m_view->SetControlPreferences(control);
    // KillTimer succeeds only for a running timer, so it serves as the check and also stops the
    // timer.
    EXPECT_TRUE(m_view->KillTimer(shell::kTimerAutoBackup));
    EXPECT_EQ(m_view->calls, QStringList{q("DropAllMediaLibraryItemsToTimeline")});

    // Each row is compared with what the row before it left behind. The first equals the defaults
    // and applies nothing, and the second changes the renderer. The third keeps renderer 2 yet
    // asks for the renderer settings again, so a change in one of the other values also leads
    // there.
    const struct
    {
        prefs::PlaybackPreferences page;
        QStringList calls;
    } rows[] = {
        {{0, 0, 1, 0}, {}},
        {{2, 0, 1, 0}, {q("ApplyRendererSettings")}},
        {{2, 1, 0, 1}, {q("ApplyRendererSettings"), q("ApplyAviDemuxerSetting")}},
    };
    for (const auto &row : rows) {
        m_view->calls.clear();
        m_view->SetPlaybackPreferences(row.page);
        EXPECT_EQ(m_view->calls, row.calls);
        // Read without a call to SaveSettings, which shows that handing over the page has already
        // saved.
        EXPECT_EQ(dword("PlayBack", "VideoRenderer"), static_cast<std::uint32_t>(row.page.m_VideoRenderer));
        EXPECT_EQ(dword("PlayBack", "PlayIntervalsMarkedAsCutOut"),
                  static_cast<std::uint32_t>(row.page.m_PlayIntervalsMarkedAsCutOut));
    }

    m_view->calls.clear();
    // The first call takes the mode from its default 1 to 0 and applies it. The second brings the
    // same value, so one recorded step is expected for the two calls.
    m_view->SetSmartTrimmingPreferences({0});
    m_view->SetSmartTrimmingPreferences({0});
    EXPECT_EQ(m_view->calls, QStringList{q("ApplyAccuracyMode")});
    m_view->SetGifExportPreferences({50, 5, 20, 1});
    EXPECT_EQ(dword("Gif", "GifMaxFrames"), 20u);

    prefs::ViewPreferences view;
    view.m_clrSettings = {1, 2, 3};
    view.m_ShowMediaLibrary = 0;
    m_view->SetViewPreferences(view);
    // Each colour is stored as four bytes, lowest first. The length is given because the text
    // contains zero bytes and would otherwise end at the first one.
    EXPECT_EQ(binary("clrSettings"), QByteArray("\x01\0\0\0\x02\0\0\0\x03\0\0\0", 12));
    EXPECT_EQ(dword("View", "ShowMediaLibrary"), 0u);
}

} // namespace

namespace {

// The values a preferences file holds, in file order, as "Section\Name type value" (an empty
// value has no text).
QStringList storedValues(const QString &file)
{
    // Relies on the store writing one value per line. The groups catch the name, the type and the
    // text; a value closed with "/>" has no text, so the third group is empty and the result ends
    // in a space. The back reference makes the closing tag match the opening one.
    static const QRegularExpression valueLine(
        q(R"re(^<(\w+) xmlns:dt="[^"]*" dt:dt="([^"]+)"(?:/>|>(.*)</\1>)$)re"));
    static const QRegularExpression keyLine(q(R"(^<(\w+)>$)"));
    QStringList values;
    QString section;
    // An opening tag without attributes becomes the current section, and the values after it
    // belong there. Outer elements match as well but are replaced by the next tag inside them.
    // Closing tags match neither pattern and are passed over. Trimming takes off the indentation
    // and line ends.
    for (const QByteArray &line : settings_test::readFile(file).split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (const auto value = valueLine.match(text); value.hasMatch())
            values.append(section + u'\\' + value.captured(1) + u' ' + value.captured(2) + u' ' + value.captured(3));
        else if (const auto key = keyLine.match(text); key.hasMatch())
            section = key.captured(1);
    }
    return values;
}

// Writes the smallest file the store is opened on here and returns its path, so the call can stand
// directly inside Open.
QString emptyPreferences(const QString &file)
{
    settings_test::writeFile(file, "<preferences><RegistrySettings/></preferences>");
    return file;
}

// Every value a save writes, in the order it writes them: on a first start, and after reading a
// store that holds every value away from its default. A null stored value is not in the store; a
// null saved value is not written.
TEST_F(ViewSettingsTest, SaveWritesEveryValueInItsOrder)
{
    // The columns are plain pointers because null and an empty text mean different things here:
    // the window title is written although it is empty, while the language is not written at all.
    struct Row
    {
        const char *key, *type, *firstStart, *stored, *saved;
    };
    // The order of the rows is itself checked, so a new option needs its row at the place where
    // the save writes it. Most rows save what was stored. Exceptions show a rule: the override
    // switches turn 5 and 7 into 1, playing cut out intervals goes back to 0, and IgnoreTrimErrors
    // is not written while it is on without a lasting answer. The map type 445 becomes 0, which
    // supposes that the view finds no map pages.
    const Row rows[] = {
        // clang-format off
        {"View\\ShowMenu", "i4", "1", "0", "0"},
        {"View\\ShowInputOutputPanel1", "i4", "0", "1", "1"},
        {"View\\CompareFilesMode", "i4", "0", "1", "1"},
        {"View\\ShowSplash", "i4", "1", "0", "0"},
        {"View\\ShowInfoItemSystemMenu", "i4", "1", "0", "0"},
        {"View\\ShowLogoOnVideoWindowBackGround", "i4", "1", "0", "0"},
        {"View\\MainFrameWindowTitle", "string", "", "My cuts", "My cuts"},
        {"View\\MapExtentionBarWidth1", "i4", "462", "500", "500"},
        {"View\\CurSensorsWindowHeight1", "i4", "102", "120", "120"},
        {"View\\MapEnabled", "i4", "1", "0", "0"},
        {"View\\MapTypeIndex", "i4", "0", "445", "0"},
        {"View\\SensorsEnabled", "i4", "1", "0", "0"},
        {"View\\EditPanelVisibleButtonIndex", "i4", "1", "2", "2"},
        {"View\\DeselectVisibleButtonIndex", "i4", "0", "1", "1"},
        {"View\\ShowThumbNails", "i4", "1", "0", "0"},
        {"View\\ShowAudioCurve", "i4", "1", "0", "0"},
        {"View\\ShowTimeSwitchWarnings1", "i4", "0", "1", "1"},
        {"View\\SavedTimeMode", "i4", "1", "0", "0"},
        {"View\\MediaLibraryHeight", "i4", "300", "250", "250"},
        {"View\\SpeedDimensions", "i4", "1", "0", "0"},
        {"View\\MainWindowPlacement", "bin.base64", "LAAAAAAAAAABAAAA/////////////////////wAAAAAAAAAAgAIAAOABAAA=",
         "LAAAAAAAAAABAAAA/////////////////////2QAAABQAAAAsAQAAAwDAAA=",
         "LAAAAAAAAAABAAAA/////////////////////2QAAABQAAAAsAQAAAwDAAA="},
        {"View\\ExtraCamShow", "i4", "1", "0", "0"},
        {"View\\ExtraCamSize", "bin.base64", "uQAAAJsAAAA=", "QAEAAPAAAAA=", "QAEAAPAAAAA="},
        {"View\\ExtraCamPos", "bin.base64", "//////////8=", "2P///xkAAAA=", "2P///xkAAAA="},
        {"View\\ShowTutorial1", "i4", "0", "1", "1"},
        {"View\\ShowMediaLibrary", "i4", "1", "0", "0"},
        {"View\\clrSettings", "bin.base64", "5ubmAPukMgB+fn4A", "AwIBAAYFBAAJCAcA", "AwIBAAYFBAAJCAcA"},
        {"View\\DisplayExtendedPlaylist1", "i4", "1", "0", "0"},
        {"View\\CollapseCutOutIntervals", "i4", "1", "0", "0"},
        {"View\\LNG", "string", nullptr, "deu.xml", nullptr},
        {"Controls\\CloseAppAfterTrim", "i4", "0", "1", "1"},
        {"Controls\\AskTrimmDestFileName", "i4", "1", "0", "0"},
        {"Controls\\NavigateToInterlacedFields", "i4", "1", "0", "0"},
        {"Controls\\DisableVideoFrameAlignment", "i4", "0", "1", "1"},
        {"Controls\\PaddingOnMpegTS", "i4", "0", "1", "1"},
        {"Controls\\KeepMPEGTSInfo", "i4", "0", "1", "1"},
        {"Controls\\KeepMPEGClosedCaptions", "i4", "0", "1", "1"},
        {"Controls\\SingleThreadModeMPEG2Encoder", "i4", "0", "1", "1"},
        {"Controls\\HintRTPOption1", "i4", "0", "1", "1"},
        {"Controls\\IndexMPA", "i4", "1", "0", "0"},
        {"Controls\\IndexMPEG", "i4", "1", "0", "0"},
        {"Controls\\ApplyProjectSettingsOnOpenedFiles", "i4", "0", "1", "1"},
        {"Controls\\ShowWarnOnApplyProjectSettingsOnOpenedFiles", "i4", "1", "0", "0"},
        {"Controls\\DontSaveRecentFileList", "i4", "0", "1", "1"},
        {"Controls\\DontAddMarkerOnMarker", "i4", "0", "1", "1"},
        {"Controls\\ShowMessageAfterSavingScreenshot", "i4", "1", "0", "0"},
        {"Controls\\AutoBackupProjects1", "i4", "1", "0", "0"},
        {"Controls\\IgnoreTrimErrors", "i4", "0", "1", nullptr},
        {"Controls\\UseKeyFramesOnSlider", "i4", "0", "1", "1"},
        {"Controls\\UseKeyFramesOnMarkers", "i4", "0", "1", "1"},
        {"Controls\\VolumeMute", "i4", "0", "1", "1"},
        {"Controls\\ShowKFrameDlg", "i4", "0", "1", "1"},
        {"Controls\\SwitchMarkersType", "i4", "0", "1", "1"},
        {"Controls\\SyncMedialibraryAndTimeline", "i4", "1", "0", "0"},
        {"Controls\\ConfirmDeleteFileFromTimeline", "i4", "1", "0", "0"},
        {"Subtitles\\OverrideSubsPlacement", "i4", "0", "5", "1"},
        {"Subtitles\\SubsX", "i4", "50", "40", "40"},
        {"Subtitles\\SubsY", "i4", "90", "80", "80"},
        {"Subtitles\\OverrideSubsFont", "i4", "0", "7", "1"},
        {"Subtitles\\SubsColor", "i4", "16777215", "255", "255"},
        {"Subtitles\\SubsFont", "bin.base64",
         "8v///wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAEEAcgBpAGEAbAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
         "7P///wAAAAAAAAAAAAAAALwCAAABAAAAAAAAAEQAZQBqAGEAVgB1ACAAUwBhAG4AcwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
         "7P///wAAAAAAAAAAAAAAALwCAAABAAAAAAAAAEQAZQBqAGEAVgB1ACAAUwBhAG4AcwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
        {"Gif\\GifDelay", "i4", "100", "50", "50"},
        {"Gif\\GifFps", "i4", "10", "25", "25"},
        {"Gif\\GifMaxFrames", "i4", "200", "300", "300"},
        {"Gif\\GifExportMode", "i4", "2", "1", "1"},
        {"PlayBack\\VideoRenderer", "i4", "0", "2", "2"},
        {"PlayBack\\RestoreFramesWithErrorAVC", "i4", "0", "1", "1"},
        {"PlayBack\\PlayIntervalsMarkedAsCutOut", "i4", "0", "1", "0"},
        {"PlayBack\\AviDemuxer", "i4", "1", "0", "0"},
        {"SmartTrimming\\DefaultTrimmAccuracyMode", "i4", "1", "0", "0"},
        {"Tools\\Log", "i4", "0", "1", "0"},
        {"Tools\\JoinerBarState", "i4", "0", nullptr, "0"},
        {"Tools\\BatchAutoFileNaming", "i4", "0", "1", "1"},
        {"Tools\\ScreenshotFilePath", "string", "user_pictures_dir", "/home/me/shots/", "/home/me/shots/"},
        {"Tools\\ScreenshotsFileNameMask", "string", "[time]", "[name]_[time]", "[name]_[time]"},
        // clang-format on
    };
    // Takes the column as a pointer to member, so one function builds both expected lists in the
    // format of storedValues. Rows with null in that column are left out, and an empty text gives
    // the same trailing space as a value without text.
    const auto expected = [&rows](const char *Row::*column) {
        QStringList values;
        for (const Row &row : rows)
            if (const char *value = row.*column)
                values.append(q(row.key) + u' ' + q(row.type) + u' ' + q(value));
        return values;
    };

    // The geometry ends up in the saved placement, so it must be fixed before the save for the
    // first column to hold.
    m_frame.setGeometry(0, 0, 640, 480);
    m_view->LoadSettings(globalSettingsStore(), false);
    CSettingsStore firstStart;
    ASSERT_TRUE(firstStart.Open(emptyPreferences(path("first.xml"))));
    m_view->SaveSettings(firstStart);
    // Joined into one text, so a failed comparison points out the lines that differ instead of
    // printing two whole lists.
    EXPECT_EQ(storedValues(path("first.xml")).join(u'\n').toStdString(),
              expected(&Row::firstStart).join(u'\n').toStdString());

    CSettingsStore &stored = globalSettingsStore();
    for (const auto &row : rows) {
        // Leaves the store without the value, so the option has to be saved from its default.
        if (!row.stored)
            continue;
        // Hides the fixture's path() inside this loop; the calls after the loop use the function
        // again.
        const QString path = q("HKEY_CURRENT_USER\\Software\\Clipwright\\") + q(row.key);
        if (q(row.type) == q("i4"))
            stored.SetDWORD(path, q(row.stored).toUInt());
        else if (q(row.type) == q("string"))
            stored.SetString(path, q(row.stored));
        else {
            // The table holds binary values as base64 text, the form they have in the file, while
            // the store takes the raw bytes.
            const QByteArray bytes = QByteArray::fromBase64(row.stored);
            stored.SetBinary(path, bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        }
    }
    // The geometry is deliberately not set on this frame: it has to come from the stored placement
    // for the last column to match.
    platform::ui::FrameWindow frame;
    auto loaded = makeView(frame);
    loaded->LoadSettings(stored, false);
    CSettingsStore saved;
    // Saving into an empty file shows which values this save writes. In the store just filled, a
    // value left unwritten would still be there and look as if it had been saved.
    ASSERT_TRUE(saved.Open(emptyPreferences(path("saved.xml"))));
    loaded->SaveSettings(saved);
    EXPECT_EQ(storedValues(path("saved.xml")).join(u'\n').toStdString(),
              expected(&Row::saved).join(u'\n').toStdString());
}

} // namespace
