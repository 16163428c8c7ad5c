/*
 * Exercises a window that gathers media files into a list and joins them, along with the small
 * toolbar tied to it. Each test builds a Fixture, whose temporary folders and JoinHost stand in
 * for the surrounding program, and opens a CJointDialog on that host. A ModalScript holds queued
 * answers for the file dialogs and menus the window opens and records the requests, so an answer
 * has to be queued before the call that needs it. The window is driven through its methods, its
 * commands or synthetic Qt events. Results are read back from the list's cells, the window's
 * flags, the recorded requests, the host and the files on disk.
 */
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "tasks/JoinJob.h"

#include "JoinTestHost.h"

#include "media/CMediaTypeChecker.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

using clipwright::test::TestEnv;
using jointest::JoinHost;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;
using tasks::CJointDialog;

namespace {

// A mono 16-bit PCM WAV file of one second of silence at the rate.
void writeWav(const QString &path, std::uint32_t rate)
{
    // Two bytes per sample and one channel make one second take rate * 2 zero bytes, for example
    // 88200 bytes at 44100.
    QByteArray data(static_cast<qsizetype>(rate) * 2, '\0');
    QByteArray bytes;
    // WAV numbers are little-endian, so the low byte goes first whatever the byte order of the
    // machine: 44100 is 0xAC44 and is written as 44 AC 00 00.
    const auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&bytes](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples. At 44100 this is 88236.
    u32(36 + static_cast<std::uint32_t>(data.size()));
    bytes += "WAVEfmt ";
    // The format chunk is 16 bytes long and holds, in this order, PCM (1), one channel, the sample
    // rate, the bytes per second, the bytes per frame and the bits per sample. The order and
    // widths are fixed by the format.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(static_cast<std::uint32_t>(data.size()));
    bytes += data;
    clipwright::test::writeFile(path, bytes);
}

// Copies a fixture file into the test's folder under a new name, so that one real file can serve
// as many distinct sources. QFile::copy does not overwrite, so each name may be used once per
// folder; a failed copy is reported, but the test goes on with the returned path.
QString copyFixture(const QString &dir, const char *fixture, const QString &name)
{
    const QString path = dir + u'/' + name;
    EXPECT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(fixture)), path)) << fixture;
    return path;
}

// Reads the source paths from column 1 from top to bottom, so comparing the result checks the
// rows' order as well as their content.
QStringList sources(CJointDialog &w)
{
    QStringList paths;
    for (int row = 0; row < w.List()->GetItemCount(); ++row)
        paths << w.List()->GetItemText(row, 1);
    return paths;
}

// Counts over everything the script has recorded so far, not just since the last call, and matches
// a part of the message. A test that checks for one more box has to allow for earlier ones.
int countBoxes(const ModalScript &script, const QString &text)
{
    int n = 0;
    for (const ModalRequest &r : script.asked())
        n += r.kind == ModalRequest::Kind::MessageBox && r.text.contains(text) ? 1 : 0;
    return n;
}

// Holds the per-test folder and the host that a window is built on. Declare it before the window,
// so that it is destroyed after the window that was given its host.
struct Fixture
{
    Fixture()
    {
        // The backup folder has no trailing slash while the output folder has one; the expected
        // backup paths below add the slash themselves.
        host.backupFolder = dir + QStringLiteral("/backup");
        host.outputFolder = dir + QStringLiteral("/out/");
        QDir().mkpath(host.backupFolder);
        QDir().mkpath(host.outputFolder);
    }
    // Declared before the host and filled by its initializer, so the path is ready when the
    // constructor's body builds the two folders from it.
    QString dir = TestEnv::makeTempDir(QStringLiteral("joinwnd"));
    JoinHost host;
};

// Only a part of the message, as countBoxes looks for it anywhere in the text.
const QString kAppendWarning = QStringLiteral("Some files couldn't be appended");

} // namespace

class JoinManager : public jointest::ProbeSuite
{};

// Adds files in three rounds: one alone, three out of order, and a mix of a refused and an
// accepted one. AddFiles returns how many were accepted, which is why the last round gives 1 for
// two paths.
TEST_F(JoinManager, AddingSortsByCodeUnitsSelectsASingleFileAndWarnsOfRefusedOnes)
{
    Fixture f;
    CJointDialog w(f.host);
    ModalScript script;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    EXPECT_EQ(w.AddFiles({one}), 1);
    EXPECT_EQ(w.List()->SelectedRows(), (std::vector<int>{0})) << "a single file is selected";
    EXPECT_TRUE(w.IsModified());

    const QString b = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("b.mp4"));
    const QString upper = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("Z.mp4"));
    const QString a = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("a.mp4"));
    // The first round left row 0 selected; clearing it makes the later check show what adding
    // several files does by itself.
    w.List()->clearSelection();
    EXPECT_EQ(w.AddFiles({b, upper, a}), 3);
    // Only the new files are sorted among themselves: "one" stays on top although it would sort
    // last. 'Z' is 0x5A and 'a' is 0x61, so Z.mp4 comes before a.mp4 when code units are compared.
    EXPECT_EQ(sources(w), (QStringList{one, upper, a, b})) << "after the existing rows, upper case first";
    EXPECT_TRUE(w.List()->SelectedRows().empty()) << "several files select none";
    EXPECT_EQ(countBoxes(script, kAppendWarning), 0);
    EXPECT_TRUE(w.IsStopped());

    const QString vob = copyFixture(f.dir, "mpeg2_ps.vob", QStringLiteral("c.vob"));
    const QString c = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("c.mp4"));
    EXPECT_EQ(w.AddFiles({vob, c}), 1);
    EXPECT_EQ(countBoxes(script, kAppendWarning), 1) << "the program stream is refused with the warning";
}

// Two answers are queued but three dialogs are expected: the third request finds no answer left,
// counts as cancelled and ends the loop.
TEST_F(JoinManager, AddMediaFilesReopensItsDialogAndMarksTheListModifiedAtTheEnd)
{
    Fixture f;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    const QString two = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("two.mp4"));
    CJointDialog w(f.host);
    ModalScript script;
    script.answerFileDialog({one});
    script.answerFileDialog({two});
    w.OnAddMediaFiles();
    EXPECT_EQ(sources(w), (QStringList{one, two}));
    int dialogs = 0;
    for (const ModalRequest &r : script.asked())
        dialogs += r.kind == ModalRequest::Kind::FileDialog ? 1 : 0;
    EXPECT_EQ(dialogs, 3) << "opened again after each OK until cancelled";

    // The second window shares the script, whose answers are used up by now, so its first dialog
    // is cancelled at once and no row is added.
    CJointDialog empty(f.host);
    empty.OnAddMediaFiles();
    EXPECT_TRUE(empty.IsModified()) << "even when nothing was added";
}

// Gives a one-row list an output name, then deletes that row, and checks that the name goes with
// it and that the commands needing rows are disabled while loading a list stays possible.
TEST_F(JoinManager, DeletingTheLastRowClearsTheOutputNameAndGraysTheListCommands)
{
    Fixture f;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    CJointDialog w(f.host);
    ModalScript script;
    w.AddFiles({one});
    // The name is queued before SetOutputFileName opens its dialog. Once accepted it is also shown
    // in column 2 of the row.
    script.answerFileDialog({f.dir + QStringLiteral("/out/j.mp4")});
    ASSERT_EQ(w.SetOutputFileName(), 1);
    EXPECT_EQ(w.List()->GetItemText(0, 2), f.dir + QStringLiteral("/out/j.mp4"));
    EXPECT_TRUE(w.Action(tasks::joint_ids::kCmdOutputFolder)->isEnabled());
    w.List()->SelectRow(0, true);
    w.RunCommand(tasks::joint_ids::kCmdDeleteSelected);
    // Handles the pending Qt events first, so that the checks below see the window's settled
    // state.
    QApplication::processEvents();
    EXPECT_TRUE(w.GetOutputName().isEmpty());
    for (unsigned id : {tasks::joint_ids::kCmdSaveList, tasks::joint_ids::kCmdSaveListAs,
                        tasks::joint_ids::kCmdStartJoining, tasks::joint_ids::kCmdOutputFolder})
        EXPECT_FALSE(w.Action(id)->isEnabled()) << id;
    EXPECT_TRUE(w.Action(tasks::joint_ids::kCmdLoadList)->isEnabled());
    ASSERT_FALSE(f.host.joinerCmds.empty());
    // The host keeps the pairs it was sent in order, so the last two are compared from the end:
    // {1, 1} first, then {0, 2}. Earlier pairs, from adding the file, do not matter here.
    EXPECT_EQ(f.host.joinerCmds.back(), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(f.host.joinerCmds[f.host.joinerCmds.size() - 2], (std::pair<int, int>{1, 1})) << "an empty list";
}

// Uses the same folder for both ways of adding: the folder command takes only 1.wav from the top
// level, while a drop also takes sub/2.wav.
TEST_F(JoinManager, FoldersAddTheirFilesAndDropsGoIntoSubFolders)
{
    Fixture f;
    const QString media = f.dir + QStringLiteral("/media");
    QDir().mkpath(media + QStringLiteral("/sub"));
    writeWav(media + QStringLiteral("/1.wav"), 44100);
    writeWav(media + QStringLiteral("/sub/2.wav"), 44100);
    CJointDialog w(f.host);
    ModalScript script;
    script.answerFileDialog({media});
    w.OnAddFolder();
    EXPECT_EQ(sources(w), (QStringList{media + QStringLiteral("/1.wav")})) << "not recursive";
    // Empties the list so that the drop's result can be compared on its own.
    w.List()->DeleteAll();
    w.AddDroppedPaths({media});
    EXPECT_EQ(sources(w), (QStringList{media + QStringLiteral("/1.wav"), media + QStringLiteral("/sub/2.wav")}));
}

// Grows one list step by step from matching files to differing ones and follows the result, the
// status level and the number of flashes, which runs 0, 1, 1, 2.
TEST_F(JoinManager, CompatibilityStatusFlashesOncePerNewText)
{
    Fixture f;
    const QString w44 = f.dir + QStringLiteral("/a44.wav");
    const QString w44b = f.dir + QStringLiteral("/b44.wav");
    const QString w48 = f.dir + QStringLiteral("/c48.wav");
    writeWav(w44, 44100);
    writeWav(w44b, 44100);
    writeWav(w48, 48000);
    const QString movie = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("d.mp4"));
    CJointDialog w(f.host);
    ModalScript script;
    w.AddFiles({w44, w44b});
    // Two WAV files with equal rates give result 0 and no flash, the base from which the later
    // counts rise.
    EXPECT_EQ(w.CompatibilityResult(), 0);
    EXPECT_EQ(w.StatusFlashes(), 0);
    w.AddFiles({w48});
    // The results are not ordered by severity: differing sample rates give result 2 with level 1,
    // while the movie among WAV files below gives result 1 with level 2.
    EXPECT_EQ(w.CompatibilityResult(), 2);
    EXPECT_EQ(w.StatusLevel(), 1);
    EXPECT_TRUE(w.StatusText().contains(QStringLiteral("different parameters")));
    EXPECT_EQ(w.StatusFlashes(), 1);
    // Runs the update again with unchanged rows; the flash depends on the text being new, not on
    // the update being made.
    w.UpdateCompatibilityStatus();
    EXPECT_EQ(w.StatusFlashes(), 1) << "the same text does not flash again";
    w.AddFiles({movie});
    EXPECT_EQ(w.CompatibilityResult(), 1);
    EXPECT_EQ(w.StatusLevel(), 2);
    EXPECT_EQ(w.StatusFlashes(), 2);
}

// Checks the cells against real files of three kinds. The columns are addressed by number, so
// moving a column in the list means changing the numbers here.
TEST_F(JoinManager, RealFilesFillTheirCells)
{
    Fixture f;
    const QString clip = copyFixture(f.dir, "clip.mp4", QStringLiteral("clip.mp4"));
    // The subtitle file is never passed to AddFiles. It lies beside clip.mp4 under the same base
    // name, and the clip's row is expected to show it in columns 17 and 19.
    copyFixture(f.dir, "clip.srt", QStringLiteral("clip.srt"));
    const QString mp3 = copyFixture(f.dir, "audio_vbr.mp3", QStringLiteral("s.mp3"));
    const QString wav = f.dir + QStringLiteral("/t.wav");
    writeWav(wav, 44100);
    CJointDialog w(f.host);
    ModalScript script;
    w.AddFiles({clip});
    w.AddFiles({mp3});
    w.AddFiles({wav});
    // Stops the test when the order differs, since the checks below rely on row 0 being the clip,
    // row 1 the MP3 and row 2 the WAV file.
    ASSERT_EQ(sources(w), (QStringList{clip, mp3, wav}));
    const tasks::CJoinListCtrl &list = *w.List();
    EXPECT_EQ(list.GetItemText(0, 17), u"1");
    EXPECT_EQ(list.GetItemText(0, 19), u"SRT");
    EXPECT_EQ(list.GetItemText(0, 3), u"mp4");
    EXPECT_TRUE(list.GetItemText(1, 16).endsWith(QStringLiteral(" VBR"))) << list.GetItemText(1, 16).toStdString();
    // The cells of these four columns show a dash pair for the MP3 file rather than staying empty.
    for (int column : {7, 8, 9, 10})
        EXPECT_EQ(list.GetItemText(1, column), u"--") << column;
    EXPECT_EQ(list.GetItemText(2, 14), u"44100");
    // The division is between integers: 44100 * 16 is 705600, and over 1000 this gives 705, with
    // the remainder dropped and no suffix added.
    EXPECT_EQ(list.GetItemText(2, 16), QString::number(44100 * 16 / 1000)) << "a WAV file shows the bare rate";
    EXPECT_EQ(list.GetItemText(2, 15), u"Mono");
}

// Opens the menu over a cell in each of three columns and checks which items are offered, then
// picks the copy item and reads the clipboard.
TEST_F(JoinManager, ContextMenuOffersCopyAndOpenByColumn)
{
    Fixture f;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    CJointDialog w(f.host);
    w.resize(1200, 400);
    ModalScript script;
    w.AddFiles({one});
    tasks::CJoinListCtrl &list = *w.List();
    // Both copy items have the id 33092 and differ only in their text, so the text has to be
    // checked to tell the source column from the output column.
    const struct
    {
        int column;
        const char *copy; // null: no copy item
        const char *open;
    } kCases[] = {
        {1, "Copy Source File Name", "Open Source File In Clipwright"},
        {2, "Copy Output File Name", "Open Destination File In Clipwright"},
        {5, nullptr, "Open Source File In Clipwright"},
    };
    for (const auto &c : kCases) {
        script.answerPopupMenu(0);
        // The menu is asked for by position, so the column under test is chosen through the centre
        // of its cell in row 0.
        const QRect cell = list.visualRect(list.model()->index(0, c.column));
        list.ShowContextMenu(cell.center());
        // The menu just opened is the newest request recorded; the kind is checked before its
        // items are read.
        const ModalRequest &menu = script.asked().back();
        ASSERT_EQ(menu.kind, ModalRequest::Kind::PopupMenu);
        QStringList texts;
        for (const ModalRequest::MenuItem &item : menu.menuItems)
            texts << item.text;
        if (c.copy) {
            EXPECT_EQ(menu.menuItems.front().id, 33092u) << c.column;
            EXPECT_EQ(texts.front(), QString::fromLatin1(c.copy));
        } else {
            EXPECT_NE(menu.menuItems.front().id, 33092u) << c.column;
        }
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.open))) << c.column << texts.join(u'|').toStdString();
    }

    // Copy Source File Name puts the cell's text on the clipboard.
    script.answerPopupMenu(33092);
    list.ShowContextMenu(list.visualRect(list.model()->index(0, 1)).center());
    EXPECT_EQ(platform::ui::GetClipboardText(), one);
}

// Runs four ways of moving a row through the same checks: the new order, the modified flag, the
// probe kept with each row, and the order after saving and loading. Each case gets a fresh window
// with the same four files.
TEST_F(JoinManager, ReorderingSetsTheModifiedFlagAndSavesTheOrderJoined)
{
    Fixture f;
    QStringList paths;
    for (const char *name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4"})
        paths << copyFixture(f.dir, "mp4_h264_aac.mp4", QString::fromLatin1(name));
    const QString listPath = f.dir + QStringLiteral("/order.jxtl");
    // Each order lists the original indexes from top to bottom. A dropped row ends at the index it
    // was dropped on, in both directions: row 0 onto 3 gives 1, 2, 3, 0. The page keys move the
    // selected row by one place.
    const struct
    {
        const char *what;
        std::function<void(CJointDialog &)> edit;
        QList<int> order; // of the original rows
    } kCases[] = {
        {"drag row 4 onto 1", [](CJointDialog &w) { w.List()->DropRow(3, 0); }, {3, 0, 1, 2}},
        {"drag row 1 onto 4", [](CJointDialog &w) { w.List()->DropRow(0, 3); }, {1, 2, 3, 0}},
        {"Page Up on row 3",
         [](CJointDialog &w) {
             w.List()->SelectRow(2, true);
             QKeyEvent key(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
             QApplication::sendEvent(w.List(), &key);
         },
         {0, 2, 1, 3}},
        {"Page Down on row 1",
         [](CJointDialog &w) {
             w.List()->SelectRow(0, true);
             QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
             QApplication::sendEvent(w.List(), &key);
         },
         {1, 0, 2, 3}},
    };
    for (const auto &c : kCases) {
        CJointDialog w(f.host);
        ModalScript script;
        w.AddFiles(paths);
        // Adding files sets the flag, so it is cleared here to make sure that only the move can
        // set it again.
        w.SetModified(false);
        c.edit(w);
        QStringList expected;
        for (int i : c.order)
            expected << paths[i];
        EXPECT_EQ(sources(w), expected) << c.what;
        EXPECT_TRUE(w.IsModified()) << c.what;
        for (int row = 0; row < w.List()->GetItemCount(); ++row) {
            // Ends the test when a row has no probe, as the next line dereferences it.
            ASSERT_TRUE(w.List()->RowAt(row).probe) << c.what;
            EXPECT_EQ(w.List()->RowAt(row).probe->GetFilePath(), w.List()->GetItemText(row, 1))
                << c.what << ": the probe copy moved with its row";
        }
        // With a path already set, saving writes there without asking for a list name. The cases
        // reuse this path, each overwriting the list before.
        w.SetJoinListPath(listPath);
        w.OnSaveJoinList();
        EXPECT_FALSE(w.IsModified()) << c.what;

        // A second window reads the file, so the order compared comes from disk and not from the
        // first window's rows.
        CJointDialog again(f.host);
        again.LoadJoinList(listPath);
        EXPECT_EQ(sources(again), expected) << c.what << ": the saved order is the order loaded";
    }
}

// Drags with real mouse events instead of calling DropRow, so the path from press to release is
// covered as well as the move itself.
TEST_F(JoinManager, DraggingARowWithTheMouseMovesItAndOddRowsAreStriped)
{
    Fixture f;
    QStringList paths;
    for (const char *name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4"})
        paths << copyFixture(f.dir, "mp4_h264_aac.mp4", QString::fromLatin1(name));
    CJointDialog w(f.host);
    w.resize(900, 400);
    ModalScript script;
    w.AddFiles(paths);
    w.SetModified(false);
    tasks::CJoinListCtrl &list = *w.List();
    // Column 3 is only a convenient place to take hold of; the row decides the result.
    const auto centre = [&list](int row) { return list.visualRect(list.model()->index(row, 3)).center(); };
    // Events go to the viewport, as its coordinates are those visualRect gives. In Qt a move
    // carries no button of its own, only the set of those held, and a release no longer counts its
    // button as held.
    const auto send = [&list](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(list.viewport()->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    };
    // The fourth row is pressed, passes over the third and is released on the first, giving the
    // original rows 4, 1, 2, 3.
    send(QEvent::MouseButtonPress, centre(3), Qt::LeftButton);
    send(QEvent::MouseMove, centre(2), Qt::LeftButton);
    send(QEvent::MouseMove, centre(0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre(0), Qt::NoButton);
    EXPECT_EQ(sources(w), (QStringList{paths[3], paths[0], paths[1], paths[2]}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(list.GetItemText(0, 0), u"1") << "renumbered";
    EXPECT_TRUE(w.IsModified());

    // A release outside the rows moves nothing.
    send(QEvent::MouseButtonPress, centre(1), Qt::LeftButton);
    send(QEvent::MouseMove, centre(3), Qt::LeftButton);
    // The point lies two pixels above the viewport's lower edge, below the four rows, so there is
    // no row to drop on and the order stays as it was.
    send(QEvent::MouseButtonRelease, QPoint(centre(3).x(), list.viewport()->height() - 2), Qt::NoButton);
    EXPECT_EQ(sources(w), (QStringList{paths[3], paths[0], paths[1], paths[2]}));

    // Striping goes by zero-based index: row 0 has no background of its own, row 1 has the stripe
    // colour.
    EXPECT_FALSE(list.model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(list.model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(231, 239, 254));
}

// Follows one list through its backup, a cancelled save, a failed save and a good one. The steps
// build on each other: the output name stays unset throughout, and the backup must survive until a
// save succeeds.
TEST_F(JoinManager, SavingAndBackups)
{
    Fixture f;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    const QString two = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("two.mp4"));
    // Backup names end in the process id, so the expected path is built from the running process.
    const QString pid = QString::number(::getpid());
    CJointDialog w(f.host);
    ModalScript script;
    w.AddFiles({one});
    const QString unsavedBackup =
        f.host.backupFolder + QStringLiteral("/Last_Project_") + pid + QStringLiteral(".jxtl");
    EXPECT_EQ(w.GetBackupPath(), unsavedBackup);
    ASSERT_TRUE(QFile::exists(unsavedBackup));

    // Unchanged lists are not written again.
    clipwright::test::writeFile(unsavedBackup, "marker");
    w.BackupJoinList();
    EXPECT_EQ(clipwright::test::readFile(unsavedBackup), QByteArray("marker"));
    w.AddFiles({two});
    EXPECT_NE(clipwright::test::readFile(unsavedBackup), QByteArray("marker")) << "a change rewrites it";

    // First save: the output-name notice, the name dialog (cancelled), then the list dialog
    // proposing "List"; cancelled, nothing is written and the list stays modified.
    script.answerFileDialogCancel();
    // Two cancels are needed because two dialogs follow each other, first for the output name,
    // then for the list; answers are used in the order queued.
    script.answerFileDialogCancel();
    w.OnSaveJoinList();
    bool proposedList = false;
    for (const ModalRequest &r : script.asked())
        proposedList = proposedList || (r.kind == ModalRequest::Kind::FileDialog && r.text == u"List");
    EXPECT_TRUE(proposedList);
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(w.GetJoinListPath().isEmpty());
    EXPECT_TRUE(QFile::exists(unsavedBackup));

    // A failed write says so and keeps the flag and the backup.
    w.SetJoinListPath(f.dir + QStringLiteral("/missing/folder/x.jxtl"));
    w.OnSaveJoinList();
    EXPECT_EQ(countBoxes(script, QStringLiteral("Unable to save")), 1);
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(QFile::exists(unsavedBackup));

    // Save As: written, the backup deleted, the flag cleared; the next backup takes the list's name.
    const QString listPath = f.dir + QStringLiteral("/MyList.jxtl");
    script.answerFileDialogCancel(); // the output name, still unset
    script.answerFileDialog({listPath});
    w.OnSaveJoinListAs();
    EXPECT_TRUE(QFile::exists(listPath));
    EXPECT_FALSE(w.IsModified());
    EXPECT_FALSE(QFile::exists(unsavedBackup));
    // Holds just this one path, so the cancelled and the failed save left no entry behind.
    EXPECT_EQ(f.host.recent, (QStringList{listPath}));
    // Moves the second row up to change the saved list; the new backup appears without
    // BackupJoinList being called here.
    w.List()->SelectRow(1, true);
    w.RunCommand(tasks::joint_ids::kCmdMoveUp);
    EXPECT_TRUE(w.IsModified());
    EXPECT_EQ(w.GetBackupPath(), f.host.backupFolder + QStringLiteral("/MyList_") + pid + QStringLiteral(".jxtl"));
    EXPECT_TRUE(QFile::exists(w.GetBackupPath()));
}

// A file that is not a list gives one message, and the row already present stays.
TEST_F(JoinManager, AnInvalidListFileKeepsTheList)
{
    Fixture f;
    const QString one = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("one.mp4"));
    const QString bad = f.dir + QStringLiteral("/bad.jxtl");
    clipwright::test::writeFile(bad, "not a list");
    CJointDialog w(f.host);
    ModalScript script;
    w.AddFiles({one});
    w.LoadJoinList(bad);
    EXPECT_EQ(countBoxes(script, QStringLiteral("Invalid project file.")), 1);
    EXPECT_EQ(sources(w), (QStringList{one}));
}

// Checks two reasons for not starting, each in a block with its own window and script, so the
// counted messages of the first do not reach the second.
TEST_F(JoinManager, StartRefusesIncompatibleFilesAndAnOutputThatIsASource)
{
    Fixture f;
    const QString movie = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("mp4_h264_aac.mp4"));
    const QString wav = f.dir + QStringLiteral("/t.wav");
    writeWav(wav, 44100);
    const QString refusal = QStringLiteral("The joining will be cancelled!");
    {
        CJointDialog w(f.host);
        ModalScript script;
        w.AddFiles({movie});
        w.AddFiles({wav});
        ASSERT_EQ(w.CompatibilityResult(), 1);
        w.OnStartJoining();
        // Started twice to show that the refusal is repeated and not given only the first time.
        w.OnStartJoining();
        EXPECT_EQ(countBoxes(script, refusal), 2) << "every start is refused";
        EXPECT_FALSE(w.IsJoinRunning());
    }
    {
        CJointDialog w(f.host);
        ModalScript script;
        const QString copy = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("second.mp4"));
        w.AddFiles({movie});
        w.AddFiles({copy});
        // Answers the output dialog with the first source itself. The dialog should have proposed
        // that source's name with "_Joined" added before the extension.
        script.answerFileDialog({movie});
        w.OnStartJoining();
        bool proposed = false;
        for (const ModalRequest &r : script.asked())
            proposed = proposed || (r.kind == ModalRequest::Kind::FileDialog &&
                                    r.text.endsWith(QStringLiteral("mp4_h264_aac_Joined.mp4")));
        EXPECT_TRUE(proposed) << "the default name";
        // The refused path is still kept as the output name, and that is why the next start meets
        // an existing file.
        EXPECT_EQ(w.GetOutputName(), movie);
        EXPECT_EQ(countBoxes(script, QStringLiteral("cannot be one of the files to join")), 1);
        EXPECT_FALSE(w.IsJoinRunning());

        // An existing output answered with No opens the name dialog; cancelling it starts nothing.
        const std::size_t before = script.asked().size();
        w.OnStartJoining();
        ASSERT_GE(script.asked().size(), before + 2);
        EXPECT_TRUE(script.asked()[before].text.contains(QStringLiteral("already exists")));
        EXPECT_EQ(script.asked()[before + 1].kind, ModalRequest::Kind::FileDialog);
        EXPECT_FALSE(w.IsJoinRunning());
    }
}

// Cancels from inside AddFiles: the handler runs on a state change while files are still being
// added and presses the toolbar's first button in its busy form.
TEST_F(JoinManager, ToolbarStartBecomesCancelWhileAddingAndStopsIt)
{
    Fixture f;
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("%1.mp4").arg(i));
    CJointDialog w(f.host);
    tasks::CJoinerBarDlg bar(w);
    ModalScript script;
    std::vector<unsigned> seen;
    QObject::connect(&w, &CJointDialog::stateChanged, &bar, [&] {
        // The id is stored before the cancel command runs, so a state change caused by that
        // command finds the list filled and does not cancel a second time.
        if (!w.IsStopped() && seen.empty()) {
            seen.push_back(bar.FirstCommand());
            EXPECT_EQ(bar.Button(0)->toolTip(), u"Cancel");
            bar.RunCommand(tasks::joiner_bar_ids::kCmdCancel);
        }
    });
    const int added = w.AddFiles(paths);
    EXPECT_EQ(seen, (std::vector<unsigned>{32953u}));
    EXPECT_LT(added, 5);
    EXPECT_EQ(countBoxes(script, kAppendWarning), 0) << "a cancelled adding does not warn";
    // Once the adding has stopped, the same button carries the start command again: 32953 while
    // busy, 33059 when idle.
    EXPECT_EQ(bar.FirstCommand(), 33059u);
    EXPECT_EQ(bar.Button(0)->toolTip(), u"Start Joining");

    w.show();
    // Button 1 is a toggle that follows the window's visibility: checked and offering to hide
    // while shown, unchecked and offering to show once hidden.
    bar.UpdateButtons();
    EXPECT_TRUE(bar.Button(1)->isChecked());
    EXPECT_EQ(bar.Button(1)->toolTip(), u"Hide Join Manager");
    bar.OnShowJoinManager();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(bar.Button(1)->isChecked());
    EXPECT_EQ(bar.Button(1)->toolTip(), u"Show Join Manager");
}

// The window's controls are made when it is first shown or a road needs them; until then the bar
// offers no start. Made late, for rows added while hidden, they show what controls made at the
// first showing show for the same rows.
TEST_F(JoinManager, ControlsMadeLateShowWhatControlsMadeWhenShownShow)
{
    Fixture f;
    const QStringList files{copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("a.mp4")),
                            copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("b.mp4"))};
    const unsigned commands[] = {
        tasks::joint_ids::kCmdSaveList,       tasks::joint_ids::kCmdSaveListAs,    tasks::joint_ids::kCmdStartJoining,
        tasks::joint_ids::kCmdLoadList,       tasks::joint_ids::kCmdAddMediaFiles, tasks::joint_ids::kCmdAddFolder,
        tasks::joint_ids::kCmdSetOutputName,  tasks::joint_ids::kCmdMoveUp,        tasks::joint_ids::kCmdMoveDown,
        tasks::joint_ids::kCmdDeleteSelected, tasks::joint_ids::kCmdClearList,     tasks::joint_ids::kCmdInputFolder,
        tasks::joint_ids::kCmdOutputFolder};
    // Flattens the title, status, cells, commands and direct child controls into one list of
    // texts, so two windows can be compared at once. The order counts too, including that of the
    // child controls. It reads the list, so the controls must exist before it is called.
    const auto seen = [&](CJointDialog &w) {
        QStringList texts{w.windowTitle(), w.StatusText(),
                          w.IsModified() ? QStringLiteral("modified") : QStringLiteral("unchanged")};
        for (int row = 0; row < w.List()->GetItemCount(); ++row)
            for (int column = 0; column < tasks::kJoinColumnCount; ++column)
                texts << w.List()->GetItemText(row, column);
        for (const unsigned id : commands)
            texts << QString::number(id) +
                         (w.Action(id)->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off")) +
                         w.Action(id)->toolTip();
        for (QWidget *control : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            texts << QString::fromLatin1(control->metaObject()->className()) +
                         (control->isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        return texts;
    };
    // Runs once without files and once with two, as the two cases differ in when the late window
    // gets its controls.
    for (const QStringList &added : {QStringList(), files}) {
        SCOPED_TRACE(added.size());
        CJointDialog shownFirst(f.host);
        shownFirst.show();
        ASSERT_TRUE(shownFirst.HasControls());
        (void)shownFirst.AddFiles(added);

        CJointDialog late(f.host);
        EXPECT_FALSE(late.HasControls());
        tasks::CJoinerBarDlg bar(late);
        EXPECT_FALSE(bar.Button(0)->isEnabled()) << "no rows to join";
        EXPECT_FALSE(late.HasControls()) << "the bar makes nothing";
        (void)late.AddFiles(added);
        // Adding rows makes the controls while the window is still hidden; with nothing to add
        // they are not made until show() below.
        EXPECT_EQ(late.HasControls(), !added.isEmpty());
        // Both windows must be shown before they are compared, since isVisible is false for the
        // children of a hidden window.
        late.show();
        EXPECT_EQ(seen(late), seen(shownFirst));
    }
}

// Saves pictures of the window and the toolbar for someone to look at. Only the saving is checked;
// a changed appearance does not fail the test.
TEST_F(JoinManager, ReviewPictures)
{
    Fixture f;
    const QString movie = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("movie.mp4"));
    const QString wav = f.dir + QStringLiteral("/sound.wav");
    writeWav(wav, 44100);
    CJointDialog w(f.host);
    tasks::CJoinerBarDlg bar(w);
    ModalScript script;
    w.resize(900, 300);
    w.AddFiles({movie});
    w.AddFiles({wav});
    w.show();
    bar.show();
    // Lets the events that follow show() be handled before the pictures are taken.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(clipwright::test::reviewPath(QStringLiteral("join_manager_window"))));
    EXPECT_TRUE(bar.grab().save(clipwright::test::reviewPath(QStringLiteral("join_toolbar_idle"))));

    // The toolbar while several files are being added.
    bool grabbed = false;
    QObject::connect(&w, &CJointDialog::stateChanged, &bar, [&] {
        // Takes the picture at the first busy state change. The flag is set from the result of
        // save, so a failed write is tried again at the next change.
        if (!w.IsStopped() && !grabbed)
            grabbed = bar.grab().save(clipwright::test::reviewPath(QStringLiteral("join_toolbar_busy")));
    });
    const QString again = copyFixture(f.dir, "mp4_h264_aac.mp4", QStringLiteral("again.mp4"));
    // Two paths make this an adding of several files; movie is already in the list and is passed
    // again on purpose.
    w.AddFiles({again, movie});
    EXPECT_TRUE(grabbed);
}
