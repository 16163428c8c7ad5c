// The run log view: line stamps and level tags, cleaned text, the log file appended to in UTF-8,
// Save As, Clear, the owner's messages and the menu's check mark.
#include "ControlsTestSupport.h"
#include "controls/CSkinLogView.h"
#include "controls/CommonMenu.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

// Drives a log view that reports to a recording host window, and compares its rows, the clipboard,
// the files on disk and the messages the host received. The fixture gives a test a fresh view and
// a temporary directory. ModalScript is given its answers before the call that opens a dialog or
// popup menu, so the tests run without a user. Because the clock differs from run to run, a line
// is split in two: the stamp is matched by this pattern, and the rest is compared exactly.
const QRegularExpression kStamp(QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d"));

// A file that cannot be opened reads as an empty array, the same as an empty file, so a check that
// a file is absent uses QFile::exists instead.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text after the stamp.
QString afterStamp(const QString &line)
{
    // The pattern is anchored at the start alone, so the captured length is the place where the
    // tag begins: 19 for "2031.07.04 09:05:00".
    const auto match = kStamp.match(line);
    // The marker equals none of the expected texts, so a missing stamp fails the comparison and
    // shows its cause in the output.
    return match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("<no stamp>");
}

struct LogFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the view goes before the host whose address it
    // was given.
    Recorder host;
    CSkinLogView view{&host};
    QTemporaryDir dir;

    // Pumps first so that pending messages are recorded, then keeps the log window commands and
    // empties the record. A second call therefore returns just what arrived since the first.
    std::vector<std::pair<WPARAM, LPARAM>> ownerMessages()
    {
        Recorder::pump();
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const auto &s : host.seen)
            if (s.message == WM_LOGWINDOW_CMD)
                out.emplace_back(s.wParam, s.lParam);
        host.seen.clear();
        return out;
    }
    // Opens the context menu with the answer 0, which picks no command, and reads the item's state
    // afterwards. The log file is neither started nor stopped by asking.
    bool writeItemChecked()
    {
        ModalScript script;
        script.answerPopupMenu(0);
        view.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(10, 10));
        return view.GetContextMenu()->GetMenuState(ID_LOG_WRITE_FILE, MF_BYCOMMAND) & MF_CHECKED;
    }
};

} // namespace

TEST(LogView, TimeStamps)
{
    EXPECT_EQ(FormatLogTime(QDateTime(QDate(2031, 7, 4), QTime(9, 5, 0))), QStringLiteral("2031.07.04 09:05:00"));
    // The year is not padded to four digits while the other fields are padded to two, so a year
    // before 1000 gives a stamp that kStamp would not match.
    EXPECT_EQ(FormatLogTime(QDateTime(QDate(987, 12, 31), QTime(23, 59, 58))), QStringLiteral("987.12.31 23:59:58"));
}

TEST_F(LogFixture, LinesAreStampedTaggedAndCleaned)
{
    // Levels 1 to 4 have a tag; 0 and the out-of-range 5 give a plain line. The table is in the
    // order the lines are added, so row i of the view belongs to levels[i].
    const struct
    {
        int level;
        const char *tag;
    } levels[] = {{0, " : "}, {1, " : [ERROR] : "}, {2, " : [STARTING] : "}, {3, " : [FINISHED] : "},
                  {4, " : [WARNING] : "}, {5, " : "}};
    for (const auto &l : levels)
        EXPECT_EQ(view.AddLine(QStringLiteral("task"), l.level), S_OK);
    ASSERT_EQ(view.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(afterStamp(view.item(i)->text()), QString::fromLatin1(levels[i].tag) + QStringLiteral("task"));

    const int widest = view.GetWidestLine();
    // The tab, the carriage return and the line feed become one space each, which is why "\r\n"
    // leaves two spaces before the Cyrillic text. The line is also longer than the earlier ones,
    // so the widest width must grow.
    EXPECT_EQ(view.AddLine(QStringLiteral("tab\there\r\nПривет, мир"), 0), S_OK);
    EXPECT_EQ(afterStamp(view.item(6)->text()), QStringLiteral(" : tab here  Привет, мир"));
    EXPECT_GT(view.GetWidestLine(), widest);

    view.CopyToClipboard();
    // The join puts breaks between lines; the extra one is there because the copied text also ends
    // its last line with a break.
    EXPECT_EQ(GetClipboardText(), view.GetLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A chosen file is appended to (never emptied, no overwrite question); Clear writes its line there
// too; Save As replaces a file with the whole log. Everything in UTF-8.
// New lines scroll the view to the last one, unless the user scrolled back to read.
TEST_F(LogFixture, TheViewFollowsTheLastLineUnlessScrolledBack)
{
    host.show();
    // At 80 pixels high the view cannot hold the 40 lines, so the first and the last row are not
    // visible together.
    view.resize(300, 80);
    view.show();
    const auto shown = [&](int row) {
        QCoreApplication::processEvents(); // the rows' layout is posted
        // An intersection is enough: a row that is partly visible counts as shown.
        return view.viewport()->rect().intersects(view.visualItemRect(view.item(row)));
    };
    for (int i = 0; i < 40; ++i)
        (void)view.AddLine(QStringLiteral("line %1").arg(i), 0);
    EXPECT_TRUE(shown(view.count() - 1));
    EXPECT_FALSE(shown(0));
    // Moving the bar to the top stands for the user scrolling back; the next line must then leave
    // the position alone.
    view.verticalScrollBar()->setValue(0);
    (void)view.AddLine(QStringLiteral("one more"), 0);
    EXPECT_TRUE(shown(0)) << "the user's place is kept";
    EXPECT_FALSE(shown(view.count() - 1));
}

TEST_F(LogFixture, LogFileIsAppendedToAndSaveAsReplaces)
{
    const QString path = dir.filePath(QStringLiteral("run.log"));
    // The earlier content lets the test tell appending from truncating.
    writeFile(path, "earlier run\n");
    {
        ModalScript script;
        script.answerFileDialog({path});
        EXPECT_EQ(view.StartLogFile(), S_OK);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].style & OFN_OVERWRITEPROMPT, 0u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("RunTimeLog"));
    }
    EXPECT_EQ(view.GetLogFilePath(), path);
    // Starting the log writes nothing by itself; the file grows with the first line added.
    EXPECT_EQ(readAll(path), QByteArray("earlier run\n"));
    EXPECT_EQ(view.AddLine(QStringLiteral("Задача"), 3), S_OK);
    view.Clear();
    // Clear removes the rows and then logs its own line, so one row remains, not none. The lines
    // already in the file stay.
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(afterStamp(view.item(0)->text()), QStringLiteral(" : Log cleared."));
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last break
    EXPECT_EQ(lines[0], QByteArray("earlier run"));
    // Raw bytes are compared, so text written in another encoding fails here.
    EXPECT_TRUE(lines[1].endsWith(" : [FINISHED] : " + QStringLiteral("Задача").toUtf8())) << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith(" : Log cleared.")) << lines[2].constData();

    EXPECT_EQ(view.AddLine(QStringLiteral("Ärger"), 1), S_OK);
    {
        ModalScript script;
        // Save As gets the path of the running log file, so the appended content, "earlier run"
        // included, must give way to the saved log.
        script.answerFileDialog({path});
        EXPECT_EQ(view.OnSaveLogAs(), S_OK);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_NE(script.asked()[0].style & OFN_OVERWRITEPROMPT, 0u);
    }
    const QString saved = QString::fromUtf8(readAll(path));
    const QStringList parts = saved.split(u'\n');
    // Two header lines, a blank one, the rows for "Log cleared." and "Ärger", and the empty rest
    // after the last break make six.
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[0], QStringLiteral("Korvane Clipwright's log file."));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("Created at "))) << parts[1].toStdString();
    // "Created at " is 11 characters long, so the stamp starts at index 11.
    EXPECT_TRUE(kStamp.match(parts[1].mid(11)).hasMatch());
    EXPECT_EQ(parts[2], QString());
    EXPECT_EQ(parts[3], view.item(0)->text());
    EXPECT_EQ(parts[4], view.item(1)->text());
    EXPECT_TRUE(parts[4].endsWith(QStringLiteral("[ERROR] : Ärger")));

    {
        ModalScript script;
        script.answerFileDialogCancel();
        EXPECT_EQ(view.OnSaveLogAs(), E_FAIL);
        EXPECT_EQ(view.StartLogFile(), E_FAIL);
    }
    // Cancelling either dialog returns E_FAIL and leaves the current log file in use.
    EXPECT_EQ(view.GetLogFilePath(), path);
}

TEST_F(LogFixture, UnopenableLogFileStillShowsTheLine)
{
    {
        ModalScript script;
        // The folders in this path do not exist. StartLogFile still succeeds, and AddLine returns
        // S_OK and shows the row, so neither result tells whether the file could be written.
        script.answerFileDialog({dir.filePath(QStringLiteral("missing/folder/run.log"))});
        ASSERT_EQ(view.StartLogFile(), S_OK);
    }
    EXPECT_EQ(view.AddLine(QStringLiteral("one"), 2), S_OK);
    EXPECT_EQ(view.AddLine(QStringLiteral("two"), 2), S_OK);
    EXPECT_EQ(view.count(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/folder/run.log"))));
}

// The owner hears the start and the end of the log file and the request to hide; the menu's check
// mark follows the log file whoever started or stopped it.
TEST_F(LogFixture, OwnerMessagesAndTheMenuCheck)
{
    const QString path = dir.filePath(QStringLiteral("run.log"));
    EXPECT_FALSE(writeItemChecked());
    {
        ModalScript script;
        script.answerFileDialog({path});
        ASSERT_EQ(view.StartLogFile(), S_OK);
    }
    EXPECT_TRUE(writeItemChecked());
    view.StopLogFile();
    EXPECT_FALSE(writeItemChecked());
    // A start arrives as {1, 0} and a stop as {0, 0}. Reading the messages here also empties the
    // record for the menu round below.
    EXPECT_EQ(ownerMessages(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {0, 0}}));

    // Through the menu: Write Log File... starts, a second time stops; Hide Log asks the owner.
    {
        ModalScript script;
        script.answerPopupMenu(ID_LOG_WRITE_FILE);
        // Both answers are consumed within the one SendMessage below: the menu choice starts the
        // log, which then asks for its file.
        script.answerFileDialog({path});
        view.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
    }
    EXPECT_EQ(view.GetLogFilePath(), path);
    {
        ModalScript script;
        // No file answer is scripted this time, since choosing the item while a log is running
        // stops it without a dialog.
        script.answerPopupMenu(ID_LOG_WRITE_FILE);
        view.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
        script.answerPopupMenu(ID_LOG_HIDE);
        view.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
    }
    EXPECT_TRUE(view.GetLogFilePath().isEmpty());
    // The request to hide is {0, 1}; its second value sets it apart from a stop.
    EXPECT_EQ(ownerMessages(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {0, 0}, {0, 1}}));

    Menu *menu = view.GetContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuString(ID_LOG_SAVE_AS, MF_BYCOMMAND), QStringLiteral("Save Log As..."));
    EXPECT_EQ(menu->GetMenuString(ID_LOG_CLEAR, MF_BYCOMMAND), QStringLiteral("Clear Log"));
}
