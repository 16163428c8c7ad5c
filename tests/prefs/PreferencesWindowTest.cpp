// The preferences windows: page table, lookups, closing, the settings files, Import and Export.
#include "prefs/CHotKeyDialog.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPreferencesBatchManagerDialog.h"
#include "prefs/CPreferencesDialog.h"

#include "PrefsTestSupport.h"
#include "PrefsWindowSupport.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/InterfaceLanguage.h"
#include "core/SettingsFilePath.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Window.h"
#include "platform/xml/Document.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

using clipwright::test::q;
using namespace platform::ui;

namespace {

// The main window made as the view makes it: hidden, settings loaded from the file's bare name.
struct MainWindow
{
    // The host is declared before the window, so it is made first and destroyed last, and the
    // pointers handed to the window stay valid for the window's whole life.
    explicit MainWindow(const QString &bareName = q("config.xml")) : dlg(&host, &host.owner)
    {
        // EXPECT and not ASSERT, since an ASSERT returns a void expression and does not compile in
        // a constructor. A failed Create is therefore reported, but the lines below still run.
        EXPECT_TRUE(dlg.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
        dlg.GetWidget()->hide();
        dlg.LoadSettings(bareName);
        dlg.SetSettingsFileName(bareName);
    }
    prefs::test::RecordingHost host;
    CPreferencesDialog dlg;
};

// A window with a page whose template is not registered between two that are.
struct GapWindow : CCommonPreferencesDialog
{
    using CCommonPreferencesDialog::CCommonPreferencesDialog;
    bool OnInitDialog() override
    {
        // The base call comes first, then the entries in list order. The bad template sits in the
        // middle, so that the page after it shows whether the list rows close up.
        CCommonPreferencesDialog::OnInitDialog();
        AddPageEntry(6, 423);
        AddPageEntry(7, 4711);
        AddPageEntry(8, 424);
        return true;
    }
};

void PressKey(QWidget *w, int qtKey)
{
    // The event can live on the stack because sendEvent delivers it before returning and takes no
    // ownership. It goes straight to the widget, so neither focus nor an active window is needed.
    QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

} // namespace

TEST(PreferencesWindowTest, PageTableAndLookups)
{
    MainWindow main(q("lookups.xml"));
    CPreferencesDialog &dlg = main.dlg;
    EXPECT_EQ(dlg.GetWidget()->size(), QSize(810, 633));
    // A fatal check, because the loop below walks exactly eight templates and expects them all to
    // be found.
    ASSERT_EQ(dlg.GetPageCount(), 8);
    EXPECT_EQ(dlg.GetPageList()->GetCount(), 8);
    ASSERT_NE(dlg.GetCurrentEntry(), nullptr);
    EXPECT_EQ(dlg.GetCurrentEntry()->templateId, 284);
    EXPECT_NE(dynamic_cast<CAllHotKeysDialog *>(dlg.GetPage(284)), nullptr);
    // Both arrays run in page-table order and are read in parallel, so an index here is also the
    // row in the page list: 423 stands at index 5.
    const int templates[] = {284, 320, 464, 404, 416, 423, 424, 508};
    const char *titles[] = {"Hot Key Settings", "Smart Mode Settings",   "Playback Settings",
                            "Audio Waveform",   "Output Files Settings", "View",
                            "Control",          "GIF Export Settings"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(titles[i]);
        ASSERT_NE(dlg.FindPageEntry(templates[i]), nullptr);
        EXPECT_EQ(dlg.FindPageEntry(templates[i])->title, q(titles[i]));
        // The handle lookup and the page lookup must lead to the same widget. Asking for the page
        // is what makes its window available here.
        EXPECT_EQ(dlg.GetPageWindowHandle(templates[i]), dlg.GetPage(templates[i])->GetWidget());
    }
    for (const int absent : {486, 502}) {
        EXPECT_EQ(dlg.GetPage(absent), nullptr);
        EXPECT_EQ(dlg.FindPageEntry(absent), nullptr);
        EXPECT_EQ(dlg.GetPageWindowHandle(absent), nullptr);
    }
    // An unknown template gives a result other than 0, here 8, the same number as the page count,
    // and leaves the current page alone, as the next line checks.
    EXPECT_EQ(dlg.SelectPage(502), 8);
    EXPECT_EQ(dlg.GetCurrentEntry()->templateId, 284);
    // Success is 0, not the row. The row is read from the list: 423 is the sixth template in the
    // table, so the selection is 5.
    EXPECT_EQ(dlg.SelectPage(423), 0);
    EXPECT_EQ(dlg.GetPageList()->GetCurSel(), 5);

    prefs::test::RecordingHost host;
    CPreferencesBatchManagerDialog batch(&host, &host.owner);
    ASSERT_TRUE(batch.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
    EXPECT_EQ(batch.GetPageCount(), 1);
    EXPECT_EQ(batch.GetPageList()->GetCount(), 1);
    EXPECT_EQ(batch.GetPage(416), nullptr);
    // Template 284 is shared by both windows, but the class behind it differs: the main window
    // makes a CAllHotKeysDialog, this one a CBatchManagerHotKeysDialog.
    EXPECT_NE(dynamic_cast<CBatchManagerHotKeysDialog *>(batch.GetPage(284)), nullptr);
    batch.LoadSettings(q("config_batchManager_lookups.xml"));
    // The second argument is the modifier and takes part in the match: 'T' with modifier 1 finds
    // action 33000, while 'T' with 0 finds nothing, which is reported as 0.
    EXPECT_EQ(batch.FindHotKeyAction('T', 1), 33000);
    EXPECT_EQ(batch.FindHotKeyAction('T', 0), 0);

    // A page whose window could not be made is left out of the list, not shown as an empty page.
    GapWindow gap(&host, &host.owner);
    ASSERT_TRUE(gap.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
    EXPECT_EQ(gap.GetPageCount(), 2);
    EXPECT_EQ(gap.GetPageList()->GetCount(), 2);
    EXPECT_EQ(gap.GetPage(4711), nullptr);
    EXPECT_EQ(gap.SelectPage(424), 0);
    // 424 was added third, but the failed entry takes no row, so it is at row 1 and not 2. A
    // selection that counted the failed entry would point past the two rows.
    EXPECT_EQ(gap.GetPageList()->GetCurSel(), 1);
    ASSERT_NE(gap.GetPage(424), nullptr);
    // isVisibleTo asks whether the page would show if the window did, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(gap.GetPage(424)->GetWidget()->isVisibleTo(gap.GetWidget()));
}

// All four ways out have to end alike: values taken from the shown page, file saved, window hidden
// but still alive. Each way runs with a fresh window and the same edits.
TEST(PreferencesWindowTest, CloseEscapeAndEnterSaveAndHideAndReopenKeepsPageAndEdits)
{
    struct Way
    {
        const char *what;
        std::function<void(CPreferencesDialog &)> close;
    } const ways[] = {
        {"Close button", [](CPreferencesDialog &d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
        {"Escape", [](CPreferencesDialog &d) { PressKey(d.GetWidget(), Qt::Key_Escape); }},
        {"Enter", [](CPreferencesDialog &d) { PressKey(d.GetWidget(), Qt::Key_Return); }},
        {"window closed", [](CPreferencesDialog &d) { d.GetWidget()->close(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        // Each way gets its own file, for example "Close button" becomes close_Close_button.xml,
        // so what one way saved cannot satisfy the check of the next.
        const QString bareName =
            q("close_%1.xml").arg(QString::fromLatin1(way.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString path = GetSettingsFilePath(bareName);
        // This must come before the window is made, since its constructor loads the file. A file
        // left from an earlier run could already hold the profile "Mine", and adding it would then
        // not be a plain Added.
        QFile::remove(path);
        MainWindow main(bareName);
        CPreferencesDialog &dlg = main.dlg;
        auto *hotKeys = dynamic_cast<CHotKeyDialog *>(dlg.GetPage(284));
        ASSERT_NE(hotKeys, nullptr);
        dlg.GetWidget()->show();
        ASSERT_EQ(dlg.SelectPage(423), 0);
        ASSERT_EQ(hotKeys->Profiles().AddProfile(q("Mine")), prefs::HotKeyProfiles::AddResult::Added);
        // Index 6 is a place in the action table, not an action id. It belongs to action 32797,
        // which is what the lookup for 'K' returns after the window is shown again.
        hotKeys->Profiles().SetActionKey(6, 'K', 0);
        // Showing the window and choosing a page can record events too. They are dropped so that
        // the exact comparison below holds just what closing caused.
        main.host.events.clear();

        way.close(dlg);
        EXPECT_FALSE(dlg.GetWidget()->isVisible());
        // Hidden is not destroyed: the window object has to survive every way of closing, because
        // it is shown again further down and goes on answering hotkey lookups.
        EXPECT_TRUE(dlg.IsWindow());
        // The shown page was hidden, so the view took its values.
        EXPECT_EQ(main.host.events, (std::vector<std::pair<char, int>>{{'A', 6}}));
        platform::xml::Document doc;
        // Reading the file back from disk shows that closing really saved it, under the path made
        // from the bare name, and not just that the model in memory changed.
        ASSERT_EQ(doc.load(path), platform::xml::LoadResult::Loaded);
        EXPECT_EQ(doc.selectSingleNode(q("preferences/options[@type='ALL_HOTKEYS']")).attribute(q("cur_profile")),
                  q("Mine"));

        main.host.events.clear();
        dlg.GetWidget()->show();
        EXPECT_TRUE(dlg.GetPage(423)->GetWidget()->isVisible());
        EXPECT_FALSE(dlg.GetPage(284)->GetWidget()->isVisible());
        // The reverse of closing: on showing, the view fills the page that becomes visible. The
        // single event with kind 6 also shows that the hidden pages are not filled.
        EXPECT_EQ(main.host.events, (std::vector<std::pair<char, int>>{{'F', 6}}));
        EXPECT_EQ(hotKeys->Profiles().SelectedProfileName(), q("Mine"));
        EXPECT_EQ(dlg.FindHotKeyAction('K', 0), 32797);
        dlg.GetWidget()->hide();
    }
}

TEST(PreferencesWindowTest, FirstSaveIntoAMissingFileAndTheLoadOfBadFiles)
{
    const QString path = GetSettingsFilePath(q("first_save.xml"));
    // The file has to be absent before the window loads, so that the save below creates it instead
    // of merging into an old one.
    QFile::remove(path);
    MainWindow main(q("first_save.xml"));
    auto *hotKeys = dynamic_cast<CHotKeyDialog *>(main.dlg.GetPage(284));
    ASSERT_NE(hotKeys, nullptr);
    ASSERT_EQ(hotKeys->Profiles().AddProfile(q("p")), prefs::HotKeyProfiles::AddResult::Added);
    ASSERT_TRUE(main.dlg.SaveToFile(path));
    const QByteArray text = prefs::test::ReadAll(path);
    // Root with the version, then the page elements in page-table order.
    const QList<QByteArray> lines = text.split('\n');
    // Guards the indexing below, which would run past the end of the list if the save wrote too
    // little.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("<preferences version=\""));
    EXPECT_EQ(lines[1], "<options type=\"ALL_HOTKEYS\" cur_profile=\"p\">");
    EXPECT_EQ(lines[2], "<profile name=\"p\">");
    // The expected ending starts with the close of the hotkey element, so it also proves that
    // nothing is written between that element and OUTPUT_MASK. The two elements without attributes
    // show that a page with nothing recorded still gets one.
    EXPECT_TRUE(text.endsWith("</profile>\n</options>\n<options type=\"OUTPUT_MASK\" cur_mask=\"[source]_[n:4]\" "
                              "enabled=\"0\" browseoutput=\"0\" of_location=\"1\" of_path=\"\">\n"
                              "<recent mask=\"[source]_[n:4]\"/>\n</options>\n<options type=\"VIEW_PREFERENCES\"/>\n"
                              "<options type=\"CONTROL_PREFERENCES\"/>\n</preferences>"))
        << text.toStdString();
    // Counted over the whole text, so a second profile written with actions of its own would raise
    // the number above the 34 of profile "p".
    EXPECT_EQ(text.count("<action "), 34);

    // A file that is not XML: built-in keys, and the file is not written over at close.
    prefs::test::WriteAll(path, "not xml at all");
    main.dlg.LoadFromFile(path);
    EXPECT_TRUE(hotKeys->Profiles().IsDefaultProfileSelected());
    // The profile "p" from before must be gone: a load that fails resets the profiles instead of
    // leaving the former ones in place.
    EXPECT_EQ(hotKeys->Profiles().ProfileList(), QStringList{q("Default")});
    EXPECT_EQ(main.dlg.FindHotKeyAction(VK_SPACE, 0), 32794);
    EXPECT_FALSE(main.dlg.SaveToFile(path));
    EXPECT_EQ(prefs::test::ReadAll(path), QByteArray("not xml at all"));

    // A file without the page's element: built-in keys; other elements survive a save.
    prefs::test::WriteAll(path,
                          "<preferences version=\"1\"><split_into_fragments n=\"2\"/><RecentfileList/></preferences>");
    main.dlg.LoadFromFile(path);
    EXPECT_TRUE(hotKeys->Profiles().IsDefaultProfileSelected());
    EXPECT_EQ(main.dlg.GetFileVersion(), q("1"));
    // The same window refused to save to this path a moment ago. After a load that succeeds it has
    // to write again, so the refusal must not outlast the bad file.
    ASSERT_TRUE(main.dlg.SaveToFile(path));
    platform::xml::Document doc;
    ASSERT_EQ(doc.load(path), platform::xml::LoadResult::Loaded);
    EXPECT_EQ(doc.selectSingleNode(q("preferences/split_into_fragments")).attribute(q("n")), q("2"));
    EXPECT_TRUE(doc.selectSingleNode(q("preferences/RecentfileList")));
    // The loaded file had no such element, so the save has to add it, and exactly once.
    EXPECT_EQ(doc.selectNodes(q("preferences/options[@type='VIEW_PREFERENCES']")).size(), 1);
}

TEST(PreferencesWindowTest, PagesAreMadeWhenNeededAndTheSettingsAnswerAsWhenMadeAtOnce)
{
    const QString in = GetSettingsFilePath(q("lazy_in.xml"));
    // The values differ from those a first save writes, such as enabled "1" against "0", so
    // falling back to defaults would be noticed. The element "kept" belongs to no page and must be
    // carried along.
    prefs::test::WriteAll(in, "<preferences version=\"1\"><options type=\"OUTPUT_MASK\" cur_mask=\"[source]_cut_[n:3]\" "
                              "enabled=\"1\" browseoutput=\"1\" of_location=\"0\" of_path=\"\"><recent mask=\"a_[n]\"/>"
                              "<recent mask=\"b_[n]\"/></options><kept n=\"2\"/></preferences>");
    const int templates[] = {284, 320, 464, 404, 416, 423, 424, 508};

    // Loaded and asked for keys and titles before any page is needed: no page has its controls.
    MainWindow lazy(q("lazy_in.xml"));
    lazy.dlg.LoadFromFile(in);
    lazy.dlg.UpdatePageTitles();
    for (const int id : templates)
        EXPECT_FALSE(lazy.dlg.IsPageWindowMade(id)) << id;
    EXPECT_EQ(lazy.dlg.FindHotKeyAction(VK_SPACE, 0), 32794);
    // Key names reach the host's buttons from the settings alone, without any page having its
    // controls.
    EXPECT_FALSE(lazy.host.buttonKeys.empty());

    // Every page made before the same two loads.
    prefs::test::RecordingHost host;
    CPreferencesDialog eager(&host, &host.owner);
    ASSERT_TRUE(eager.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
    eager.GetWidget()->hide();
    // The order is the point: here the controls exist before the loads, while in the lazy window
    // the loads come first and the values have to wait for the controls.
    eager.MakePageWindows();
    eager.LoadSettings(q("lazy_in.xml"));
    eager.LoadFromFile(in);

    const QString lazyOut = GetSettingsFilePath(q("lazy_out.xml"));
    const QString eagerOut = GetSettingsFilePath(q("eager_out.xml"));
    for (const QString &out : {lazyOut, eagerOut}) {
        // QFile::copy does not overwrite, so an output left by an earlier run has to go first.
        // Both windows then save into equal copies, and a difference in the bytes can come just
        // from the windows.
        QFile::remove(out);
        ASSERT_TRUE(QFile::copy(in, out));
    }
    ASSERT_TRUE(lazy.dlg.SaveToFile(lazyOut));
    ASSERT_TRUE(eager.SaveToFile(eagerOut));
    EXPECT_EQ(prefs::test::ReadAll(lazyOut), prefs::test::ReadAll(eagerOut));
    // Equal files alone would also result if both windows lost the same value, so one loaded value
    // is looked for by itself.
    EXPECT_TRUE(prefs::test::ReadAll(lazyOut).contains("<recent mask=\"b_[n]\"/>"));
    // Asked for after the saves, so that the lazy save above is not helped by the test requesting
    // this page.
    COutputFilesMaskDlg *page = lazy.dlg.GetOutputFilesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsMaskEnabled());
    EXPECT_EQ(page->GetMask(), q("[source]_cut_[n:3]"));
    EXPECT_EQ(page->GetRecentMasks(), eager.GetOutputFilesPage()->GetRecentMasks());

    // Shown, the window makes the rest, the selected page alone visible.
    lazy.dlg.ShowWindow(true);
    for (const int id : templates)
        EXPECT_TRUE(lazy.dlg.IsPageWindowMade(id)) << id;
    EXPECT_TRUE(lazy.dlg.GetPageWindowHandle(284)->isVisible());
    EXPECT_FALSE(lazy.dlg.GetPageWindowHandle(416)->isVisible());
    lazy.dlg.ShowWindow(false);
}

TEST(PreferencesWindowTest, ImportAndExportGoThroughTheHost)
{
    MainWindow main(q("import.xml"));
    auto *hotKeys = dynamic_cast<CHotKeyDialog *>(main.dlg.GetPage(284));
    ASSERT_NE(hotKeys, nullptr);
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("import"));
    const QString imported = folder + q("/mine.xml");
    prefs::test::WriteAll(
        imported, "<preferences version=\"1\"><options type=\"ALL_HOTKEYS\" cur_profile=\"x\"><profile name=\"x\">"
                  "<action name=\"32797\" wVirtualKeyCode=\"75\" wModifier=\"0\"/></profile></options>"
                  "</preferences>");
    {
        ModalScript script;
        // The answer is set before the command is sent, because the file dialog opens and ends
        // while SendMessage is still running.
        script.answerFileDialogCancel();
        main.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1144, BN_CLICKED), 0);
        // Nothing was cleared before this, so it also shows that making the hidden window and
        // loading by bare name recorded no event.
        EXPECT_TRUE(main.host.events.empty());
        EXPECT_TRUE(hotKeys->Profiles().IsDefaultProfileSelected());
    }
    {
        ModalScript script;
        script.answerFileDialog({imported});
        main.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1144, BN_CLICKED), 0);
        // The 1 is the imported flag, which lets the view tell an import from an ordinary load.
        // Virtual key code 75 is 'K', which the lookup below uses.
        EXPECT_EQ(main.host.events, (std::vector<std::pair<char, int>>{{'L', 1}}));
        EXPECT_EQ(hotKeys->Profiles().SelectedProfileName(), q("x"));
        EXPECT_EQ(main.dlg.FindHotKeyAction('K', 0), 32797);
    }
    main.host.events.clear();
    {
        ModalScript script;
        script.answerFileDialog({folder + q("/out.xml.bak")});
        main.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1145, BN_CLICKED), 0);
        // A name without an extension gets one, so "plain" becomes plain.xml, while "out.xml.bak"
        // already has one and is kept as it is.
        script.answerFileDialog({folder + q("/plain")});
        main.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1145, BN_CLICKED), 0);
    }
    // One save request for each export. The recording host writes nothing itself, so the files
    // found below were made by the window.
    EXPECT_EQ(main.host.events, (std::vector<std::pair<char, int>>{{'S', 0}, {'S', 0}}));
    EXPECT_TRUE(QFile::exists(folder + q("/out.xml.bak")));
    EXPECT_TRUE(QFile::exists(folder + q("/plain.xml")));
    EXPECT_FALSE(QFile::exists(folder + q("/plain")));

    // A file that cannot be written is said, and the view writes nothing into it.
    main.host.events.clear();
    {
        ModalScript script;
        // The folder "missing" does not exist, so the file cannot be created there.
        script.answerFileDialog({folder + q("/missing/out.xml")});
        main.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1145, BN_CLICKED), 0);
        bool told = false;
        // The script also records other requests, so the message is searched for by kind and text
        // instead of by position.
        for (const platform::ui::ModalRequest &request : script.asked())
            told = told || (request.kind == platform::ui::ModalRequest::Kind::MessageBox &&
                            request.text.contains(q("cannot create file")));
        EXPECT_TRUE(told);
    }
    EXPECT_TRUE(main.host.events.empty());
    EXPECT_FALSE(QFile::exists(folder + q("/missing/out.xml")));
}

TEST(PreferencesWindowTest, HotKeysReachTheOwnerMenusAndTooltips)
{
    MainWindow main(q("keys.xml"));
    auto bar = std::make_shared<Menu>();
    auto edit = std::make_shared<Menu>();
    edit->AppendMenu(MF_STRING, 32797, q("Keep Selected Fragment"));
    bar->AppendPopup(q("Edit"), edit);
    main.dlg.RegisterMenu(bar);
    // A null menu has to be accepted and must not disturb the push to the registered one that
    // follows.
    main.dlg.RegisterMenu(nullptr);
    main.dlg.PushAllActionKeyNames();
    // The key name is set behind the text after a tab, which is where a menu shows its shortcut.
    // The item is found by command id inside the popup, though the bar was registered.
    EXPECT_EQ(edit->GetMenuString(32797, MF_BYCOMMAND), q("Keep Selected Fragment\tS"));
    EXPECT_GT(main.host.pushes, 0);
    // The host appends each push and never drops old entries, so one button may occur several
    // times. The whole list is searched for the exact pair.
    const auto has = [&](int button, const char *key) {
        return std::find(main.host.buttonKeys.begin(), main.host.buttonKeys.end(),
                         std::pair<int, QString>{button, q(key)}) != main.host.buttonKeys.end();
    };
    EXPECT_TRUE(has(1006, "S"));
    EXPECT_TRUE(has(141, "Space"));

    struct Owner : Window
    {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // The message is noted and still passed on, so the owner otherwise behaves like a
            // plain window.
            if (message == prefs::kHotKeyMessage)
                actions.push_back(wParam);
            return Window::WindowProc(message, wParam, lParam);
        }
        std::vector<WPARAM> actions;
    } owner;
    // The high bit, 0x8000, marks a key as held. The source reports Ctrl alone, so the result does
    // not depend on the real keyboard.
    main.dlg.SetKeyStateSource([](UINT vk) -> std::int16_t { return vk == VK_CONTROL ? std::int16_t(0x8000) : 0; });
    EXPECT_EQ(main.dlg.TranslateHotKey(&owner, WM_KEYDOWN, 'P', KeyLParam('P', false, false, false, false)), 1);
    // Comparing the whole list proves that Ctrl+P sent its action to the owner exactly once.
    EXPECT_EQ(owner.actions, std::vector<WPARAM>{33042});
}

TEST(PreferencesWindowTest, TitleWithAnAmpersandAndTheLook)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("lang"));
    prefs::test::WriteAll(
        folder + q("/deu.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"German\" version=\"1.0\">\n"
        "<Text id=\"spl_preferences_dlg_title\" text=\"Optionen &amp; Tasten\"/>\n"
        "<Text id=\"spl_view\" text=\"Ansicht\"/>\n</XMLLang>\n");
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(folder + q("/deu.xml")));
    MainWindow main(q("title.xml"));
    EXPECT_EQ(main.dlg.GetTitleText(), q("Preferences"));
    SetApplicationLanguage(&language);
    main.dlg.UpdatePageTitles();
    // The language is set for the whole application but lives in this test, so it is taken out
    // before it goes away. The checks that follow also show that the window keeps the titles
    // without it.
    SetApplicationLanguage(nullptr);
    // In the file the character is written as an XML entity. The title must hold one plain
    // ampersand, neither doubled nor taken as a mnemonic mark.
    EXPECT_EQ(main.dlg.GetTitleText(), q("Optionen & Tasten"));
    EXPECT_EQ(main.dlg.FindPageEntry(423)->title, q("Ansicht"));

    main.dlg.GetWidget()->show();
    const QImage shot = main.dlg.GetWidget()->grab().toImage();
    // The points count image pixels, which match widget coordinates at a device pixel ratio of 1.
    // The bar is probed at y 603, 30 above the lower edge, and the frame in the leftmost column.
    EXPECT_EQ(shot.pixelColor(120, 420), QColor(49, 49, 49)) << "the background";
    EXPECT_EQ(shot.pixelColor(100, 633 - 30), QColor(70, 70, 70)) << "the bottom bar";
    EXPECT_EQ(shot.pixelColor(0, 300), QColor(128, 128, 128)) << "the frame";
    prefs::test::saveReview(main.dlg.GetWidget(), q("window"));
    main.dlg.GetWidget()->hide();
}
