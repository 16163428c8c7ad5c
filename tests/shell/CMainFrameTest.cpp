/*
 * Drives the main frame window through its messages, menus and close requests, with a recording
 * view in place of the real one. A test posts or sends a message, pump() delivers what was queued,
 * and the view keeps a line of text for the messages it watches, which the test then compares with
 * the expected list. The fixture writes two language files to a temporary program folder;
 * makeFrame() then installs the language, creates the frame and attaches the view, in that order.
 * Tests that loop over several cases call TearDown() themselves before making the next frame.
 */
#include "shell/CMainFrame.h"

#include "common/QStringPrinter.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/CSettingsStore.h"
#include "core/InterfaceLanguage.h"
#include "core/SettingsTestSupport.h"
#include "controls/MenuIcons.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using platform::ui::Menu;
using settings_test::writeFile;

using clipwright::test::q;

// Posted messages wait in a queue, so a check made before this call would still see the old state.
// Qt's events go first, then the platform's own loop runs until PumpOne reports that nothing is
// left.
void pump()
{
    QCoreApplication::processEvents();
    while (platform::ui::MessageLoop::PumpOne({})) {
    }
}

// The frame's view: records what reaches it and answers the frame's questions as told.
class RecordingView final : public platform::ui::Window, public IMainFrameView
{
public:
    // Records a watched message before passing it on, so the base class can still run a mapped
    // command. The message is written in hexadecimal and wParam in decimal: WM_COMMAND (0x111)
    // with 33081 becomes "111:33081". Tests filter on that prefix, so the format must stay as it
    // is.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || message == WM_APPVIEW_COMMAND || message == WM_APPVIEW_FILES_DROPPED ||
            message == WM_APPVIEW_FRAME_MOVED)
            received.append(q("%1:%2").arg(message, 0, 16).arg(wParam));
        return Window::WindowProc(message, wParam, lParam);
    }

    // Counts the questions as well as answering them, so a test can tell one request from two.
    bool PrepareClose() override
    {
        ++prepareCloseCalls;
        return allowClose;
    }
    bool IsFullScreen() const override { return false; }
    void OnFrameMaximized() override {}
    void OnFrameRestored() override {}
    void KeepSecondCameraWindowInPlace() override {}
    void OnCompositionChanged(bool) override {}
    // This width and the two sizes below are fixed answers; no test here compares them.
    int GetMediaLibraryPaneWidth() const override { return 312; }
    bool IsMapPanelVisible() const override { return false; }
    int GetMapPanelWidth() const override { return 462; }
    int GetRequiredClientHeight() const override { return 630; }
    bool IsJoinRunning() const override { return joinRunning; }
    bool IsJoinManagerVisible() const override { return false; }
    void ClearJoinResultPath() override { ++joinResultCleared; }

    // Lines stand in order of arrival, and makeFrame() does not clear them.
    QStringList received;
    int prepareCloseCalls = 0;
    bool allowClose = true;
    bool joinRunning = false;
    int joinResultCleared = 0;
};

// A frame made as start-up makes it, with its view and a language folder of two files.
class FrameTest : public settings_test::HiveFixture
{
protected:
    // The base set-up runs before m_dir and the settings store are used. No frame is made here, so
    // a test can still change the language folder or a setting that the frame reads.
    void SetUp() override
    {
        HiveFixture::SetUp();
        globalSettingsStore().Open();
        m_programFolder = m_dir + q("/program");
        QDir().mkpath(m_programFolder + q("/Lang_Clipwright"));
        // Has no texts, so under it the menus show their built-in English words.
        writeLanguage(q("eng.xml"), "English", "");
        // Translates only some of the texts. Items left out, such as About, must keep their
        // English words after a switch.
        writeLanguage(q("deu.xml"), "Deutsch",
                      "<Text id=\"spl_play\" text=\"Wiedergabe\"/>"
                      "<Text id=\"spl_jump_to_movie_end\" text=\"Zum Ende\"/>"
                      "<Text id=\"spl_streamselection\" text=\"Spurauswahl...\"/>"
                      "<Text id=\"spl_frame_accuracy_smart_mode\" text=\"Bildgenau\"/>"
                      "<Text id=\"spl_view\" text=\"Ansicht\"/>"
                      "<Text id=\"spl_languages\" text=\"Sprachen\"/>"
                      "<Text id=\"spl_show_program\" text=\"Programm zeigen\"/>"
                      "<Text id=\"spl_load_batch_list\" text=\"Stapelliste laden...\"/>"
                      "<Text id=\"spl_save_batch_list\" text=\"Stapelliste speichern\"/>"
                      "<Text id=\"spl_save_batch_list_as\" text=\"Stapelliste speichern unter...\"/>"
                      "<Text id=\"spl_index_mpeg_files_from_playlist\" text=\"MPEG-Dateien indizieren...\"/>"
                      "<Text id=\"spl_automatically_set_output_file_name\" text=\"Ausgabename automatisch\"/>");
    }

    // The frame goes first, while the language it may use still exists; the application's pointer
    // is then cleared before the object behind it is destroyed. Resetting an empty pointer does
    // nothing, so a second call after a test's own call does no harm. The language files are left
    // alone, so makeFrame() can follow.
    void TearDown() override
    {
        m_frame.reset();
        SetApplicationLanguage(nullptr);
        m_language.reset();
    }

    // The texts go into the file as they are, so they must be well-formed Text elements. The
    // language argument is the name shown in the Languages popup.
    void writeLanguage(const QString &name, const char *language, const char *texts)
    {
        writeFile(m_programFolder + q("/Lang_Clipwright/") + name,
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"") + language +
                      "\" version=\"1.0\">" + texts + "</XMLLang>\n");
    }

    // Returns void because ASSERT_TRUE can only be used in such a function.
    void makeFrame(bool withLanguages = true)
    {
        if (withLanguages) {
            // The language is installed before the frame exists, so the frame is created with it
            // in place. Of the two files the tests expect eng.xml to be chosen.
            m_language = std::make_unique<InterfaceLanguage>(m_programFolder);
            SetApplicationLanguage(m_language.get());
            m_language->ChooseInterfaceLanguage();
        }
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create({q("clipwright")}, QRect(0, 0, 1920, 1080)));
        // The view takes the frame as its parent, so the frame must have been created by now.
        m_view.Create(m_frame.get(), QRect(0, 0, 100, 100));
        m_frame->setCentralWidget(m_view.GetWidget());
        // The same object is passed twice: once as a window and once as the interface that answers
        // the frame's questions.
        m_frame->SetView(&m_view, &m_view);
        // Without this the view gets no relayed copies of commands.
        m_frame->SetRelayWindow(m_view.GetSafeHwnd());
    }

    // Looked up afresh at each call, by position: View is the third popup of the bar.
    Menu *viewMenu() const { return m_frame->GetMenu()->GetSubMenu(2); }

    // The system menu as "text" rows ("-" for a separator, "[Languages]" for a popup).
    QStringList systemMenuRows() const
    {
        QStringList rows;
        Menu *menu = m_frame->GetSystemMenu();
        for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
            const auto pos = static_cast<UINT>(i);
            // A popup is recognised by its submenu before its id is looked at, so the id it
            // reports cannot turn it into a separator row.
            if (menu->GetSubMenu(i))
                rows.append(u'[' + menu->GetMenuString(pos, MF_BYPOSITION) + u']');
            else if (menu->GetMenuItemID(i) == 0)
                rows.append(q("-"));
            else
                rows.append(menu->GetMenuString(pos, MF_BYPOSITION));
        }
        return rows;
    }

    QString m_programFolder;
    // The application holds a plain pointer to this object, so that pointer must be cleared before
    // the object is released.
    std::unique_ptr<InterfaceLanguage> m_language;
    // Declared before m_frame and so destroyed after it, since the frame is given pointers to it.
    RecordingView m_view;
    std::unique_ptr<CMainFrame> m_frame;
};

// The desktop and the frame are halved separately and then subtracted: 1920 / 2 - 925 / 2 = 960 -
// 462 = 498. Halving the difference instead, (1920 - 925) / 2, would give 497, so the first two
// rows tell the two ways apart.
TEST(MainFrameGeometry, CentredByHalvesOfTheDesktop)
{
    const struct
    {
        QRect desktop;
        QRect frame;
    } rows[] = {
        {QRect(0, 0, 1920, 1080), QRect(498, 254, 925, 572)},
        {QRect(0, 0, 1366, 768), QRect(221, 98, 925, 572)},
        // Odd sizes take the integer half.
        {QRect(0, 0, 1025, 769), QRect(50, 98, 925, 572)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.desktop.width());
        EXPECT_EQ(CMainFrame::InitialFrameRect(row.desktop), row.frame);
    }
}

TEST_F(FrameTest, CreationPlacesTheHiddenFrameAndKeepsTheArguments)
{
    m_language = std::make_unique<InterfaceLanguage>(m_programFolder);
    SetApplicationLanguage(m_language.get());
    m_frame = std::make_unique<CMainFrame>();
    // The first argument is the program's own name and is not counted as a file: three arguments
    // give two files, numbered from 0.
    ASSERT_TRUE(m_frame->Create({q("clipwright"), q("/media/a.mp4"), q("/media/b.mkv")}, QRect(0, 0, 1920, 1080)));
    EXPECT_EQ(m_frame->geometry(), QRect(498, 254, 925, 572));
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(m_frame->GetDroppedFileCount(), 2);
    EXPECT_EQ(m_frame->GetDroppedFileName(1), q("/media/b.mkv"));
    // A number past the end or below zero gives an empty name.
    EXPECT_EQ(m_frame->GetDroppedFileName(2), QString());
    EXPECT_EQ(m_frame->GetDroppedFileName(-1), QString());
    EXPECT_TRUE(m_frame->IsMenuDrawingEnabled());
    ASSERT_EQ(m_frame->GetMenu()->GetMenuItemCount(), 7);
}

TEST_F(FrameTest, LocalisedMenusKeepTheirStatesAndKeyNames)
{
    makeFrame();
    Menu *menu = m_frame->GetMenu();
    // Sets a check mark before the switch; together with the greyed item below it shows that
    // replacing a text leaves the item's state alone.
    menu->CheckMenuItem(33108, MF_BYCOMMAND | MF_CHECKED);
    ASSERT_TRUE(menu->GetMenuState(33227, MF_BYCOMMAND) & MF_GRAYED);
    // The key names match the keys: Home jumps to the start, End to the end.
    EXPECT_EQ(menu->GetMenuString(32972, MF_BYCOMMAND), q("Jump to Movie End\tEnd"));
    EXPECT_EQ(menu->GetMenuString(32973, MF_BYCOMMAND), q("Jump to Movie Start\tHome"));

    m_language->ChangeLanguage(m_programFolder + q("/Lang_Clipwright/deu.xml"));

    // The language file holds just "Wiedergabe"; the part after the tab is the key name, which the
    // frame adds to the translated text.
    EXPECT_EQ(menu->GetMenuString(32794, MF_BYCOMMAND), q("Wiedergabe\tSpace"));
    EXPECT_EQ(menu->GetMenuString(32972, MF_BYCOMMAND), q("Zum Ende\tEnd"));
    EXPECT_EQ(menu->GetMenuString(33227, MF_BYCOMMAND), q("Spurauswahl..."));
    EXPECT_TRUE(menu->GetMenuState(33227, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(menu->GetMenuString(33108, MF_BYCOMMAND), q("Bildgenau"));
    EXPECT_TRUE(menu->GetMenuState(33108, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(menu->GetMenuString(2, MF_BYPOSITION), q("Ansicht"));
    // An id without a key keeps its text.
    EXPECT_EQ(menu->GetMenuString(57664, MF_BYCOMMAND), q("About"));
}

// The items the frame adds to its menu: in their places, with their icons, translated with the rest.
TEST_F(FrameTest, RunTimeItemsSitInTheirMenusAndAreTranslated)
{
    makeFrame();
    Menu *menu = m_frame->GetMenu();
    // Twice is once.
    AddRunTimeMenuItems(*menu);
    const struct
    {
        int popup;
        UINT id, before, after; // 0: a separator
        const char *english, *german;
        bool icon;
    } rows[] = {
        {0, 32845, 33041, 33209, "Load Batch List...", "Stapelliste laden...", true},
        {0, 33209, 32845, 32846, "Save Batch List", "Stapelliste speichern", false},
        {0, 32846, 33209, 0, "Save Batch List As...", "Stapelliste speichern unter...", true},
        {5, 33105, 33120, 33141, "Index MPEG Files from Playlist...", "MPEG-Dateien indizieren...", false},
        {5, 33141, 33105, 0, "Automatically Set Output File Name", "Ausgabename automatisch", false},
    };
    // Searches this popup alone, not its submenus, and gives -1 for an id that is not there.
    const auto positionOf = [](const Menu &popup, UINT id) {
        for (int pos = 0; pos < popup.GetMenuItemCount(); ++pos)
            if (popup.GetMenuItemID(pos) == id)
                return pos;
        return -1;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        const Menu *popup = menu->GetSubMenu(row.popup);
        ASSERT_NE(popup, nullptr);
        const int pos = positionOf(*popup, row.id);
        // Rejects both a missing item (-1) and one in first place (0), so reading the neighbour at
        // pos - 1 is valid.
        ASSERT_GT(pos, 0);
        EXPECT_EQ(popup->GetMenuItemID(pos - 1), row.before);
        EXPECT_EQ(popup->GetMenuItemID(pos + 1), row.after);
        EXPECT_EQ(popup->GetMenuString(row.id, MF_BYCOMMAND), q(row.english));
        EXPECT_EQ(popup->GetMenuState(row.id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
        // The strip's cell, on the item once the strip is found (the skin is not beside this test).
        EXPECT_EQ(controls::MenuIconCell(row.id) >= 0, row.icon);
        EXPECT_EQ(popup->FindItem(row.id, MF_BYCOMMAND)->icon.isNull(), controls::MenuIconFor(row.id).isNull());
    }
    EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(menu->GetSubMenu(0)->GetMenuItemCount() - 1), 57665u)
        << "Exit stays last";

    // The switch comes after the English checks, and the same rows are then looked up by command
    // across the whole menu.
    m_language->ChangeLanguage(m_programFolder + q("/Lang_Clipwright/deu.xml"));
    for (const auto &row : rows)
        EXPECT_EQ(menu->GetMenuString(row.id, MF_BYCOMMAND), q(row.german)) << row.id;
}

TEST_F(FrameTest, LanguagesAndInfoEntriesAreRebuiltWithoutDuplicates)
{
    const struct
    {
        const char *name;
        int showInfo; // -1: the value is missing
        QStringList systemMenu;
    } rows[] = {
        {"info shown", 1, {q("-"), q("Info..."), q("[Languages]")}},
        {"info missing", -1, {q("-"), q("Info..."), q("[Languages]")}},
        {"info hidden", 0, {q("-"), q("[Languages]")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.showInfo >= 0) {
            ASSERT_TRUE(globalSettingsStore().SetDWORD(
                q("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\ShowInfoItemSystemMenu"),
                static_cast<std::uint32_t>(row.showInfo)));
        }
        makeFrame();
        m_frame->BuildLanguagesMenu();
        // The second build must replace the entries of the first; if it added to them, the system
        // menu would list Languages twice.
        m_frame->BuildLanguagesMenu();
        EXPECT_EQ(systemMenuRows(), row.systemMenu);
        // The View menu gains the popup at its third place and keeps all its own items, its Panels
        // popup fourth.
        Menu *view = viewMenu();
        // Six items of its own and the Languages popup make seven. The popup goes in at index 2,
        // so item 33148 moves from index 3 to 4.
        EXPECT_EQ(view->GetMenuItemCount(), 7);
        EXPECT_EQ(view->GetSubMenu(2), m_frame->GetLanguagesPopup());
        ASSERT_NE(view->GetSubMenu(3), nullptr);
        EXPECT_EQ(view->GetSubMenu(3)->GetMenuItemID(0), 33170u);
        EXPECT_EQ(view->GetMenuItemID(4), 33148u);
        Menu *languages = m_frame->GetLanguagesPopup();
        ASSERT_EQ(languages->GetMenuItemCount(), 2);
        EXPECT_EQ(languages->GetMenuString(0, MF_BYPOSITION), q("Deutsch"));
        // Commands are numbered by position in the popup, so the second language has the first
        // command plus one.
        EXPECT_EQ(languages->GetMenuItemID(1), CMainFrame::kFirstLanguageCommand + 1);
        EXPECT_TRUE(languages->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED); // eng.xml is in use
        EXPECT_FALSE(languages->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
        // Releases this row's frame and language so that the next row starts with new ones; the
        // test framework calls it once more at the end.
        TearDown();
    }
}

TEST_F(FrameTest, WithoutLanguageFilesThereIsNoLanguagesEntry)
{
    // Must come before makeFrame(), so that the language object finds no files when it is built.
    QDir(m_programFolder + q("/Lang_Clipwright")).removeRecursively();
    makeFrame();
    m_frame->BuildLanguagesMenu();
    EXPECT_EQ(systemMenuRows(), (QStringList{q("-"), q("Info...")}));
    // With no popup inserted the View menu keeps its six items, and 33148 stays at index 3.
    EXPECT_EQ(viewMenu()->GetMenuItemCount(), 6);
    EXPECT_EQ(viewMenu()->GetMenuItemID(3), 33148u);
}

TEST_F(FrameTest, LanguageItemsSwitchTheLanguageAndNeverReachTheView)
{
    makeFrame();
    // Leaves a mark when the command's handler runs, which the recording in WindowProc alone would
    // not show.
    m_view.MapCommand(33073, [this] { m_view.received.append(q("mapped 33073")); });
    // The popup hangs in both the View menu and the system menu, and a choice from a system menu
    // arrives as WM_SYSCOMMAND. The first language command stands for deu.xml.
    for (UINT message : {WM_COMMAND, WM_SYSCOMMAND})
        platform::ui::PostMessage(m_frame->GetSafeHwnd(), message, CMainFrame::kFirstLanguageCommand, 0);
    pump();
    EXPECT_TRUE(m_language->GetLanguageFilePath().endsWith(q("deu.xml")));
    EXPECT_TRUE(m_view.received.isEmpty()) << m_view.received.join(u' ').toStdString();
    // The switch translated the menus and rebuilt the Languages popup with the new check.
    EXPECT_EQ(m_frame->GetMenu()->GetMenuString(32794, MF_BYCOMMAND), q("Wiedergabe\tSpace"));
    EXPECT_TRUE(m_frame->GetLanguagesPopup()->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    // The popup's own title is translated too, so the system menu must have been rebuilt after the
    // switch.
    EXPECT_EQ(systemMenuRows().last(), q("[Sprachen]"));

    // Any other command reaches the view by the routing and once as the relayed copy.
    platform::ui::PostMessage(m_frame->GetSafeHwnd(), WM_COMMAND, 33073, 0);
    pump();
    // There is no "111:" line: the frame's routing runs the view's handler without sending
    // WM_COMMAND through the view's window procedure. The second entry is the relayed copy.
    EXPECT_EQ(m_view.received, (QStringList{q("mapped 33073"), q("a042:33073")}));
}

TEST_F(FrameTest, SystemMenuOpensOnAltSpace)
{
    makeFrame();
    platform::ui::ModalScript script;
    // The answer has to be in place before the key message, because the popup menu is modal and
    // would otherwise wait for a choice.
    script.answerPopupMenu(CMainFrame::kFirstLanguageCommand);
    // Addressed to the view, as when the view has the focus; the frame must catch it before it
    // gets there. 0x20 is the space key.
    platform::ui::Msg altSpace{m_view.GetSafeHwnd(), WM_SYSKEYDOWN, 0x20, 0};
    EXPECT_TRUE(m_frame->PreTranslateMessage(altSpace));
    pump();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, platform::ui::ModalRequest::Kind::PopupMenu);
    EXPECT_TRUE(m_language->GetLanguageFilePath().endsWith(q("deu.xml")));
    EXPECT_TRUE(m_view.received.filter(q("111:")).isEmpty());
}

TEST_F(FrameTest, CommandsPostedToTheViewAreRelayedOnce)
{
    makeFrame();
    platform::ui::PostMessage(m_view.GetSafeHwnd(), WM_COMMAND, 33081, 0);
    pump();
    // Here the command is posted to the view itself, so its window procedure records it first and
    // the relay adds one copy.
    EXPECT_EQ(m_view.received, (QStringList{q("111:33081"), q("a042:33081")}));
    // Before the view registers as the relay window, the copies are dropped.
    m_view.received.clear();
    // An empty handle takes the relay window away again.
    m_frame->SetRelayWindow({});
    platform::ui::PostMessage(m_view.GetSafeHwnd(), WM_COMMAND, 33081, 0);
    pump();
    EXPECT_EQ(m_view.received, (QStringList{q("111:33081")}));
}

TEST_F(FrameTest, BusyFrameDropsKeysAndMouseButtonsButNotItsMenuBar)
{
    makeFrame();
    // The view disables itself: both calls take the negation of its enabled state.
    m_frame->SetBusy(true);
    // The setter stores the opposite of its argument, so true switches dragging off, as the next
    // line checks.
    m_frame->SetDragByClientArea(true);
    EXPECT_FALSE(m_frame->IsDragByClientArea());
    const struct
    {
        UINT message;
        bool dropped;
    } rows[] = {
        {WM_KEYDOWN, true},      {WM_KEYUP, true},        {WM_LBUTTONDOWN, true}, {WM_RBUTTONDOWN, true},
        {WM_MBUTTONDBLCLK, true}, {WM_MOUSEMOVE, false}, {WM_CHAR, false},       {WM_SYSKEYDOWN, false},
    };
    const QWidget *bar = m_frame->menuWidget();
    ASSERT_NE(bar, nullptr);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        // wParam is 0, so the WM_SYSKEYDOWN row is not Alt+Space, which the frame would handle
        // itself by opening the system menu.
        platform::ui::Msg atView{m_view.GetSafeHwnd(), row.message, 0, 0};
        EXPECT_EQ(m_frame->PreTranslateMessage(atView), row.dropped);
        // The same message aimed at the menu bar must pass in each row, so the menus can still be
        // used while the frame is busy.
        platform::ui::Msg atBar{platform::ui::WindowHandle::of(bar), row.message, 0, 0};
        EXPECT_FALSE(m_frame->PreTranslateMessage(atBar));
    }
    m_frame->SetBusy(false);
    m_frame->SetDragByClientArea(false);
    EXPECT_TRUE(m_frame->IsDragByClientArea());
    // Repeats a message that was dropped above, showing that the busy state was what held it back.
    platform::ui::Msg key{m_view.GetSafeHwnd(), WM_KEYDOWN, 0, 0};
    EXPECT_FALSE(m_frame->PreTranslateMessage(key));
}

TEST_F(FrameTest, HitTestDragsByTheClientArea)
{
    makeFrame();
    const struct
    {
        bool busy;
        bool drag;
        LRESULT answer;
    } rows[] = {
        {false, true, HTCAPTION},
        {true, true, HTCAPTION},
        {false, false, HTCLIENT},
    };
    for (const auto &row : rows) {
        m_frame->SetBusy(row.busy);
        // Negated because the setter takes the opposite of the wanted state: a row with drag true
        // passes false.
        m_frame->SetDragByClientArea(!row.drag);
        // HTCAPTION makes a press in the client area act like one on the title bar, which is what
        // moves the window. The second row shows that being busy does not change the answer.
        EXPECT_EQ(m_frame->SendMessage(WM_NCHITTEST, 0, 0), row.answer) << row.busy << row.drag;
    }
}

TEST_F(FrameTest, DroppedFilesReplaceTheListWholeAndTellTheView)
{
    makeFrame();
    // Must be gone after the drop: the list is expected to hold 3 names, not 4.
    m_frame->AddDroppedFile(q("/old/one.mp4"));
    // A folder name of 300 letters makes the whole path longer than that, so a name cut to a
    // fixed-size buffer would fail the comparison. The files are not created; the drop carries
    // just their addresses.
    const QString deep = m_dir + u'/' + QString(300, u'd') + q("/clip.mp4");
    const QStringList files{m_dir + q("/a.mp4"), deep, m_dir + q("/c d.ts")};
    platform::ui::DragAcceptFiles(m_frame.get(), true);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls.append(QUrl::fromLocalFile(f));
    data.setUrls(urls);
    // Qt offers a drag to a widget before the drop, so the enter event is sent first. Both events
    // point to the same data, which has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_frame.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_frame.get(), &drop);
    pump();
    ASSERT_EQ(m_frame->GetDroppedFileCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_frame->GetDroppedFileName(i), files.at(i));
    EXPECT_GT(m_frame->GetDroppedFileName(1).size(), 300);
    // Three files give one message, not one per file.
    EXPECT_EQ(m_view.received.filter(q("a040")), (QStringList{q("a040:0")}));
}

TEST_F(FrameTest, LogOutAsksTheViewOnceAndIsCancelledOnlyByARefusal)
{
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        makeFrame();
        m_frame->show();
        m_view.allowClose = allow;
        // The view belongs to the fixture and lives through both rounds, so the count of the first
        // must be cleared.
        m_view.prepareCloseCalls = 0;
        EXPECT_EQ(m_frame->SendMessage(WM_QUERYENDSESSION, 0, 0), allow ? 1 : 0);
        // Sent after consent, with wParam 1 to say that the session really ends. The frame must
        // then close without asking again, which is why the count below stays at 1.
        if (allow)
            m_frame->SendMessage(WM_ENDSESSION, 1, 0);
        pump();
        EXPECT_EQ(m_view.prepareCloseCalls, 1);
        EXPECT_EQ(m_frame->isVisible(), !allow);
        TearDown();
    }
}

TEST_F(FrameTest, ClosingAsksTheView)
{
    makeFrame();
    m_frame->show();
    m_view.allowClose = false;
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    m_view.allowClose = true;
    EXPECT_TRUE(m_frame->close());
    // Two attempts, two questions: a refusal is not remembered for the next close.
    EXPECT_EQ(m_view.prepareCloseCalls, 2);
}

TEST_F(FrameTest, ClosingDuringAJoinAsks)
{
    makeFrame();
    m_frame->show();
    m_view.joinRunning = true;
    {
        // The script is limited to this block, so its answer is gone before the second close sets
        // up its own. The answer is tied to a message containing "joining task".
        platform::ui::ModalScript script;
        script.answerMessageBox(IDNO, q("joining task"));
        EXPECT_FALSE(m_frame->close());
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].caption, q("Clipwright"));
    }
    // The command that shows the join manager is posted, so it reaches the view here and not
    // during close().
    pump();
    // No: the hidden join manager is shown, the program keeps running.
    EXPECT_EQ(m_view.received.filter(q("111:")), (QStringList{q("111:33073")}));
    // Answering No ends the attempt before the view is asked about closing.
    EXPECT_EQ(m_view.prepareCloseCalls, 0);
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDYES, q("joining task"));
        EXPECT_TRUE(m_frame->close());
    }
    // Answering Yes clears the join's result path and goes on to the usual question, asked once.
    EXPECT_EQ(m_view.joinResultCleared, 1);
    EXPECT_EQ(m_view.prepareCloseCalls, 1);
}

TEST_F(FrameTest, ReviewPictureOfTheLocalisedMenuBar)
{
    makeFrame();
    auto *frame = dynamic_cast<controls::CNewFrameExWnd *>(m_frame.get());
    ASSERT_NE(frame, nullptr);
    const auto *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItemCount(), 7);
    // Measured before the switch, as the German layout replaces these positions. Index 6 is the
    // last of the seven titles.
    const int englishEnd = bar->ItemRect(6).right();
    EXPECT_GT(englishEnd, 0);
    m_language->ChangeLanguage(m_programFolder + q("/Lang_Clipwright/deu.xml"));
    m_frame->show();
    pump();
    const QImage shot = m_frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = clipwright::test::TestEnv::binDir() + q("/../review");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + q("/shell_frame_menu_bar.png")));
    // The bar lays its items out from the translated titles ("Ansicht" is wider than "View"), so the
    // last one moves right, and the picture shows a title in its place.
    EXPECT_EQ(bar->GetItemCount(), 7);
    const QRect last = bar->ItemRect(6);
    EXPECT_GT(last.right(), englishEnd);
    // The picture is in device pixels and the item rectangles are in logical ones. At a ratio of 2
    // a rectangle at (10, 4) of 50 by 20 becomes one at (20, 8) of 100 by 40.
    const int ratio = static_cast<int>(shot.devicePixelRatio());
    const QRect area = last.translated(frame->menuBar()->mapTo(m_frame.get(), QPoint(0, 0)));
    // Cut to the picture, so that the loop below cannot read a pixel outside it.
    const QRect pixels = QRect(area.topLeft() * ratio, area.size() * ratio).intersected(shot.rect());
    QSet<QRgb> colours;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            colours.insert(shot.pixel(x, y));
    // An empty stretch of bar in one colour would give 1; drawn letters with smoothed edges bring
    // in more.
    EXPECT_GE(colours.size(), 3);
}

TEST_F(FrameTest, ComponentRowsOutsideTheTableAreDropped)
{
    makeFrame();
    // -1 means that no row has been set.
    EXPECT_EQ(m_frame->GetComponentInfoCount(), -1);
    m_frame->SetComponentInfo(3, q("Engine"), q("1.0.0.1"), q("/p/engine.so"));
    m_frame->SetComponentInfo(100, q("Past"), q("1"), q("/p/past.so"));
    m_frame->SetComponentInfo(-1, q("Before"), q("1"), q("/p/before.so"));
    // The count is the highest row set, not the number of rows filled: row 3 alone gives 3. Rows
    // 100 and -1 were dropped and left it unchanged.
    EXPECT_EQ(m_frame->GetComponentInfoCount(), 3);
    EXPECT_EQ(m_frame->GetComponentInfo(3).version, q("1.0.0.1"));
    // 99 is the last row accepted, next to the refused 100.
    m_frame->SetComponentInfo(99, q("Last"), q("2"), q("/p/last.so"));
    EXPECT_EQ(m_frame->GetComponentInfoCount(), 99);
}

TEST_F(FrameTest, TrayMenuTextsAreLocalised)
{
    makeFrame();
    m_language->ChangeLanguage(m_programFolder + q("/Lang_Clipwright/deu.xml"));
    // Loaded after the switch, so the texts are translated as part of loading. The tray menu owns
    // its popup, so it has to be kept while the popup is used.
    const std::shared_ptr<Menu> tray = LoadTrayMenu();
    ASSERT_TRUE(tray && tray->GetSubMenu(0));
    Menu *popup = tray->GetSubMenu(0);
    EXPECT_EQ(popup->GetMenuString(32869, MF_BYCOMMAND), q("Programm zeigen"));
    // deu.xml has no text for this item or the next, so both keep their English words.
    EXPECT_EQ(popup->GetMenuString(32871, MF_BYCOMMAND), q("Show Progress"));
    EXPECT_EQ(popup->GetMenuString(32872, MF_BYCOMMAND), q("Exit Program"));
}

} // namespace
