/*
 * Checks what the view shows and paints around a loaded file: the information labels, the
 * duration, the painted lines and fills in several window modes, the caption fonts, the library's
 * view buttons and the hiding of the map controls. The fixture prepares the registry files, and
 * each of its tests then starts the program, loads a file and reads labels by dialog id or samples
 * pixels of an image the view painted. Tablet mode is chosen by replacing the interaction-mode
 * query and sending the settings-change message that makes the view ask again. The font test needs
 * no view, and some tests also save screenshots.
 */
#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/InformationCaptions.h"
#include "shell/UserInteractionMode.h"
#include "shell/panels/LayoutPanel.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/CSettingsStore.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/SettingsTestSupport.h"
#include "RealViewSupport.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using clipwright::test::q;
using clipwright::test::TestEnv;

namespace {

// The real view, with its settings save reachable.
class InformationView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    using CSheartailAppView::SaveSettings;
};

// SetUp only prepares the surroundings, so a test has to call start() or restart() before it
// touches m_view or m_frame. Both are plain pointers into the running program and change with each
// restart.
class ViewInformationPanelTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        // The hive files and the mode query have to be in place before start() runs the program.
        // The failing query keeps the mode of the machine out of the tests, and setting it here
        // also undoes a tablet query left by an earlier test.
        platform::registry::setHiveFiles(m_user, TestEnv::binDir() + q("/machine.reg"));
        shell::SetUserInteractionModeQuery([](platform::ui::WindowHandle, std::int32_t &) { return E_FAIL; });
    }
    void TearDown() override
    {
        realview::EndProgram(m_app, m_view);
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(realview::StartProgram(m_app, m_view));
        // The top-level window is given a fixed size so that the layout and the sampled pixels are
        // comparable. Events are processed at once so that the resize has reached the view before
        // the test goes on.
        m_frame = m_view->GetWidget()->window();
        m_frame->resize(1280, 800);
        QCoreApplication::processEvents();
    }

    void restart()
    {
        // On the first call there is no program yet and this is skipped. Later calls close the
        // source and end the old instance before a new one starts, so values of an earlier file
        // cannot linger in the labels.
        if (m_app) {
            m_view->CloseCurrentSource();
            m_app->ExitInstance();
            m_app.reset();
        }
        start();
    }

    bool load(const char *name)
    {
        m_view->LoadFile(TestEnv::fixture(q(name)), false, false);
        QCoreApplication::processEvents();
        // Success is judged by the view's own loaded state after the pending events have run, not
        // by the call that started the load.
        return m_view->IsSourceLoaded();
    }

    // The cast result is dereferenced directly, so the id must belong to a CSkinStatic of the
    // current view.
    controls::CSkinStatic &label(int id) { return *dynamic_cast<controls::CSkinStatic *>(m_view->GetDlgItem(id)); }

    // The view's own painting alone, without the controls over it.
    QImage painted()
    {
        QImage image(m_view->GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
        // None of the colours the tests expect is magenta, so a place that OnDraw leaves untouched
        // fails its pixel check instead of passing by chance.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        m_view->OnDraw(painter);
        return image;
    }

    // Saves a picture for people to look at. Only the saving is checked; the content is compared
    // with nothing.
    static void shot(QWidget *window, const char *name)
    {
        const QString review = TestEnv::binDir() + q("/../review");
        QDir().mkpath(review);
        EXPECT_TRUE(window->grab().save(QDir(review).absoluteFilePath(q(name))));
    }

    void previewItem(const char *name)
    {
        auto info = std::make_unique<MediaLibraryItemInfo>();
        info->m_path = TestEnv::fixture(q(name));
        // Starts as a failure, so a probe that never writes the result is caught by the assertion
        // below.
        HRESULT hr = E_FAIL;
        info->m_probe.SetProfile(QStringLiteral("dmx<type:MP4>_KV__dmx<type:FLV>_KV"));
        info->m_probe.ProbeFile(info->m_path, nullptr, 0, &hr, kProbeStreams);
        ASSERT_EQ(hr, S_OK);
        info->SetItemId(1);
        // The preview player is handed a plain pointer to the item, so the fixture keeps the item
        // alive. TearDown ends the program before the members are destroyed.
        m_item = std::move(info);
        m_view->CreatePreviewPlayer({m_item.get()});
        ASSERT_NE(m_view->GetPreviewMpegPlayer(), nullptr);
    }

    std::unique_ptr<CSheartailAppApp> m_app;
    InformationView *m_view = nullptr;
    QWidget *m_frame = nullptr;
    std::unique_ptr<MediaLibraryItemInfo> m_item;
    platform::ui::ModalScript m_script;
};

} // namespace

// The values for nothing loaded and for loaded files: the name and size of the media file behind
// the editing tab's project, the codecs of the file's own streams (not the decoded ones the
// timeline's pins carry), and an empty description (and tooltip) for a previewed stream outside
// the player's list, in place of the one before.
TEST_F(ViewInformationPanelTest, ValuesOfLoadedFiles)
{
    // Both lambdas look the label up on each call, because restart() replaces the view and a kept
    // reference would point into the old one.
    const auto text = [this](int id) { return label(id).GetText(); };
    const auto tip = [this](int id) { return label(id).GetTooltipText(); };
    // The mkv row selects audio index 1 and expects Vorbis2. The last row selects video index 3,
    // which the file does not have, so the video text is empty while the audio still reads AAC.
    const struct
    {
        const char *file;
        int previewVideo, previewAudio; // -1 leaves the selection's own
        const char *video, *audio;
    } rows[] = {
        {nullptr, -1, -1, "", ""},
        {"mp4_h264_aac.mp4", -1, -1, "MPEG4 AVC", "AAC"},
        {"audio_pcm.wav", -1, -1, "", "PCM"},
        {"mkv_aac_vorbis.mkv", -1, 1, "", "Vorbis2"},
        {"mp4_h264_aac.mp4", 3, -1, "", "AAC"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file ? row.file : "nothing");
        restart();
        if (!row.file) {
            for (const int id : {1024, 1025, 1026, 1027, 1028, 1030}) {
                SCOPED_TRACE(id);
                EXPECT_EQ(text(id), QString());
            }
            continue;
        }
        ASSERT_TRUE(load(row.file));
        if (row.previewVideo >= 0 || row.previewAudio >= 0) {
            CDialogStreamSelection *selection = m_view->GetStreamSelection();
            ASSERT_NE(selection, nullptr);
            // Slot 0 is the video stream and slot 1 the audio stream. Starting from the current
            // selection leaves a slot unchanged where the row says -1.
            PreviewStreamIndexes indexes = selection->GetPreviewStreamIndexes();
            if (row.previewVideo >= 0)
                indexes[0] = row.previewVideo;
            if (row.previewAudio >= 0)
                indexes[1] = row.previewAudio;
            selection->RestorePreviewStreams(indexes);
            m_view->UpdateMovieInformation();
        }
        EXPECT_EQ(text(1024), q(row.file));
        // The label holds just the file name and its tooltip the whole path. Comparing QFileInfo
        // objects asks whether both mean the same file, however the path is spelled.
        EXPECT_EQ(QFileInfo(tip(1024)), QFileInfo(TestEnv::fixture(q(row.file))));
        // Written in the information colour, a grey, like the values under it.
        if (m_view->options().m_ShowInputOutputPanel1 == 0)
            m_view->TogglePanel(shell::kCmdPanelInputOutput);
        m_view->RecalcLayout();
        const QImage name = m_view->GetDlgItem(shell::kCtlInputFileLabel)->grab().toImage();
        // Starts at the background grey and keeps the brightest pixel found, which is the core of
        // a letter rather than its blended edge. If no text were drawn, ink would stay at 0x46
        // (70) and miss the limit of 0x60 (96) below.
        QRgb ink = qRgb(0x46, 0x46, 0x46);
        for (int y = 0; y < name.height(); ++y)
            for (int x = 0; x < name.width(); ++x)
                if (qGray(name.pixel(x, y)) > qGray(ink))
                    ink = name.pixel(x, y);
        EXPECT_GT(qGray(ink), 0x60);
        // A grey has nearly equal channels, so red and blue may differ by 8 at most; a coloured
        // text would exceed that.
        EXPECT_LE(std::abs(qRed(ink) - qBlue(ink)), 8) << std::hex << ink;
        const std::int64_t bytes = QFileInfo(TestEnv::fixture(q(row.file))).size();
        EXPECT_EQ(text(1026), FormatSize(bytes));
        EXPECT_EQ(tip(1026), FormatSizeInUnit(bytes, 4));
        EXPECT_TRUE(tip(1026).contains(q(" B / ")));
        EXPECT_EQ(text(1030), q("-/-"));
        EXPECT_EQ(tip(1030), q("Click Size button"));
        EXPECT_FALSE(text(1025).isEmpty());
        EXPECT_EQ(tip(1025), text(1025));
        EXPECT_EQ(label(1178).GetText(), q("/ ") + text(1025));
        for (const auto &[id, expected] : {std::pair{1027, row.video}, std::pair{1028, row.audio}}) {
            SCOPED_TRACE(id);
            // An empty expectation demands an empty label and an empty tooltip. Otherwise only the
            // start is compared, so the label may carry further details after the codec name.
            if (*expected == 0) {
                EXPECT_EQ(text(id), QString());
                EXPECT_EQ(tip(id), QString());
            } else {
                EXPECT_TRUE(text(id).startsWith(q(expected))) << text(id).toStdString();
                EXPECT_FALSE(tip(id).isEmpty());
            }
        }
        for (const int id : {1316, 1317})
            EXPECT_FALSE(m_view->GetDlgItem(id)->isVisible());
    }
}

// The duration comes from the Player tab's preview while one exists, else from the timeline.
TEST_F(ViewInformationPanelTest, DurationOfPreviewOrTimeline)
{
    start();
    ASSERT_TRUE(load("mp4_h264_aac.mp4"));
    const QString edited = label(1025).GetText();
    previewItem("mp4_h264_aac_10s_front.mp4");
    m_view->UpdateDurationInfo();
    const QString previewed = label(1025).GetText();
    // The two files must give different texts, or the return to the edited duration at the end
    // would prove nothing.
    EXPECT_NE(previewed, edited);
    EXPECT_EQ(label(1178).GetText(), q("/ ") + previewed);
    m_view->DestroyPreviewPlayer();
    m_view->UpdateDurationInfo();
    EXPECT_EQ(label(1025).GetText(), edited);
}

// The view's own painting, sampled at its places: the fill, the separator over the timeline, the
// black line above the editing row, the band over the video window and the captions' panel.
TEST_F(ViewInformationPanelTest, PaintingRows)
{
    start();
    ASSERT_TRUE(load("mp4_h264_aac.mp4"));
    QWidget *view = m_view->GetWidget();
    QWidget *timeline = m_view->GetSlider().GetWidget();
    QWidget *video = m_view->GetDlgItem(shell::kCtlVideoWindow);
    const QRgb fill = qRgb(0x46, 0x46, 0x46), line = qRgb(0x31, 0x31, 0x31), black = qRgb(0, 0, 0);
    // The rows share one running program, so each one first brings the mode, the panel and the
    // window size to its own values, whatever the row before left.
    const struct
    {
        const char *name;
        QSize frame;
        bool panel, tablet, hideVideo;
    } rows[] = {
        {"normal", {1280, 800}, true, false, false},
        {"panel off", {1280, 800}, false, false, false},
        {"small", {900, 640}, true, false, false},
        {"tablet", {1600, 1000}, true, true, false},
        {"video hidden", {1280, 800}, true, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (m_view->IsTabletMode() != row.tablet) {
            // The row is captured by copy because the query stays installed after this pass of the
            // loop. The message below makes the view ask it again.
            shell::SetUserInteractionModeQuery([row](platform::ui::WindowHandle, std::int32_t &mode) {
                mode = row.tablet ? 1 : 0;
                return S_OK;
            });
            m_view->SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"UserInteractionMode"));
        }
        ASSERT_EQ(m_view->IsTabletMode(), row.tablet);
        // The command flips the panel, so it is sent only when the present state differs from the
        // wanted one.
        if ((m_view->options().m_ShowInputOutputPanel1 != 0) != row.panel)
            m_view->TogglePanel(shell::kCmdPanelInputOutput);
        m_frame->resize(row.frame);
        QCoreApplication::processEvents();
        m_view->RecalcLayout();
        video->setVisible(!row.hideVideo);
        const QImage image = painted();
        // The image is in the view's coordinates, so both child rectangles are mapped into them
        // before pixels are picked relative to their edges.
        const QRect t(timeline->mapTo(view, QPoint(0, 0)), timeline->size());
        const QRect v(video->mapTo(view, QPoint(0, 0)), video->size());
        EXPECT_EQ(image.pixel(t.center().x(), t.top() - 1), line);
        // The black line is counted from the bottom edge, 48 pixels up in normal mode and 96 in
        // tablet mode.
        EXPECT_EQ(image.pixel(5, image.height() - (row.tablet ? 96 : 48)), black);
        EXPECT_EQ(image.pixel(v.center().x(), v.top() - 3), line);
        // With the video window hidden, the view paints the line colour at its centre; with it
        // shown, the plain fill is found there.
        EXPECT_EQ(image.pixel(v.center().x(), v.center().y()), row.hideVideo ? line : fill);
        EXPECT_EQ(image.pixel(image.width() - 2, 3), line);
        // The panel: captions in the information colour beside the input button, nothing otherwise.
        const shell::ViewLayoutState &state = m_view->panels().layout.State();
        QWidget *input = m_view->GetDlgItem(shell::kCtlInput);
        // A strip of 60 by 140 pixels that starts just below the input button and 10 pixels in
        // from its left edge, where the captions are drawn.
        const QRect captions(input->x() + 10, input->geometry().bottom() + 2, 60, 140);
        int captionPixels = 0;
        for (int y = captions.top(); y <= captions.bottom(); ++y)
            for (int x = captions.left(); x <= captions.right(); ++x)
                captionPixels += image.pixel(x, y) != fill ? 1 : 0;
        // Of the strip's 8400 pixels, more than 20 must differ from the fill when the panel is on,
        // and no more than 20 when it is off. Counting keeps the check independent of the letter
        // shapes.
        EXPECT_EQ(captionPixels > 20, row.panel);
        if (row.panel) {
            QWidget *save = m_view->GetDlgItem(shell::kCtlOutput);
            EXPECT_GE(state.panelLeft, 0);
            EXPECT_EQ(image.pixel(state.panelLeft + 2, save->y() - 3), line);
        } else {
            // With the panel off, the layout reports -1 as its left edge instead of a coordinate.
            EXPECT_EQ(state.panelLeft, -1);
        }
        // The row may have hidden the video window, and the next one has to start with it shown.
        video->show();
    }
    if (m_view->options().m_ShowInputOutputPanel1 == 0)
        m_view->TogglePanel(shell::kCmdPanelInputOutput);
}

// Full screen without a preview player: the lines around the timeline and across the top; with one
// only the fill.
TEST_F(ViewInformationPanelTest, FullScreenPainting)
{
    start();
    ASSERT_TRUE(load("mp4_h264_aac.mp4"));
    // The order matters: the preview player made in the second pass is not destroyed again, so the
    // pass without one has to come first.
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview player" : "editing player");
        if (preview)
            previewItem("mp4_h264_aac_10s_front.mp4");
        m_view->EnterFullScreen();
        ASSERT_TRUE(m_view->IsFullScreen());
        const QImage image = painted();
        // Row 38 tells the cases apart: the dark line with the editing player, the plain fill with
        // a preview player. Row 20 is fill in both.
        EXPECT_EQ(image.pixel(image.width() / 2, 38), preview ? qRgb(0x46, 0x46, 0x46) : qRgb(0x21, 0x21, 0x21));
        EXPECT_EQ(image.pixel(image.width() / 2, 20), qRgb(0x46, 0x46, 0x46));
        if (!preview)
            shot(m_view->GetWidget()->window(), "info_panel_full_screen.png");
        m_view->LeaveFullScreen();
    }
}

// The pictures of the view with the information panel on and off, in both modes, a file loaded.
TEST_F(ViewInformationPanelTest, ReviewPictures)
{
    start();
    ASSERT_TRUE(load("mp4_h264_aac.mp4"));
    // The pictures need a known start, so the panel is switched on first. The two toggles that
    // follow take it off and back on, and the tablet picture shows it on again.
    if (m_view->options().m_ShowInputOutputPanel1 == 0)
        m_view->TogglePanel(shell::kCmdPanelInputOutput);
    QCoreApplication::processEvents();
    shot(m_frame, "info_panel_on.png");
    m_view->TogglePanel(shell::kCmdPanelInputOutput);
    QCoreApplication::processEvents();
    shot(m_frame, "info_panel_off.png");
    m_view->TogglePanel(shell::kCmdPanelInputOutput);
    shell::SetUserInteractionModeQuery([](platform::ui::WindowHandle, std::int32_t &mode) {
        mode = 1;
        return S_OK;
    });
    m_view->SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"UserInteractionMode"));
    m_frame->resize(1600, 1000);
    QCoreApplication::processEvents();
    shot(m_frame, "info_panel_tablet.png");
}

// The captions' font by the interface language's name, and how far the upper group moves up.
TEST(InformationCaptions, FontByLanguage)
{
    LOGFONTW menu = platform::ui::MakeLogFont(q("Tahoma"), -11);
    // For GERMAN the font passed in decides: Tahoma at -11 when given, Verdana at -9 in bold when
    // not. ENGLISH and the empty name take Verdana even though one is given, and only CHINESE
    // moves the upper group, by 2.
    const struct
    {
        const char *language;
        bool frameFont;
        const char *face;
        int height, weight, lift;
    } rows[] = {
        {"ENGLISH", true, "Verdana", -9, 700, 0},  {"", true, "Verdana", -9, 700, 0},
        {"CHINESE", false, "Verdana", -12, 700, 2}, {"RUSSIAN", false, "Arial", 12, 600, 0},
        {"GERMAN", false, "Verdana", -9, 700, 0},  {"GERMAN", true, "Tahoma", -11, 400, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.language << (row.frameFont ? " with the frame's font" : ""));
        const LOGFONTW font =
            shell::InformationCaptionFont(q(row.language), row.frameFont ? std::optional(menu) : std::nullopt);
        EXPECT_EQ(font.lfFaceName, q(row.face));
        EXPECT_EQ(font.lfHeight, row.height);
        EXPECT_EQ(font.lfWeight, row.weight);
        EXPECT_EQ(shell::InformationCaptionLift(q(row.language)), row.lift);
        // Just the German row with the frame's font is left out, since there the caller's own font
        // comes back. The other rows get a font made for the captions, with a fixed character set
        // and quality.
        if (!row.frameFont || q(row.language) == q("ENGLISH") || q(row.language).isEmpty()) {
            EXPECT_EQ(font.lfCharSet, 204);
            EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
        }
    }
}

// The library's view buttons switch the pane's mode; the choice is stored with the next save.
TEST_F(ViewInformationPanelTest, LibraryViewButtons)
{
    start();
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();
    ASSERT_NE(library, nullptr);
    // The sequence 0, 1, 0 makes sure that both switches really change something, even if the
    // simple view was already on at the start.
    for (const auto &[id, value] : {std::pair{shell::kCtlSimpleView, 0}, std::pair{shell::kCtlExtendedView, 1},
                                    std::pair{shell::kCtlSimpleView, 0}}) {
        SCOPED_TRACE(id);
        m_view->OnCmdMsg(static_cast<UINT>(id), 0);
        EXPECT_EQ(m_view->options().m_DisplayExtendedPlaylist1, value);
        EXPECT_EQ(library->IsListMode(), value == 0);
        m_view->SaveSettings();
        // The 7 is neither of the valid values, so a read that leaves the variable untouched
        // cannot pass for a stored choice.
        std::uint32_t stored = 7;
        EXPECT_TRUE(globalSettingsStore().GetDWORD(
            q("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\DisplayExtendedPlaylist1"), &stored));
        EXPECT_EQ(stored, static_cast<std::uint32_t>(value));
    }
}

// Every way to the map's re-initialisation hides the map and sensors controls again; the map
// pages are not beside the test program, so no provider is chosen.
TEST_F(ViewInformationPanelTest, InitMapHidesThePanels)
{
    start();
    EXPECT_EQ(m_view->options().m_MapTypeIndex, 0);
    platform::ui::Menu *menu = m_view->GetMainFrame()->GetMenu();
    ASSERT_NE(menu, nullptr);
    for (const UINT id : {shell::kCmdGoogleMaps, shell::kCmdYandexMaps}) {
        const UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
        // A menu without the item is accepted as well. That is tested first, because the marker
        // for a missing item is not a set of flags.
        EXPECT_TRUE(state == kMenuStateMissing || (state & MF_CHECKED) == 0) << id;
    }
    // The order counts: the provider set first must still be stored after the other actions, and
    // the close needs the file loaded before it.
    const std::function<void()> actions[] = {
        [this] { m_view->SetMapProvider(445); },
        [this] { m_app->ChangeLanguage(TestEnv::binDir() + q("/Lang_Clipwright/eng.xml")); },
        [this] { ASSERT_TRUE(load("mp4_h264_aac.mp4")); },
        [this] { m_view->CloseCurrentSource(); },
    };
    const char *names[] = {"provider", "language", "load", "close"};
    const int ids[] = {1225, 1226, 1228, 1401, 1402, 1217, 1218};
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        SCOPED_TRACE(names[i]);
        // The controls are shown by hand before each action, so finding them hidden afterwards can
        // only be the work of that action.
        for (const int id : ids)
            if (QWidget *control = m_view->GetDlgItem(id))
                control->show();
        ASSERT_NE(m_view->GetMapBrowser().GetWidget(), nullptr);
        m_view->GetMapBrowser().GetWidget()->show();
        m_view->GetSensorsWindow().GetWidget()->show();
        actions[i]();
        for (const int id : ids) {
            SCOPED_TRACE(id);
            QWidget *control = m_view->GetDlgItem(id);
            ASSERT_NE(control, nullptr);
            // isVisibleTo looks at the hidden state up to the view alone, so the result does not
            // depend on whether the window itself is on the screen.
            EXPECT_FALSE(control->isVisibleTo(m_view->GetWidget()));
        }
        EXPECT_FALSE(m_view->GetMapBrowser().GetWidget()->isVisibleTo(m_view->GetWidget()));
        EXPECT_FALSE(m_view->GetSensorsWindow().GetWidget()->isVisibleTo(m_view->GetWidget()));
        EXPECT_FALSE(m_view->IsMapStarted());
        EXPECT_FALSE(m_view->GetGpsTrackStore().HasData());
    }
    // The provider chosen by the first action outlives the language change, the load and the
    // close.
    EXPECT_EQ(m_view->options().m_MapTypeIndex, 445);
    EXPECT_EQ(m_view->GetMapBrowser().GetDlgCtrlID(), 1215);
}
