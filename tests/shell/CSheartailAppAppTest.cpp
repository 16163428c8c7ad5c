#include "shell/CSheartailAppApp.h"

#include "shell/CommandTable.h"

#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/SettingsFilePath.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include "RealViewSupport.h"
#include "common/Text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using settings_test::readFile;
using settings_test::writeFile;

using clipwright::test::q;

// The main view's stand-in: records the start-up calls and the commands posted to it.
class FakeView : public platform::ui::Window
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The id is kept as decimal text, so a posted 33073 appears as "33073" in the same list as
        // the frame's entries. The message still goes on to the base class.
        if (message == WM_COMMAND)
            calls->append(QString::number(wParam));
        return Window::WindowProc(message, wParam, lParam);
    }
    // Not owned, and used unchecked by WindowProc, so it has to be set before a WM_COMMAND can
    // arrive. FakeFrame sets it ahead of Create for that reason.
    QStringList *calls = nullptr;
};

// One object plays both parts the start-up asks for, the frame window and the main view interface.
// It keeps only a reference to the call list, so the list must outlive it.
class FakeFrame final : public platform::ui::FrameWindow, public CSheartailAppApp::IMainView
{
public:
    FakeFrame(QStringList &calls) : m_calls(calls)
    {
        m_view.calls = &calls;
        m_view.Create(this, QRect(0, 0, 100, 100));
    }

    platform::ui::Window *GetMainViewWindow() override { return &m_view; }
    // The first update runs on the hidden frame and leaves showing it to start-up.
    void OnInitialUpdate() override { m_calls.append(isVisible() ? q("first update, frame shown") : q("first update")); }
    void ShowTutorialWizard() override { m_calls.append(q("tutorial")); }
    void RecoverProjects() override { m_calls.append(q("recover")); }
    // The tests expect the timer start, "backup", in the call list to go with this answer.
    bool IsAutoBackupEnabled() override { return true; }
    void StartAutoBackupTimer() override { m_calls.append(q("backup")); }
    void LoadFile(const QString &path, bool ask, bool add) override
    {
        // The two flags are formatted as numbers, so a load with both set reads "load /m/b.mp4 1
        // 1".
        m_calls.append(q("load %1 %2 %3").arg(path).arg(ask).arg(add));
    }
    // These two leave no entry on purpose of the comparison: the tests match the whole call list,
    // so a note here would have to be added to each expected list.
    void EnableMenuDrawing(bool) override {}
    void BuildLanguagesMenu() override {}

private:
    QStringList &m_calls;
    FakeView m_view;
};

class StartupTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        m_logFolder = m_dir + q("/logs");
        // The machine hive supplies the version, which the log test finds again as "Installation
        // Version: 1.2.3", and the folder in which logFile() looks.
        writeFile(m_machine, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n"
                             "\"Version\"=\"1.2.3\"\n\"LogPath\"=\"" +
                                 m_logFolder.toUtf8() + "\"\n");
        // Comes after the write, so the machine file is complete when the registry is pointed at
        // it.
        platform::registry::setHiveFiles(m_user, m_machine);
    }

    void TearDown() override
    {
        realview::DeleteSplashWindows();
    }

    // Runs the start-up with these arguments and lets the posted commands arrive.
    bool start(CSheartailAppApp &app, const QStringList &arguments)
    {
        // The program name goes first, as in argv, so a test passes only its switches and files.
        app.SetArguments(QStringList{q("clipwright")} + arguments);
        // The view pointer is taken before the frame is moved, because the unique_ptr is empty
        // afterwards. It names the same object as the frame and stays valid only as long as the
        // frame does. The last member applies each reported state change to m_menus, where the
        // recent-files menu test reads it.
        app.SetMainWindowFactory([this, &app](CSheartailAppApp &) {
            auto frame = std::make_unique<FakeFrame>(m_calls);
            CSheartailAppApp::IMainView *view = frame.get();
            return CSheartailAppApp::MainWindows{std::move(frame), view, nullptr,
                                                 [this](const shell::CommandStateChange &change) { change(m_menus); }};
        });
        const bool started = app.InitInstance();
        // Posted commands wait in the queue until this call. Without it the list would end at
        // "backup" and the command ids would be missing.
        QCoreApplication::processEvents();
        return started;
    }

    QString logFile() const { return m_logFolder + q("/Clipwright.log"); }

    QString m_logFolder;
    QStringList m_calls;
    // The command context the menus read, as the start-up's view has it reported.
    shell::CommandContext m_menus;
};

// The commands do not follow the order of the switches: -loadjlist is given first, yet 33073, the
// join manager, arrives before 33081, the join list. Both come after the direct calls because they
// are posted. The path is kept in the options and causes no "load" entry here.
TEST_F(StartupTest, StepsRunInOrderAndCommandsFollowTheSwitches)
{
    CSheartailAppApp app;
    ASSERT_TRUE(start(app, {q("-loadjlist"), q("-openjoinwnd"), q("/home/u/clip.mp4")}));
    EXPECT_EQ(m_calls,
              (QStringList{q("first update"), q("tutorial"), q("recover"), q("backup"), q("33073"), q("33081")}));
    EXPECT_TRUE(app.GetMainWnd()->isVisible());
    EXPECT_EQ(app.GetCommandLineOptions().fileToOpen, q("/home/u/clip.mp4"));
    EXPECT_EQ(app.GetMainWnd()->windowTitle(), q("Clipwright"));
    // A project name passed here leaves the title as it was.
    app.UpdateMainWindowTitle(q("project.cwp"));
    EXPECT_EQ(app.GetMainWnd()->windowTitle(), q("Clipwright"));
    // The view's first update records the missing components; the double's records none.
    EXPECT_FALSE(app.AreComponentsMissing());
    // ExitInstance lets go of the main window, so whatever is read from the window has to be
    // checked before this line.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST_F(StartupTest, NoSwitchesPostNothing)
{
    CSheartailAppApp app;
    // Switches are case-sensitive: -Openjoinwnd with a capital sets no flag, so the flags equal
    // kNoHistory alone and no command is posted.
    ASSERT_TRUE(start(app, {q("-nohistory"), q("-Openjoinwnd")}));
    EXPECT_EQ(m_calls, (QStringList{q("first update"), q("tutorial"), q("recover"), q("backup")}));
    EXPECT_EQ(app.GetCommandLineOptions().actionFlags, CommandLineOptions::kNoHistory);
    app.ExitInstance();
}

TEST_F(StartupTest, LogOnlyWhenTheToolsValueAsks)
{
    const struct
    {
        const char *userRows;
        bool logged;
    } rows[] = {
        {"", false},
        {"[HKEY_CURRENT_USER\\Software\\Clipwright\\Tools]\n\"Log\"=dword:00000000\n", false},
        {"[HKEY_CURRENT_USER\\Software\\Clipwright\\Tools]\n\"Log\"=dword:00000001\n", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.userRows);
        // Removes a log left by an earlier row, so that the existence check speaks for this row
        // only.
        QDir(m_logFolder).removeRecursively();
        writeFile(m_user, QByteArray("Windows Registry Editor Version 5.00\n\n") + row.userRows);
        // The user hive has just been rewritten, so the files are set again for the row's value to
        // count.
        platform::registry::setHiveFiles(m_user, m_machine);
        {
            // The block ends the application before the log is read, because one of the texts
            // looked for comes from closing the log.
            CSheartailAppApp app;
            ASSERT_TRUE(start(app, {}));
            app.ExitInstance();
        }
        EXPECT_EQ(QFile::exists(logFile()), row.logged);
        if (row.logged) {
            const QByteArray log = readFile(logFile());
            // The comparison is on raw bytes, so the CRLF line ends count, as do the tab before a
            // step and the braces around the body of InitInstance. What follows "res: " is left
            // open.
            EXPECT_TRUE(log.contains("Installation Version: 1.2.3\r\nCSheartailAppApp::InitInstance()-IN \r\n{\r\n"));
            EXPECT_TRUE(log.contains("\tCreate Template\r\n\tres: "));
            EXPECT_TRUE(log.contains("}\r\nCSheartailAppApp::InitInstance()-OUT\r\n"));
            EXPECT_TRUE(log.contains("CLogger::CloseLog"));
        }
    }
    // The logger is a global that outlives the application, and the last row switched it on.
    // Resetting it keeps later tests from inheriting that.
    g_Logger.m_logging = 0;
}

TEST_F(StartupTest, RecentFilesCommands)
{
    const QString config = GetSettingsFilePath(q("config.xml"));
    writeFile(config, "<?xml version=\"1.0\"?>\n<preferences>\n<RecentfileList>\n<file name=\"/m/a.mp4\"/>\n"
                      "<file name=\"/m/b.mp4\"/>\n</RecentfileList>\n</preferences>\n");
    CSheartailAppApp app;
    ASSERT_TRUE(start(app, {}));
    ASSERT_NE(app.GetRecentFileList(), nullptr);
    EXPECT_EQ(app.GetRecentFileList()->GetFileCount(), 2);
    // Drops the start-up entries, so the list below holds only what the commands cause.
    m_calls.clear();

    // The ids count up from 57616, so 57617 is index 1, the second entry /m/b.mp4. A true answer
    // means only that the command was taken: all three calls return it, though just the first
    // loads a file.
    EXPECT_TRUE(app.OnCmdMsg(57617, 0));
    EXPECT_TRUE(app.OnCmdMsg(57626, 0)); // index 10: refused
    EXPECT_TRUE(app.OnCmdMsg(57618, 0)); // an empty entry opens nothing
    EXPECT_EQ(m_calls, QStringList{q("load /m/b.mp4 1 1")});

    const QByteArray before = readFile(config);
    {
        // The script must exist before the command runs, since the box is modal and needs its
        // answer while it is open. Separate blocks keep the No from answering the second question.
        platform::ui::ModalScript script;
        script.answerMessageBox(IDNO, q("clear recent file list"));
        EXPECT_TRUE(app.OnCmdMsg(33176, 0));
        EXPECT_TRUE(script.unanswered().empty());
    }
    EXPECT_EQ(app.GetRecentFileList()->GetFileCount(), 2);
    EXPECT_EQ(readFile(config), before);
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDYES, q("clear recent file list"));
        EXPECT_TRUE(app.OnCmdMsg(33176, 0));
    }
    EXPECT_EQ(app.GetRecentFileList()->GetFileCount(), 0);
    // Checked before ExitInstance, which shows that the command itself rewrites the file and does
    // not leave it to shutdown.
    EXPECT_FALSE(readFile(config).contains("a.mp4"));
    app.ExitInstance();
}

// Help's About runs the About box modally; Check for updates runs the manual check, which without an
// update address ends in its error box.
TEST_F(StartupTest, HelpCommandsRunTheAboutBoxAndTheUpdateCheck)
{
    CSheartailAppApp app;
    ASSERT_TRUE(start(app, {}));
    {
        platform::ui::ModalScript script;
        // The About box is matched by its dialog number, whereas message boxes are matched by
        // text.
        script.answerDialog(100, IDOK);
        EXPECT_TRUE(app.OnCmdMsg(57664, 0));
        EXPECT_TRUE(script.unanswered().empty());
    }
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK, q("checking updates"));
        EXPECT_TRUE(app.OnCmdMsg(33125, 0));
        EXPECT_TRUE(script.unanswered().empty());
    }
    app.ExitInstance();
}

// The update of the first recent-file item rebuilds its submenu from the list, and the update
// goes on after the items it made.
TEST_F(StartupTest, RecentFilesMenuIsBuiltByItsUpdate)
{
    // The starting labels differ from those the update writes, "Clear" against "Clear History", so
    // the checks can tell a rebuilt menu from an untouched one.
    auto makeMenu = [] {
        auto menu = std::make_unique<platform::ui::Menu>();
        menu->AppendMenu(MF_STRING, CRecentFileListAdv::kFirstFileCommand, q("Recent File"));
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, CRecentFileListAdv::kClearHistoryCommand, q("Clear"));
        return menu;
    };
    // A separator yields an empty string, which is why the expected lists contain QString().
    auto texts = [](const platform::ui::Menu &menu) {
        QStringList out;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            out << menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION);
        return out;
    };
    {
        // Before start-up there is no list: the item is greyed and nothing else changes.
        CSheartailAppApp app;
        auto menu = makeMenu();
        // With no main window yet, the update request is filled in by hand. The true answer below
        // means the command was handled, even though it ends up disabled.
        platform::ui::CommandUI ui;
        ui.id = CRecentFileListAdv::kFirstFileCommand;
        ui.menu = menu.get();
        ui.indexMax = menu->GetMenuItemCount();
        EXPECT_TRUE(app.OnUpdateCmdUI(ui));
        EXPECT_FALSE(ui.enabled);
        EXPECT_EQ(texts(*menu), (QStringList{q("Recent File"), QString(), q("Clear")}));
    }
    writeFile(GetSettingsFilePath(q("config.xml")),
              "<?xml version=\"1.0\"?>\n<preferences>\n<RecentfileList>\n<file name=\"/m/a.mp4\"/>\n"
              "<file name=\"/m/b.mp4\"/>\n</RecentfileList>\n</preferences>\n");
    CSheartailAppApp app;
    ASSERT_TRUE(start(app, {}));
    auto menu = makeMenu();
    menu->UpdateBeforeShow(app.GetMainWnd()->GetSafeHwnd());
    EXPECT_EQ(texts(*menu), (QStringList{q("&1 /m/a.mp4"), q("&2 /m/b.mp4"), QString(), q("Clear History")}));
    // One placeholder became two items, so the menu grew from three entries to four, and the ids
    // rise with the position. The item added during the update must also end up enabled.
    EXPECT_EQ(menu->GetMenuItemID(1), CRecentFileListAdv::kFirstFileCommand + 1);
    EXPECT_FALSE(menu->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(m_menus.recentFiles, true) << "the rebuild reports a listed entry to the menus";

    // An emptied list leaves the placeholder, and the menus learn that it lists nothing.
    while (app.GetRecentFileList()->GetFileCount() > 0)
        app.GetRecentFileList()->Remove(0);
    // This update works on the menu the first one filled, so two numbered items have to shrink
    // back to one placeholder while the separator and the clear item stay.
    menu->UpdateBeforeShow(app.GetMainWnd()->GetSafeHwnd());
    EXPECT_EQ(texts(*menu), (QStringList{q("Recent Files"), QString(), q("Clear History")}));
    EXPECT_EQ(m_menus.recentFiles, false);

    // The same command further down its menu is left alone.
    platform::ui::Menu other;
    other.AppendMenu(MF_STRING, 33176, q("Clear"));
    other.AppendMenu(MF_STRING, CRecentFileListAdv::kFirstFileCommand, q("Recent File"));
    other.UpdateBeforeShow(app.GetMainWnd()->GetSafeHwnd());
    // Here the recent-file item sits at position 1, behind another command, so even its label
    // stays unchanged.
    EXPECT_EQ(texts(other), (QStringList{q("Clear"), q("Recent File")}));
    app.ExitInstance();
}

TEST(FatalError, StackTraceText)
{
    // An empty name turns into <unknown>, and the line is still written, so the number of lines
    // matches the number of frames.
    EXPECT_EQ(FormatStackTrace({q("main"), QString(), q("run()")}),
              q("Procedure: main, File: <unknown>, Line: <unknown>\n"
                "Procedure: <unknown>, File: <unknown>, Line: <unknown>\n"
                "Procedure: run(), File: <unknown>, Line: <unknown>\n"));
    // The text never grows past the box's buffer.
    const QString longName(20000, u'x');
    // Ten names of 20000 characters make at least 200000 bytes, which are cut to 65534. The limit
    // is measured in UTF-8 bytes, not in characters.
    EXPECT_EQ(FormatStackTrace(QStringList(10, longName)).toUtf8().size(), 65534);
}

TEST(FatalError, HandlerShowsTheTraceAndEndsWithFailure)
{
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // plain fork, which matters once threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the script has to be created inside it. The last
    // argument is matched against the child's standard error, so the trace must be written there
    // as well as shown in the box.
    EXPECT_EXIT(
        {
            platform::ui::ModalScript script;
            script.answerMessageBox(IDOK, q("StackTrace"));
            FatalErrorHandler();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Procedure: ");
}

} // namespace
