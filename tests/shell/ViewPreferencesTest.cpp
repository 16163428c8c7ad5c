// The preferences window of the real view: keys reaching the view through the window, the menus'
// and buttons' key names, the pages filled from and handed back to the view's settings, and the
// Output Files page the save road reads.
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/ControlTextsPanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"

#include "SliderViewSupport.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "core/CSettingsStore.h"
#include "core/SettingsFilePath.h"
#include "core/SettingsTestSupport.h"
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/CProfileNameDialog.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "prefs/CViewPreferencesDlg.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"
#include "platform/xml/Document.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <set>

#include <gtest/gtest.h>

using clipwright::test::q;
using clipwright::test::TestEnv;
using namespace platform::ui;

namespace {

// The command behind "Keep Selected Fragment". The tests look up its menu text by this id and
// record it when its key runs it.
constexpr UINT kKeep = 32797;
constexpr UINT kOpenMediaFile = 33122;

// The view on a real timeline control, with the commands the test follows recorded.
class PrefsView final : public SliderView
{
public:
    using SliderView::SliderView;

    // The ids in the order in which they ran. A test that presses several keys clears the list
    // before a press, so that a comparison covers that press alone.
    std::vector<UINT> commands;

    // Each id gets a handler that does nothing but note the id, so a key press is judged by what
    // lands in commands. The id is captured by value, because the loop variable is gone by the
    // time the command runs.
    void record(std::initializer_list<UINT> ids)
    {
        for (const UINT id : ids)
            MapCommand(id, [this, id] { commands.push_back(id); });
    }
};

// Builds the full path of a stored value: "Gif" and "GifMaxFrames" give
// HKEY_CURRENT_USER\Software\Clipwright\Gif\GifMaxFrames.
QString key(const char *section, const char *name)
{
    return q("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(section) + u'\\' + QLatin1String(name);
}

std::uint32_t dword(const char *section, const char *name)
{
    // The result of the read is not looked at. If the read leaves the variable alone, 0xDEAD comes
    // back, which equals none of the values the tests expect, so a missing value fails the
    // comparison.
    std::uint32_t value = 0xDEAD;
    globalSettingsStore().GetDWORD(key(section, name), &value);
    return value;
}

// Builds the real view inside a frame with the main menu and makes its preferences window without
// showing it. The physical keyboard is kept out: which keys count as held comes from m_held, which
// press() fills before it sends a key to the view.
class ViewPreferencesTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        // The preferences file goes before the view and its window exist. One test here makes the
        // view write it, and the tests that expect built-in values would otherwise start from what
        // that run left behind.
        QFile::remove(GetSettingsFilePath(q("config.xml")));
        Resources::SetRoot(TestEnv::sourceDir() + q("/resources/skin"));
        ASSERT_TRUE(globalSettingsStore().Open());
        RegisterMainFrameMenus();
        // The menu has to be in place before the tests ask for its texts, since editMenu() goes
        // through the frame's menu to its second submenu.
        m_frame.SetMenu(MenuResources::LoadMenu(CMainFrame::kMenuId));
        m_view = std::make_unique<PrefsView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_view->DoDataExchange();
        m_view->controlTextsPanel().updateTooltips();
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.resize(1400, 900);
        m_frame.show();
        m_view->CreatePreferencesWindow();
        ASSERT_NE(window(), nullptr);
        // 0x8000 is the high bit that marks a key as down in a Windows key state; as a signed
        // 16-bit number it is negative. The lambda reads m_held at the moment of the question, so
        // each press can bring its own set of held keys.
        window()->SetKeyStateSource([this](UINT vk) -> std::int16_t { return m_held.contains(vk) ? 0x8000 : 0; });
    }
    void TearDown() override
    {
        // The view goes while the frame it was created on is still alive, and before the skin
        // folder is taken away.
        m_view.reset();
        Resources::SetRoot(QString());
    }

    CPreferencesDialog *window() const { return m_view->GetPreferencesDialog(); }
    Menu &editMenu() { return *m_frame.GetMenu()->GetSubMenu(1); }
    // Sends one key-down through the view's hotkey translation and returns its answer: 1 when the
    // key was taken, 0 when it was not. The held set is stored first, because the window asks for
    // key states during the call.
    int press(UINT vk, std::set<UINT> held = {})
    {
        m_held = std::move(held);
        const Msg msg{WindowHandle::of(m_view->GetWidget()), WM_KEYDOWN, vk, KeyLParam(vk, false, false, false, false)};
        return m_view->TranslateHotKey(msg);
    }
    // The template id of the page type finds the page, and the cast confirms that the window keeps
    // a page of that type under the id.
    template <class Page>
    Page &page()
    {
        auto *p = dynamic_cast<Page *>(window()->GetPage(Page::kTemplateId));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    void saveReview(const QString &name)
    {
        const QString dir = TestEnv::binDir() + q("/../review");
        QDir().mkpath(dir);
        // Pending events are handled first, so that the picture shows the window after its
        // outstanding layout and painting.
        QApplication::processEvents();
        EXPECT_TRUE(window()->GetWidget()->grab().save(QDir(dir).absoluteFilePath(q("view_prefs_%1.png").arg(name))));
    }

    // The application and the frame are declared before the view, so they are destroyed after it.
    CSheartailAppApp m_app;
    FrameWindow m_frame;
    std::unique_ptr<PrefsView> m_view;
    std::set<UINT> m_held;
};

} // namespace

TEST_F(ViewPreferencesTest, KeysReachTheViewThroughTheWindowAndAnEditKeepsItsOwn)
{
    // Without a source and with an empty library, Play opens a file.
    m_view->record({kOpenMediaFile, kKeep});
    m_view->ShowEditingControls(true);
    // The held keys are part of the match: Space alone runs the open command, while Space with
    // Ctrl held is not taken and runs nothing. Shift arriving as the pressed key is not a hotkey
    // by itself.
    const struct
    {
        UINT vk;
        std::set<UINT> held;
        int taken;
        std::vector<UINT> run;
    } rows[] = {
        {VK_SPACE, {}, 1, {kOpenMediaFile}},
        {VK_SPACE, {VK_CONTROL}, 0, {}},
        {VK_SHIFT, {VK_SHIFT}, 0, {}},
        {'S', {}, 1, {kKeep}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.vk);
        m_view->commands.clear();
        EXPECT_EQ(press(row.vk, row.held), row.taken);
        EXPECT_EQ(m_view->commands, row.run);
    }

    // With the focus in an edit of another window the view answers 1: the key is not taken.
    QWidget other;
    // The edit belongs to the window on the stack and is deleted with it.
    auto *edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    edit->setFocus();
    // Focus moves through the event loop. Without this wait the key could be sent while the edit
    // does not have the focus yet, and the view would take it.
    ASSERT_TRUE(clipwright::test::waitFor([edit] { return QApplication::focusWidget() == edit; },
                                          clipwright::test::kWaitBound, "the edit has the focus"));
    m_view->commands.clear();
    // The same Space returned 1 in the first row above. The message still names the view's window,
    // so what makes the difference is the focus.
    EXPECT_EQ(press(VK_SPACE), 0);
    EXPECT_TRUE(m_view->commands.empty());
}

TEST_F(ViewPreferencesTest, BeforeTheWindowIsShownNoPageIsMadeAndKeysAndTheOutputNameAnswer)
{
    // Checked before anything else in the test, because later calls may make pages. 284 is the
    // hotkey page and 416 the Output Files page.
    for (const int id : {284, 320, 464, 404, 416, 423, 424, 508})
        EXPECT_FALSE(window()->IsPageWindowMade(id)) << id;
    // The key name follows the tab in the menu text. It is there although the hotkey page has not
    // been made, so the names do not depend on that page.
    EXPECT_EQ(editMenu().GetMenuString(kKeep, MF_BYCOMMAND), q("Keep Selected Fragment\tS"));
    m_view->record({kKeep});
    m_view->ShowEditingControls(true);
    EXPECT_EQ(press('S'), 1);
    EXPECT_EQ(m_view->commands, std::vector<UINT>{kKeep});
    // The tooltips carry key names too; making them again must not bring the hotkey page into
    // being.
    m_view->controlTextsPanel().updateTooltips();
    EXPECT_FALSE(window()->IsPageWindowMade(284));

    // The output name's road makes the Output Files page alone, with its built-in values.
    m_view->SetSourcePath(q("/media/in/holiday.mp4"));
    EXPECT_FALSE(m_view->IsOutputMaskEnabled());
    // The mask text is returned even though the mask is switched off, so a caller has to ask
    // IsOutputMaskEnabled() separately.
    EXPECT_EQ(m_view->GetOutputMask(), q("[source]_[n:4]"));
    EXPECT_TRUE(window()->IsPageWindowMade(416));
    EXPECT_FALSE(window()->IsPageWindowMade(320));
}

TEST_F(ViewPreferencesTest, AKeyChangedOnThePageReachesTheMenusTheTooltipAndTheView)
{
    EXPECT_EQ(editMenu().GetMenuString(kKeep, MF_BYCOMMAND), q("Keep Selected Fragment\tS"));
    auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window()->GetPage(284));
    ASSERT_NE(hotkeys, nullptr);
    CHotKeyListCtrl *list = hotkeys->ActionList();
    int row = -1;
    // Header rows are passed over, since they hold no action. If the action is not found, row
    // stays at -1 and the assertion after the loop ends the test before the list is touched.
    for (int r = 0; r < list->GetCount(); ++r)
        if (!list->GetRow(r).isHeader && list->GetRow(r).text == q("Keep Selected Fragment"))
            row = r;
    ASSERT_GE(row, 0);
    window()->ShowWindow(true);
    {
        // The built-in profile is copied to a new one first.
        ModalScript script;
        // Both answers are queued before any key is sent, because the message box and the name
        // dialog open inside the SendMessage calls below and would otherwise have nobody to close
        // them.
        script.answerMessageBox(IDYES, q("cannot be modified"))
            .answerDialog(CProfileNameDialog::kTemplateId, [](Dialog &d) {
                if (auto *line = qobject_cast<QLineEdit *>(d.GetDlgItem(CProfileNameDialog::kEditId)))
                    line->setText(q("Mine"));
                // OK is pressed through the dialog's own command, after the name has been put into
                // its edit, so the dialog handles the name as it would for a user.
                d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return IDOK;
            });
        list->SetCurSel(row);
        // The key editor has a key state source of its own. With all keys reported as up, K is
        // recorded without modifiers, whatever is held on the real keyboard.
        list->KeyEditor()->SetKeyStateSource([](UINT) -> std::int16_t { return 0; });
        // The key-down goes to the list and the key-up to the list's key editor; it takes the pair
        // to enter the key.
        list->SendMessage(WM_KEYDOWN, 'K', KeyLParam('K', false, false, false, false));
        list->KeyEditor()->SendMessage(WM_KEYUP, 'K', KeyLParam('K', false, true, false, false));
        // An answer left over would mean that the copy of the built-in profile was not asked for.
        EXPECT_TRUE(script.unanswered().empty());
    }
    // Nothing refreshes the menu between the key and this check: the change on the page has to
    // reach it by itself.
    EXPECT_EQ(editMenu().GetMenuString(kKeep, MF_BYCOMMAND), q("Keep Selected Fragment\tK"));
    auto *button = dynamic_cast<controls::CSkinButton *>(m_view->GetDlgItem(shell::kCtlKeepFragment));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTooltipText(), q("Keep Selected Fragment (K)"));
    saveReview(q("hotkeys_changed"));
    // The texts made again in the interface language keep the key chosen.
    m_view->RetranslateTexts();
    EXPECT_EQ(button->GetTooltipText(), q("Keep Selected Fragment (K)"));
    EXPECT_EQ(editMenu().GetMenuString(kKeep, MF_BYCOMMAND), q("Keep Selected Fragment\tK"));

    // Closed, the window leaves the keys to the view again.
    window()->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    m_frame.activateWindow();
    m_view->GetWidget()->setFocus();
    // While the focus is inside the preferences window, keys belong to that window. The wait also
    // ends when no widget has the focus, because isAncestorOf() answers false for null.
    ASSERT_TRUE(
        clipwright::test::waitFor([this] { return !window()->GetWidget()->isAncestorOf(QApplication::focusWidget()); },
                                  clipwright::test::kWaitBound, "the focus leaves the preferences window"));
    // The new key reaches the view as 0x401 and keeps the fragment; the old one is no hotkey now.
    m_view->record({kKeep});
    m_view->ShowEditingControls(true);
    EXPECT_EQ(press('K'), 1);
    EXPECT_EQ(press('S'), 0);
    // One entry for two presses: K ran the command, and S added nothing.
    EXPECT_EQ(m_view->commands, std::vector<UINT>{kKeep});
}

TEST_F(ViewPreferencesTest, ThePreferencesCommandShowsTheWindow)
{
    // SetUp has made the window but not shown it, so the command has a visible effect to prove.
    EXPECT_FALSE(window()->GetWidget()->isVisible());
    m_view->SendMessage(WM_COMMAND, 33042);
    EXPECT_TRUE(window()->GetWidget()->isVisible());
    // With no page chosen before, the window opens on the hotkey page.
    EXPECT_EQ(window()->GetCurrentEntry()->templateId, 284);
    saveReview(q("opened"));
    // The frame-accuracy warning's Yes opens the window on the Smart Mode page.
    window()->ShowWindow(false);
    // The window was hidden just before, so its being visible afterwards is the work of this call
    // and not left over from the command.
    m_view->ShowPreferencesPage(CSmartTrimmingDlg::kTemplateId);
    EXPECT_TRUE(window()->GetWidget()->isVisible());
    EXPECT_EQ(window()->GetCurrentEntry()->templateId, CSmartTrimmingDlg::kTemplateId);
    saveReview(q("smart_mode"));
}

// Every row goes the same way: show the page, change one value on it, switch to the hotkey page so
// that the changed one is hidden, and read the stored value. For the GIF page, 77 entered as the
// frame limit must be found under GifMaxFrames.
TEST_F(ViewPreferencesTest, EachSettingsPageFillsFromTheViewAndHandsItsValuesBack)
{
    window()->ShowWindow(true);
    const struct
    {
        const char *name;
        int templateId;
        // The rows share the pages' base type. Some press a button through its command, others
        // cast to the page and use its setter; a page of the wrong type makes the reference cast
        // throw.
        std::function<void(CDialogBGColor &)> change;
        const char *section;
        const char *value;
        std::uint32_t before;
        std::uint32_t after;
    } rows[] = {
        {"smart mode", CSmartTrimmingDlg::kTemplateId,
         [](CDialogBGColor &p) {
             p.SendMessage(WM_COMMAND, MAKEWPARAM(CSmartTrimmingDlg::kGopAccuracyId, BN_CLICKED));
         },
         "SmartTrimming", "DefaultTrimmAccuracyMode", 1, 0},
        {"playback", CPlaybackSettingsDialog::kTemplateId,
         [](CDialogBGColor &p) { p.SendMessage(WM_COMMAND, MAKEWPARAM(CPlaybackSettingsDialog::kVmr9Id, BN_CLICKED)); },
         "PlayBack", "VideoRenderer", 0, 2},
        {"view", CViewPreferencesDlg::kTemplateId,
         [](CDialogBGColor &p) { dynamic_cast<CViewPreferencesDlg &>(p).SetCollapseCutOutIntervals(false); }, "View",
         "CollapseCutOutIntervals", 1, 0},
        {"control", CControlPreferencesDlg::kTemplateId,
         [](CDialogBGColor &p) {
             dynamic_cast<CControlPreferencesDlg &>(p).SetOption(CControlPreferencesDlg::kAutoBackupProjectsId, false);
         },
         "Controls", "AutoBackupProjects1", 1, 0},
        {"gif export", CGifExportSettingsDlg::kTemplateId,
         [](CDialogBGColor &p) { dynamic_cast<CGifExportSettingsDlg &>(p).SetMaxFrames(77); }, "Gif", "GifMaxFrames",
         200, 77},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(window()->SelectPage(row.templateId), 0);
        CDialogBGColor *shown = window()->GetPage(row.templateId);
        ASSERT_NE(shown, nullptr);
        row.change(*shown);
        ASSERT_EQ(window()->SelectPage(284), 0); // hidden: the view takes the values
        // Read from the settings store and not from the page, so the value must have travelled
        // from the page through the view.
        EXPECT_EQ(dword(row.section, row.value), row.after);
    }
    // Shown again, each page shows the view's values.
    EXPECT_EQ(window()->SelectPage(CPlaybackSettingsDialog::kTemplateId), 0);
    EXPECT_EQ(page<CPlaybackSettingsDialog>().GetVideoRenderer(), 2);
    EXPECT_EQ(window()->SelectPage(CGifExportSettingsDlg::kTemplateId), 0);
    EXPECT_EQ(page<CGifExportSettingsDlg>().GetMaxFrames(), 77);
    // The view's own copy follows as well: 0 is what the first row chose.
    EXPECT_EQ(m_view->options().m_DefaultTrimmAccuracyMode, 0);
    // Hiding without a change still stores the values the Control page never shows.
    EXPECT_EQ(window()->SelectPage(CControlPreferencesDlg::kTemplateId), 0);
    // A 1 is put into the store behind the view's back. Without it, a 0 left by the earlier row
    // would pass the check even if hiding the page stored nothing.
    globalSettingsStore().SetDWORD(key("Controls", "HintRTPOption1"), 1);
    EXPECT_EQ(window()->SelectPage(284), 0);
    EXPECT_EQ(dword("Controls", "HintRTPOption1"), 0u);
}

TEST_F(ViewPreferencesTest, TheOutputFilesPageNamesTheViewsOutputs)
{
    m_view->SetSourcePath(q("/media/in/holiday.mp4"));
    COutputFilesMaskDlg &files = *window()->GetOutputFilesPage();
    platform::xml::Document doc;
    ASSERT_EQ(doc.loadXml(q("<options type=\"OUTPUT_MASK\" cur_mask=\"[source]_[n:4]\" enabled=\"1\" "
                            "of_location=\"2\" of_path=\"/media/out\"/>")),
              platform::xml::LoadResult::Loaded);
    ASSERT_TRUE(files.LoadFromXML(doc.selectSingleNode(q("options"))));
    EXPECT_TRUE(m_view->IsOutputMaskEnabled());
    EXPECT_EQ(m_view->GetOutputMask(), q("[source]_[n:4]"));
    // [source] becomes the source's name without its extension, and [n:4] a number padded to four
    // digits, so holiday.mp4 gives holiday_0001.mp4. The name stays in the source's folder here;
    // the chosen folder comes from GetOutputFolder(), with a closing slash.
    EXPECT_EQ(m_view->MakeMaskedOutputName(), q("/media/in/holiday_0001.mp4"));
    EXPECT_EQ(m_view->BuildOutputBaseName(false), q("/media/in/holiday_0001.mp4"));
    EXPECT_EQ(m_view->GetOutputFolder(q("/media/in/holiday.mp4")), q("/media/out/"));
    {
        // A save proposes the masked name in the specified folder.
        ModalScript script;
        QString initial;
        // Notes the name proposed by the dialog and cancels, so SetOutputFileName() returns false.
        script.answerFileDialog([&initial](FileDialog &dialog) {
            initial = dialog.GetInitialFileName();
            return IDCANCEL;
        });
        QString name;
        EXPECT_FALSE(m_view->SetOutputFileName(name, false, nullptr, QString(), 0));
        EXPECT_TRUE(initial.startsWith(q("/media/out/holiday_0001"))) << initial.toStdString();
    }

    // The save dialog's boxes reach the page and the preferences file.
    const struct
    {
        bool use;
        bool browse;
        const char *enabled;
        const char *browseOutput;
    } rows[] = {{false, true, "enabled=\"0\"", "browseoutput=\"1\""},
                {true, false, "enabled=\"1\"", "browseoutput=\"0\""}};
    for (const auto &row : rows) {
        m_view->SetUseOutputMask(row.use);
        m_view->SetBrowseOutputAfterSave(row.browse);
        EXPECT_EQ(files.IsMaskEnabled(), row.use);
        EXPECT_EQ(files.IsBrowseOutputEnabled(), row.browse);
        // The file is opened again in each pass, straight after the setters. No save is asked for
        // in between, so the setters themselves must have written it.
        QFile file(GetSettingsFilePath(q("config.xml")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains(row.enabled)) << text.toStdString();
        EXPECT_TRUE(text.contains(row.browseOutput)) << text.toStdString();
    }
}
