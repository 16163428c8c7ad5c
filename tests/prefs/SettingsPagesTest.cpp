// The settings pages that their owner fills when shown and takes back when hidden: each page's
// controls against the owner's values, Reset, and values outside a page's range.
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CViewPreferencesDlg.h"
#include "prefs/CPreferencesDialog.h"

#include "PrefsTestSupport.h"
#include "PrefsWindowSupport.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/InterfaceLanguage.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditBG.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QColorDialog>
#include <QLineEdit>
#include <QMouseEvent>

#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using clipwright::test::q;
using namespace platform::ui;

namespace {

// An owner that keeps the values of the pages the way the main view does: it writes them into a
// page when it is shown and reads them back when it is hidden.
class PagesHost : public prefs::test::RecordingHost
{
public:
    // The page's dynamic type, not the kind number, picks the record that goes into it. The base
    // call comes first, so the event is recorded as 'F' with the kind even for a page that matches
    // none of the four casts, and such a page gets no values.
    void FillPreferencesPage(int kind, CDialogBGColor &page) override
    {
        RecordingHost::FillPreferencesPage(kind, page);
        if (auto *gif = dynamic_cast<CGifExportSettingsDlg *>(&page))
            gif->Fill(gifValues);
        if (auto *playback = dynamic_cast<CPlaybackSettingsDialog *>(&page))
            playback->Fill(playbackValues);
        if (auto *control = dynamic_cast<CControlPreferencesDlg *>(&page))
            control->Fill(controlValues);
        if (auto *view = dynamic_cast<CViewPreferencesDlg *>(&page))
            view->Fill(viewValues);
    }
    // Mirror of the fill: the base call records 'A' with the kind, then the page overwrites its
    // record with what its controls hold. Until this runs the record keeps the old values, and the
    // tests use that to show that an edit stays in the controls while the page is open.
    void ApplyPreferencesPage(int kind, CDialogBGColor &page) override
    {
        RecordingHost::ApplyPreferencesPage(kind, page);
        if (auto *gif = dynamic_cast<CGifExportSettingsDlg *>(&page))
            gif->Write(gifValues);
        if (auto *playback = dynamic_cast<CPlaybackSettingsDialog *>(&page))
            playback->Write(playbackValues);
        if (auto *control = dynamic_cast<CControlPreferencesDlg *>(&page))
            control->Write(controlValues);
        if (auto *view = dynamic_cast<CViewPreferencesDlg *>(&page))
            view->Write(viewValues);
    }

    // These records start with their defaults. A test has to set them before it shows the page,
    // because the fill reads them at that moment and a later change would not reach the controls.
    prefs::GifExportPreferences gifValues;
    prefs::PlaybackPreferences playbackValues;
    prefs::ControlPreferences controlValues;
    prefs::ViewPreferences viewValues;
};

// The main preferences window, shown, with the hotkey page selected.
struct PagesWindow
{
    // The dialog receives the addresses of the host and of its owner window, so both have to exist
    // before it is constructed.
    PagesWindow() : dlg(&host, &host.owner)
    {
        EXPECT_TRUE(dlg.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
        dlg.GetWidget()->show();
    }
    // Shows the page (the owner fills it).
    template <class Page>
    Page &show()
    {
        // The page class brings its own template id, so a caller names only the type. The fill
        // runs during this switch, and 0 is the expected result of a successful one.
        EXPECT_EQ(dlg.SelectPage(Page::kTemplateId), 0);
        auto *page = dynamic_cast<Page *>(dlg.GetPage(Page::kTemplateId));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page->GetWidget()->isVisible());
        return *page;
    }
    // Hides the shown page by selecting the hotkey page (the owner takes the values).
    void hidePage() { EXPECT_EQ(dlg.SelectPage(284), 0); }

    // Keep the host above the dialog. Members are constructed in declaration order and destroyed
    // in reverse, so the dialog that holds pointers to the host is gone before the host is.
    PagesHost host;
    CPreferencesDialog dlg;
};

// What the page writes into a record of its section.
template <class Record, class Page>
Record Written(const Page &page)
{
    // A fresh record, separate from the host's, shows what the controls hold right now without
    // hiding the page and without touching the owner's values. A field that the page left
    // unwritten would show up here with its default.
    Record record;
    page.Write(record);
    return record;
}

// Gives null when the id is missing or belongs to a control that is not a line edit. The callers
// use the result directly, so the id must be one of the page's edit boxes.
QLineEdit *PageBox(CDialogBGColor &page, int id)
{
    return qobject_cast<QLineEdit *>(page.GetDlgItem(id));
}

// A missing control, or one that is not a two-state button, counts as not checked.
bool PageChecked(CDialogBGColor &page, int id)
{
    auto *button = dynamic_cast<controls::SkinTwoStateButton *>(page.GetDlgItem(id));
    return button && button->GetCheck() == BST_CHECKED;
}

// Sends the page the command that a button would send, without going through the button. Any
// change of the check marks afterwards is therefore the work of the page's own handler. Use
// ClickPageBox for a box that has to toggle itself.
void ClickPage(CDialogBGColor &page, int id)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// A click released inside a check box: it toggles itself (and posts its command).
void ClickPageBox(CDialogBGColor &page, int id)
{
    // A failed assertion here leaves only this helper; the calling test goes on.
    auto *box = dynamic_cast<controls::SkinTwoStateButton *>(page.GetDlgItem(id));
    ASSERT_NE(box, nullptr);
    // Press and release use the same point, (3, 3), so the release lands inside the box and counts
    // as a click. Being sent and not posted, both are handled before the helper returns, and the
    // caller can rely on the new state.
    box->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    box->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

// Every value of the record, in declaration order.
std::vector<std::int32_t> ControlValues(const prefs::ControlPreferences &v)
{
    // As a plain list of numbers a mismatch is printed value by value, and the position tells
    // which field differs. A new field of the record has to be added here and in InvertedControls,
    // or the comparisons that use this list will not notice it.
    return {v.m_CloseAppAfterTrim,
            v.m_AskTrimmDestFileName,
            v.m_PaddingOnMpegTS,
            v.m_KeepMPEGTSInfo,
            v.m_KeepMPEGClosedCaptions,
            v.m_SingleThreadModeMPEG2Encoder,
            v.m_IndexMPA,
            v.m_IndexMPEG,
            v.m_ApplyProjectSettingsOnOpenedFiles,
            v.m_ShowWarnOnApplyProjectSettingsOnOpenedFiles,
            v.m_DontSaveRecentFileList,
            v.m_DontAddMarkerOnMarker,
            v.m_ShowMessageAfterSavingScreenshot,
            v.m_AutoBackupProjects1,
            v.m_NavigateToInterlacedFields,
            v.m_DisableVideoFrameAlignment,
            v.m_SyncMedialibraryAndTimeline,
            v.m_ConfirmDeleteFileFromTimeline};
}

// The record with every value the other way round from the defaults.
prefs::ControlPreferences InvertedControls()
{
    // Starting from the defaults makes each listed field differ from a freshly constructed record,
    // so a value that the page fails to carry cannot pass by luck.
    prefs::ControlPreferences v;
    // The loop walks over pointers to the fields of v itself, so the write changes v. For example,
    // m_AskTrimmDestFileName goes from its default 1 to 0 and m_CloseAppAfterTrim from 0 to 1.
    for (std::int32_t *value :
         {&v.m_CloseAppAfterTrim, &v.m_AskTrimmDestFileName, &v.m_PaddingOnMpegTS, &v.m_KeepMPEGTSInfo,
          &v.m_KeepMPEGClosedCaptions, &v.m_SingleThreadModeMPEG2Encoder, &v.m_IndexMPA, &v.m_IndexMPEG,
          &v.m_ApplyProjectSettingsOnOpenedFiles, &v.m_ShowWarnOnApplyProjectSettingsOnOpenedFiles,
          &v.m_DontSaveRecentFileList, &v.m_DontAddMarkerOnMarker, &v.m_ShowMessageAfterSavingScreenshot,
          &v.m_AutoBackupProjects1, &v.m_NavigateToInterlacedFields, &v.m_DisableVideoFrameAlignment,
          &v.m_SyncMedialibraryAndTimeline, &v.m_ConfirmDeleteFileFromTimeline})
        *value = *value ? 0 : 1;
    return v;
}

} // namespace

namespace prefs {

// The test framework finds PrintTo by the namespace of its argument, so these overloads have to
// stay in prefs. Without them a failed comparison would print the raw bytes of the record.
inline void PrintTo(const GifExportPreferences &v, std::ostream *os)
{
    *os << "delay " << v.m_GifDelay << " fps " << v.m_GifFps << " frames " << v.m_GifMaxFrames << " mode "
        << v.m_GifExportMode;
}

// Also used by the row trace in ResetAndOutOfRangeValues, which prints the stored record to tell
// the rows apart.
inline void PrintTo(const PlaybackPreferences &v, std::ostream *os)
{
    *os << "renderer " << v.m_VideoRenderer << " restore " << v.m_RestoreFramesWithErrorAVC << " cut out "
        << v.m_PlayIntervalsMarkedAsCutOut << " demuxer " << v.m_AviDemuxer;
}

// Only the colours are printed in hexadecimal; the stream goes back to decimal before the flags. A
// COLORREF holds red in its lowest byte, so RGB(1, 2, 3) appears as 30201.
inline void PrintTo(const ViewPreferences &v, std::ostream *os)
{
    *os << std::hex << "colours " << v.m_clrSettings[0] << " " << v.m_clrSettings[1] << " " << v.m_clrSettings[2]
        << std::dec << " panel " << v.m_ShowInputOutputPanel1 << " splash " << v.m_ShowSplash << " sysmenu "
        << v.m_ShowInfoItemSystemMenu << " logo " << v.m_ShowLogoOnVideoWindowBackGround << " map " << v.m_MapEnabled
        << " sensors " << v.m_SensorsEnabled << " extra " << v.m_ExtraCamShow << " playlist "
        << v.m_DisplayExtendedPlaylist1 << " collapse " << v.m_CollapseCutOutIntervals << " tutorial "
        << v.m_ShowTutorial1 << " library " << v.m_ShowMediaLibrary;
}

} // namespace prefs

TEST(GifExportPageTest, ShowsTheOwnersValuesAndHandsBackWhatWasChanged)
{
    PagesWindow w;
    // The order is delay, fps, frame count, mode. The numbers all differ, so a value shown in the
    // wrong box would be noticed; mode 0 is the equidistant radio.
    w.host.gifValues = {37, 12, 150, 0};
    using Page = CGifExportSettingsDlg;
    Page &page = w.show<Page>();
    EXPECT_EQ(PageBox(page, Page::kFrameDurationId)->text(), q("37"));
    EXPECT_EQ(PageBox(page, Page::kFpsId)->text(), q("12"));
    EXPECT_EQ(PageBox(page, Page::kFramesCountId)->text(), q("150"));
    EXPECT_TRUE(PageChecked(page, Page::kEquidistantId));
    EXPECT_FALSE(PageChecked(page, Page::kOverrideFpsId));
    EXPECT_FALSE(PageChecked(page, Page::kKeepFpsId));

    // Each radio selects its mode and clears the others; the boxes stay enabled.
    for (const auto &[id, mode] : {std::pair{Page::kOverrideFpsId, 1},
                                   {Page::kKeepFpsId, 2},
                                   {Page::kEquidistantId, 0},
                                   {Page::kOverrideFpsId, 1}}) {
        // The page starts in mode 0 and the first click asks for 1, so each click in the list
        // really changes the mode. The list ends on 1 again, which leaves a mode that differs from
        // the filled 0 for the check after the hide.
        ClickPage(page, id);
        EXPECT_EQ(page.GetGifExportMode(), mode);
        // Checking all three radios after each click catches a handler that marks the new one but
        // forgets to clear the old one.
        for (const int other : {Page::kEquidistantId, Page::kOverrideFpsId, Page::kKeepFpsId})
            EXPECT_EQ(PageChecked(page, other), other == id) << other;
        for (const int box : {Page::kFramesCountId, Page::kFrameDurationId, Page::kFpsId})
            EXPECT_TRUE(PageBox(page, box)->isEnabled());
    }
    PageBox(page, Page::kFpsId)->setText(q("25"));
    // Both the mode and the fps differ in the controls by now, yet the owner's record is still the
    // one that was filled in.
    EXPECT_EQ(w.host.gifValues, (prefs::GifExportPreferences{37, 12, 150, 0}));
    w.hidePage();
    // The two edited fields, fps 12 to 25 and mode 0 to 1, come back changed; the delay and the
    // frame count come back as they were.
    EXPECT_EQ(w.host.gifValues, (prefs::GifExportPreferences{37, 25, 150, 1}));
    // The page is applied with kind 10, and that is the last event: going to the hotkey page
    // records nothing after it.
    EXPECT_EQ(w.host.events.back(), (std::pair<char, int>{'A', 10}));
}

TEST(GifExportPageTest, ResetChangesOnlyTheControlsUntilThePageIsHidden)
{
    PagesWindow w;
    // Every field differs from its Reset value, so each one has to be set by Reset for the next
    // comparison to hold.
    w.host.gifValues = {1, 2, 3, 0};
    using Page = CGifExportSettingsDlg;
    Page &page = w.show<Page>();
    ClickPage(page, Page::kResetId);
    // Read from the controls, because the owner's record must not have changed yet. Reset selects
    // mode 2, the radio that keeps the fps.
    EXPECT_EQ(Written<prefs::GifExportPreferences>(page), (prefs::GifExportPreferences{100, 10, 200, 2}));
    EXPECT_TRUE(PageChecked(page, Page::kKeepFpsId));
    EXPECT_FALSE(PageChecked(page, Page::kEquidistantId));
    EXPECT_EQ(w.host.gifValues, (prefs::GifExportPreferences{1, 2, 3, 0}));
    w.hidePage();
    EXPECT_EQ(w.host.gifValues, (prefs::GifExportPreferences{100, 10, 200, 2}));
}

TEST(GifExportPageTest, OutOfRangeAndUnusableEntriesAreStoredNormalised)
{
    using Page = CGifExportSettingsDlg;
    PagesWindow w;
    // The valid modes are 0 to 2, so -1 and 3 are the nearest values outside. All of them fall
    // back to 1, which is not the mode that Reset chooses.
    for (const int stored : {-1, 3, 7, 1000}) {
        SCOPED_TRACE(stored);
        w.host.gifValues = {100, 10, 200, stored};
        Page &page = w.show<Page>();
        EXPECT_TRUE(PageChecked(page, Page::kOverrideFpsId));
        // Nothing was edited, yet the hide replaces the stored mode, for example 1000 by 1,
        // because the page writes what its radios show and not what it was given.
        w.hidePage();
        EXPECT_EQ(w.host.gifValues.m_GifExportMode, 1);
    }

    struct Row
    {
        const char *text;
        std::int32_t value;
    };
    // A number is read from the leading digits and stops at the first other character: "12x5"
    // gives 12, while "x5" has no leading digit and gives 0. Leading zeros are dropped, and a
    // number too large for 32 bits is held at 2147483647 and does not wrap round.
    const Row rows[] = {{"", 0},
                        {"0", 0},
                        {"042", 42},
                        {"12x5", 12},
                        {"x5", 0},
                        {"2147483647", 2147483647},
                        {"99999999999", 2147483647}};
    // Mode 2 is left alone by the rows and has to come back unchanged next to the parsed numbers.
    w.host.gifValues = {100, 10, 200, 2};
    Page &page = w.show<Page>();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // Setting the text from code skips the keyboard filter, which is how a text such as "12x5"
        // gets into a box at all. All three boxes receive the same text, so one row checks that
        // they are read by the same rule.
        PageBox(page, Page::kFramesCountId)->setText(q(row.text));
        PageBox(page, Page::kFrameDurationId)->setText(q(row.text));
        PageBox(page, Page::kFpsId)->setText(q(row.text));
        EXPECT_EQ(Written<prefs::GifExportPreferences>(page),
                  (prefs::GifExportPreferences{row.value, row.value, row.value, 2}));
    }
    // An emptied box is stored as 0.
    PageBox(page, Page::kFpsId)->clear();
    // The box emptied above goes through the owner this time, not through Written, so the whole
    // way back is covered for an empty text.
    w.hidePage();
    EXPECT_EQ(w.host.gifValues.m_GifFps, 0);

    // The boxes take digits only from the keyboard.
    Page &again = w.show<Page>();
    QLineEdit *box = PageBox(again, Page::kFramesCountId);
    // The box still shows the last value it was filled with, so it has to be emptied before the
    // typed keys can be compared as a whole.
    box->clear();
    for (const auto &[key, text] :
         {std::pair{Qt::Key_A, "a"}, {Qt::Key_4, "4"}, {Qt::Key_Minus, "-"}, {Qt::Key_2, "2"}}) {
        // The keys go straight to the box, so it does not need the focus. Typing a, 4, -, 2 leaves
        // "42": the letter and the minus are dropped, also when digits are already there.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, q(text));
        QApplication::sendEvent(box, &press);
    }
    EXPECT_EQ(box->text(), q("42"));
}

TEST(GifExportPageTest, ReviewGifExportPage)
{
    PagesWindow w;
    // The same values that Reset sets, so the page is saved in its default state.
    w.host.gifValues = {100, 10, 200, 2};
    w.show<CGifExportSettingsDlg>();
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_gif_export"));
}

TEST(PlaybackPageTest, ShowsTheOwnersValuesAndHandsBackWhatWasChanged)
{
    using Page = CPlaybackSettingsDialog;
    PagesWindow w;
    // The order is renderer, restore, cut out, demultiplexer. Renderer 2 is the VMR9 radio and
    // demultiplexer 0 is the system splitter; both hidden options are on, so losing either would
    // show.
    w.host.playbackValues = {2, 1, 1, 0};
    Page &page = w.show<Page>();
    EXPECT_TRUE(PageChecked(page, Page::kVmr9Id));
    EXPECT_TRUE(PageChecked(page, Page::kSystemSplitterId));
    EXPECT_FALSE(PageChecked(page, Page::kMakerSplitterId));
    // The two options are carried without being shown.
    EXPECT_TRUE(page.GetRestoreFramesWithErrorAVC());
    EXPECT_TRUE(page.GetPlayIntervalsMarkedAsCutOut());
    EXPECT_FALSE(page.GetDlgItem(Page::kRestoreFramesId)->isVisible());
    EXPECT_FALSE(page.GetDlgItem(Page::kPlayCutOutId)->isVisible());
    // The EVR radio is shown and the demultiplexer block sits below it.
    EXPECT_TRUE(page.GetDlgItem(Page::kEvrId)->isVisible());
    // Positions are relative to the parent widget. The radio, the label and the first splitter
    // radio follow each other in steps of 44: 99, 143, 187.
    EXPECT_EQ(page.GetDlgItem(Page::kEvrId)->y(), 99);
    EXPECT_EQ(page.GetDlgItem(Page::kDemuxerLabelId)->y(), 143);
    EXPECT_EQ(page.GetDlgItem(Page::kSystemSplitterId)->y(), 187);

    // The index in this array is the renderer value that the radio stands for, so the order must
    // not change.
    const int renderers[] = {Page::kDefaultRendererId, Page::kVmr7Id, Page::kVmr9Id, Page::kEvrId};
    // The page was filled with 2, so counting down from 3 makes each click select a radio that is
    // not selected yet.
    for (int value = 3; value >= 0; --value) {
        ClickPage(page, renderers[value]);
        EXPECT_EQ(page.GetVideoRenderer(), value);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PageChecked(page, renderers[i]), i == value) << value << " " << i;
    }
    // Renderer 1 differs both from the stored 2 and from the 0 on which the loop ended, so the
    // value after the hide can only come from this click.
    ClickPage(page, Page::kVmr7Id);
    ClickPage(page, Page::kMakerSplitterId);
    EXPECT_TRUE(PageChecked(page, Page::kMakerSplitterId));
    EXPECT_FALSE(PageChecked(page, Page::kSystemSplitterId));
    // Renderer and demultiplexer have changed on the page, but the owner still has its old record.
    EXPECT_EQ(w.host.playbackValues, (prefs::PlaybackPreferences{2, 1, 1, 0}));
    w.hidePage();
    // Only the first and the last value change. The two hidden options come back as 1, although no
    // visible control shows them.
    EXPECT_EQ(w.host.playbackValues, (prefs::PlaybackPreferences{1, 1, 1, 1}));
    EXPECT_EQ(w.host.events.back(), (std::pair<char, int>{'A', 3}));
}

TEST(PlaybackPageTest, ResetAndOutOfRangeValues)
{
    using Page = CPlaybackSettingsDialog;
    PagesWindow w;
    // Reset clears the carried options too, and changes only the controls until the page is hidden.
    w.host.playbackValues = {3, 1, 1, 0};
    Page &page = w.show<Page>();
    ClickPage(page, Page::kResetId);
    // All four fields had another value before, so this proves that Reset reaches the hidden
    // options as well as the radios.
    EXPECT_EQ(Written<prefs::PlaybackPreferences>(page), (prefs::PlaybackPreferences{0, 0, 0, 1}));
    EXPECT_TRUE(PageChecked(page, Page::kDefaultRendererId));
    EXPECT_FALSE(PageChecked(page, Page::kEvrId));
    EXPECT_EQ(w.host.playbackValues, (prefs::PlaybackPreferences{3, 1, 1, 0}));
    w.hidePage();
    EXPECT_EQ(w.host.playbackValues, (prefs::PlaybackPreferences{0, 0, 0, 1}));

    struct Row
    {
        prefs::PlaybackPreferences stored;
        prefs::PlaybackPreferences applied;
        int shownRenderer;
    };
    // A renderer outside 0 to 3 becomes 0, a demultiplexer of 2 or -1 becomes 0, and a nonzero
    // flag becomes 1. In the last row {1, 5, -3, -1} keeps renderer 1, turns 5 and -3 into 1 and
    // turns -1 into 0.
    const Row rows[] = {
        {{4, 0, 0, 1}, {0, 0, 0, 1}, Page::kDefaultRendererId},
        {{-1, 0, 0, 1}, {0, 0, 0, 1}, Page::kDefaultRendererId},
        {{3, 0, 0, 2}, {3, 0, 0, 0}, Page::kEvrId},
        {{1, 5, -3, -1}, {1, 1, 1, 0}, Page::kVmr7Id},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.stored));
        // One window serves all rows: hiding the page at the end of a row lets the next show fill
        // it afresh.
        w.host.playbackValues = row.stored;
        Page &shown = w.show<Page>();
        EXPECT_TRUE(PageChecked(shown, row.shownRenderer));
        // Hiding without an edit is enough to store the corrected values.
        w.hidePage();
        EXPECT_EQ(w.host.playbackValues, row.applied);
    }
}

TEST(PlaybackPageTest, ReviewPlaybackPage)
{
    PagesWindow w;
    // The state that Reset leaves: the default renderer, both options off, and the maker splitter.
    w.host.playbackValues = {0, 0, 0, 1};
    w.show<CPlaybackSettingsDialog>();
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_playback"));
}

TEST(ControlPageTest, CarriesEveryValueAndHandsBackWhatWasChanged)
{
    using Page = CControlPreferencesDlg;
    PagesWindow w;
    const prefs::ControlPreferences inverted = InvertedControls();
    // The values are set before the page is shown, and each differs from its default, so the
    // comparison below covers the hidden options too.
    w.host.controlValues = inverted;
    Page &page = w.show<Page>();
    EXPECT_EQ(Written<prefs::ControlPreferences>(page), inverted);
    // Two boxes are shown, the others carried hidden.
    int shown = 0;
    // The search goes through all levels of children and picks the check boxes by their class. A
    // widget counts as visible only when its parents are visible too, so the window has to be on
    // screen for this count.
    for (QWidget *widget : page.GetWidget()->findChildren<QWidget *>()) {
        auto *child = dynamic_cast<controls::CSkinCheckButton *>(widget);
        if (!child)
            continue;
        shown += child->isVisible() ? 1 : 0;
        // A hidden box passes at once; a visible one must be one of the two known ids. The id in
        // the message names the box that should not be there.
        EXPECT_TRUE(!child->isVisible() || child->GetDlgCtrlID() == Page::kAutoBackupProjectsId ||
                    child->GetDlgCtrlID() == Page::kShowMessageAfterScreenshotId)
            << child->GetDlgCtrlID();
    }
    // The loop alone would also pass with no visible box, so the number is checked as well.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(page.GetDlgItem(Page::kAutoBackupProjectsId)->isVisible());
    EXPECT_TRUE(page.GetDlgItem(Page::kShowMessageAfterScreenshotId)->isVisible());
    EXPECT_FALSE(page.GetSyncMedialibraryAndTimeline());

    // The inverted record holds 0 here, so one click toggles the box to 1.
    ClickPageBox(page, Page::kAutoBackupProjectsId);
    // This option has no visible box, so the setter is the only way to change it in the test. Both
    // kinds of change have to travel back together.
    page.SetSyncMedialibraryAndTimeline(true);
    EXPECT_EQ(w.host.controlValues, inverted);
    w.hidePage();
    // Built from the inverted record, so the other 16 values have to come back exactly as they
    // were given.
    prefs::ControlPreferences expected = inverted;
    expected.m_AutoBackupProjects1 = 1;
    expected.m_SyncMedialibraryAndTimeline = 1;
    EXPECT_EQ(ControlValues(w.host.controlValues), ControlValues(expected));
    EXPECT_EQ(w.host.events.back(), (std::pair<char, int>{'A', 7}));

    // Hiding the page without a change still hands every value back.
    w.host.events.clear();
    w.show<Page>();
    w.hidePage();
    // One show and one hide give exactly one fill and one apply, in that order, and selecting the
    // hotkey page adds no event of its own.
    EXPECT_EQ(w.host.events, (std::vector<std::pair<char, int>>{{'F', 7}, {'A', 7}}));
    EXPECT_EQ(ControlValues(w.host.controlValues), ControlValues(expected));
}

TEST(ControlPageTest, ResetSetsTheHiddenValuesTooOnlyWhenThePageIsHidden)
{
    using Page = CControlPreferencesDlg;
    PagesWindow w;
    w.host.controlValues = InvertedControls();
    Page &page = w.show<Page>();
    ClickPage(page, Page::kResetId);
    // The record still holds the inverted values, hidden ones included: Reset touches only the
    // page's state.
    EXPECT_EQ(ControlValues(w.host.controlValues), ControlValues(InvertedControls()));
    w.hidePage();
    // The reset column is the defaults column on this page.
    EXPECT_EQ(ControlValues(w.host.controlValues), ControlValues(prefs::ControlPreferences{}));
    // Fixed numbers in addition to the comparison with a default record: if a default changed,
    // both sides of that comparison would change together, but these two lines would fail.
    EXPECT_EQ(w.host.controlValues.m_AskTrimmDestFileName, 1);
    EXPECT_EQ(w.host.controlValues.m_CloseAppAfterTrim, 0);
}

TEST(ControlPageTest, ReviewControlPage)
{
    PagesWindow w;
    // The host's values are not set here, so the page shows the defaults of the record.
    w.show<CControlPreferencesDlg>();
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_control"));
}

namespace {

// Every flag of the View record the other way round from the defaults, and other colours.
prefs::ViewPreferences InvertedView()
{
    // The flags are turned round as in InvertedControls: nonzero becomes 0 and 0 becomes 1.
    prefs::ViewPreferences v;
    for (std::int32_t *value :
         {&v.m_ShowInputOutputPanel1, &v.m_ShowSplash, &v.m_ShowInfoItemSystemMenu,
          &v.m_ShowLogoOnVideoWindowBackGround, &v.m_MapEnabled, &v.m_SensorsEnabled, &v.m_ExtraCamShow,
          &v.m_DisplayExtendedPlaylist1, &v.m_CollapseCutOutIntervals, &v.m_ShowTutorial1, &v.m_ShowMediaLibrary})
        *value = *value ? 0 : 1;
    // All nine colour components differ, so swapped colours or swapped red and blue would break
    // the comparison.
    v.m_clrSettings = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)};
    return v;
}

void ClickSwatch(CDialogBGColor &page, int id)
{
    // The swatch reacts to the release alone, so no press is sent. When it opens the colour
    // dialog, the call returns only after that dialog has been answered; the answer therefore has
    // to be set up before this helper is called.
    QWidget *swatch = page.GetDlgItem(id);
    ASSERT_NE(swatch, nullptr);
    // The event carries the left button as the one released and no button as still held, which is
    // the state after a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), swatch->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(swatch, &release);
}

} // namespace

TEST(ViewPageTest, CarriesEveryValueAndHandsBackWhatWasChanged)
{
    using Page = CViewPreferencesDlg;
    PagesWindow w;
    const prefs::ViewPreferences inverted = InvertedView();
    w.host.viewValues = inverted;
    Page &page = w.show<Page>();
    EXPECT_EQ(Written<prefs::ViewPreferences>(page), inverted);
    int shown = 0;
    // Like the count on the control page: only visible check boxes add to it, and the two lines
    // after it say which ones they are.
    for (QWidget *widget : page.GetWidget()->findChildren<QWidget *>())
        if (auto *box = dynamic_cast<controls::CSkinCheckButton *>(widget))
            shown += box->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(page.GetDlgItem(Page::kCollapseCutOutIntervalsId)->isVisible());
    EXPECT_TRUE(page.GetDlgItem(Page::kShowMediaLibraryId)->isVisible());

    // Both changes start from the inverted record: the visible box goes from 0 to 1 by a click,
    // and the hidden tutorial option from 1 to 0 by its setter.
    ClickPageBox(page, Page::kCollapseCutOutIntervalsId);
    page.SetShowTutorial(false);
    w.hidePage();
    prefs::ViewPreferences expected = inverted;
    expected.m_CollapseCutOutIntervals = 1;
    expected.m_ShowTutorial1 = 0;
    EXPECT_EQ(w.host.viewValues, expected);
    EXPECT_EQ(w.host.events.back(), (std::pair<char, int>{'A', 6}));

    // The extra camera window shows on only for exactly 1; anything else comes back as 0.
    for (const auto &[stored, applied] : {std::pair{1, 1}, {0, 0}, {2, 0}, {-1, 0}}) {
        SCOPED_TRACE(stored);
        // Only this field changes between rounds; the others keep what the previous hide wrote.
        // The stored 2 and -1 show that a nonzero value is not enough to turn this option on.
        w.host.viewValues.m_ExtraCamShow = stored;
        Page &again = w.show<Page>();
        // 1251 is the id of the hidden box that carries this option.
        EXPECT_EQ(again.GetOption(1251), stored == 1);
        w.hidePage();
        EXPECT_EQ(w.host.viewValues.m_ExtraCamShow, applied);
    }
}

TEST(ViewPageTest, ResetKeepsTheMediaLibraryOptionAndWaitsForTheHide)
{
    using Page = CViewPreferencesDlg;
    PagesWindow w;
    // Both values are tried, because with one alone a Reset that wrote that fixed value would look
    // like one that keeps it.
    for (const std::int32_t library : {0, 1}) {
        SCOPED_TRACE(library);
        prefs::ViewPreferences stored = InvertedView();
        stored.m_ShowMediaLibrary = library;
        w.host.viewValues = stored;
        Page &page = w.show<Page>();
        ClickPage(page, Page::kResetId);
        // Reset has already run on the page here, but the owner's record is still the stored one.
        EXPECT_EQ(w.host.viewValues, stored);
        w.hidePage();
        // Everything expected is a default except the library option, which keeps what was stored.
        prefs::ViewPreferences expected;
        expected.m_ShowMediaLibrary = library;
        EXPECT_EQ(w.host.viewValues, expected);
        // Fixed values as a second check, since a changed default would go unnoticed in the
        // comparison with a default record. The tutorial option is a flag whose default is 0.
        EXPECT_EQ(w.host.viewValues.m_ShowSplash, 1);
        EXPECT_EQ(w.host.viewValues.m_ShowTutorial1, 0);
        EXPECT_EQ(w.host.viewValues.m_clrSettings,
                  (std::array<COLORREF, 3>{RGB(230, 230, 230), RGB(251, 164, 50), RGB(126, 126, 126)}));
    }
}

TEST(ViewPageTest, ASwatchTakesTheColourChosenInTheColourDialog)
{
    using Page = CViewPreferencesDlg;
    PagesWindow w;
    // Three different colours, so that a change to the wrong swatch would show when all three are
    // compared.
    w.host.viewValues.m_clrSettings = {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)};
    Page &page = w.show<Page>();
    EXPECT_EQ(page.GetDlgItem(Page::kSwatchIds[1])->cursor().shape(), Qt::PointingHandCursor);
    {
        // Cancel keeps the colour.
        ModalScript script;
        // The answer has to be in place before the click, because the click opens the dialog and
        // waits for it.
        script.answerDialog(ColorDialog::kTemplateId, IDCANCEL);
        ClickSwatch(page, Page::kSwatchIds[1]);
        // Without this check the kept colour would prove nothing: it would also be kept if the
        // dialog had not opened.
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(page.GetTextColors()[1], RGB(40, 50, 60));
    }
    {
        ModalScript script;
        // Black to begin with, so the later comparison with RGB(40, 50, 60) also shows that the
        // callback ran.
        COLORREF preselected = 0;
        script.answerDialog(ColorDialog::kTemplateId, [&](Dialog &d) {
            auto &chooser = dynamic_cast<ColorDialog &>(d);
            // Read before SetColor replaces it: this is the colour the dialog offered when it
            // opened.
            preselected = chooser.GetColor();
            chooser.SetColor(RGB(200, 100, 50));
            return IDOK;
        });
        ClickSwatch(page, Page::kSwatchIds[1]);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(preselected, RGB(40, 50, 60));
        // The custom colours: the swatch's colour, then white.
        EXPECT_EQ(QColorDialog::customColor(0), QColor(40, 50, 60));
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::white)) << i;
    }
    // Only the middle colour is replaced; the page's neighbours keep theirs, and the owner still
    // has the old one until the hide.
    EXPECT_EQ(page.GetTextColors(), (std::array<COLORREF, 3>{RGB(10, 20, 30), RGB(200, 100, 50), RGB(70, 80, 90)}));
    EXPECT_EQ(w.host.viewValues.m_clrSettings[1], RGB(40, 50, 60));
    w.hidePage();
    EXPECT_EQ(w.host.viewValues.m_clrSettings,
              (std::array<COLORREF, 3>{RGB(10, 20, 30), RGB(200, 100, 50), RGB(70, 80, 90)}));
}

TEST(ViewPageTest, ReviewViewPage)
{
    PagesWindow w;
    w.show<CViewPreferencesDlg>();
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_view"));
}

TEST(SettingsPagesTest, EveryPageFollowsAChangeOfLanguageHiddenBoxesIncluded)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("pages_lang"));
    // The file holds just the texts that this test looks at: the sample file name, the Reset
    // caption, and one caption each from a hidden box of the control page and of the view page.
    prefs::test::WriteAll(
        folder + q("/deu.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"German\" version=\"1.0\">\n"
        "<Text id=\"spl_mask_sample_file_name\" text=\"Dateiname\"/>\n"
        "<Text id=\"spl_reset_to_defaults\" text=\"Standard\"/>\n"
        "<Text id=\"spl_close_app_after_trimm\" text=\"Nach dem Schneiden beenden\"/>\n"
        "<Text id=\"spl_show_splash\" text=\"Startbild zeigen\"/>\n</XMLLang>\n");
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(folder + q("/deu.xml")));
    PagesWindow w;
    // Works on pages that were not selected, since the dialog hands them out by template id. A
    // control that is not a skin button gives an empty text, which then fails the comparison.
    const auto caption = [&](int templateId, int id) {
        QWidget *control = w.dlg.GetPage(templateId)->GetDlgItem(id);
        auto *button = dynamic_cast<controls::CSkinButton *>(control);
        return button ? button->GetWindowText() : QString();
    };
    auto *output = dynamic_cast<COutputFilesMaskDlg *>(w.dlg.GetPage(COutputFilesMaskDlg::kTemplateId));
    ASSERT_NE(output, nullptr);
    // The texts before the switch, so that the later checks show a real change and not a text that
    // was there from the start.
    EXPECT_EQ(output->GetSampleText(), q("File name_0001.avi"));
    EXPECT_EQ(caption(CGifExportSettingsDlg::kTemplateId, 1125), q("RESET TO DEFAULTS"));

    // The language is set only for the update and taken away at once, because the pointer refers
    // to a local object that ends with this test. The captions read afterwards are those the
    // update stored in the controls.
    SetApplicationLanguage(&language);
    w.dlg.UpdatePageTitles();
    SetApplicationLanguage(nullptr);
    EXPECT_EQ(output->GetSampleText(), q("Dateiname_0001.avi"));
    // The same id, 1125, is the Reset button on all four pages. Its caption appears in capitals
    // although the file has "Standard".
    for (const int templateId : {CGifExportSettingsDlg::kTemplateId, CPlaybackSettingsDialog::kTemplateId,
                                 CControlPreferencesDlg::kTemplateId, CViewPreferencesDlg::kTemplateId})
        EXPECT_EQ(caption(templateId, 1125), q("STANDARD")) << templateId;
    // These two boxes are hidden on their pages and keep the case of the file, unlike the Reset
    // buttons. They have to be updated even though nobody can see them.
    EXPECT_EQ(caption(CControlPreferencesDlg::kTemplateId, 1190), q("Nach dem Schneiden beenden"));
    EXPECT_EQ(caption(CViewPreferencesDlg::kTemplateId, 1209), q("Startbild zeigen"));
}
