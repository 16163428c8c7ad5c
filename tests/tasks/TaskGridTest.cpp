// The batch grid: the texts of a task's row, the in-place list of the stream and obey-samples
// cells, the context menu's extra items, and renumbering.
#include "TaskListTestSupport.h"

#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/TaskListIds.h"

#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <gtest/gtest.h>

using namespace tasklist_test;
using platform::ui::MK_CONTROL;
using platform::ui::VK_DELETE;
using platform::ui::VK_RETURN;
using tasks::CTaskListCtrl;
namespace column = tasks::column;

namespace {

// The grid's parent: records every WM_TASKLISTCTRL_CMD (wParam, code).
class GridParent : public platform::ui::Window
{
public:
    // Create comes first because the grid is built as a child of the resulting widget, which also
    // owns it. The columns are set up before a test adds rows.
    GridParent()
    {
        Create(nullptr, QRect(0, 0, 1400, 500));
        grid = new CTaskListCtrl(GetWidget());
        grid->setGeometry(0, 0, 1400, 500);
        grid->InitColumns();
    }
    // Commands are kept and answered here with 0; everything else goes on to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASKLISTCTRL_CMD) {
            commands.emplace_back(wParam, lParam);
            return 0;
        }
        return platform::ui::Window::WindowProc(message, wParam, lParam);
    }
    // Posted messages arrive only once the loop has served them, so this waits until none is
    // pending. It then hands over the list and leaves an empty one, so the next call sees only
    // newer commands.
    std::vector<std::pair<WPARAM, LPARAM>> drainCommands()
    {
        EXPECT_TRUE(clipwright::test::waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; },
                                              clipwright::test::kWaitBound, "posted messages delivered"));
        return std::exchange(commands, {});
    }
    // The commands with this code.
    std::vector<WPARAM> withCode(LPARAM code)
    {
        // Draining takes all commands, so those with other codes are lost. Looking for two codes
        // needs one drainCommands call and a search in its result.
        std::vector<WPARAM> found;
        for (const auto &[w, l] : drainCommands())
            if (l == code)
                found.push_back(w);
        return found;
    }
    CTaskListCtrl *grid = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

QStringList comboItems(const tasks::CSkinComboBoxTaskList &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

// SendMessage returns after the grid has handled the key, and it reaches the grid whichever widget
// has the focus.
void sendKey(CTaskListCtrl &grid, UINT vk)
{
    grid.SendMessage(WM_KEYDOWN, vk, 0);
}

} // namespace

// RowTexts needs no grid, so each case shapes a plain task and compares only the columns it names.
TEST(TaskGrid, RowTexts)
{
    struct Case
    {
        const char *what;
        std::function<void(KVN_TimeLine &)> shape;
        // The columns left out aren't compared in that case.
        std::vector<std::pair<int, QString>> texts; // column, text
    };
    const Case cases[] = {
        {"three intervals",
         [](KVN_TimeLine &t) {
             // Times are in 100 ns units. The second clip runs from 100'000'000 to 115'000'000,
             // shown as 10:00 to 11:50 with hundredths in the last field. Three clips of 1.5
             // seconds add up to the full time of 4.50.
             auto &track = t.groups[0].tracks[0];
             track.SetClipCount(3);
             for (int i = 0; i < 3; ++i) {
                 track.clips[i].src = QStringLiteral("/m/s%1.mp4").arg(i);
                 track.clips[i].start = i * 100'000'000LL;
                 track.clips[i].stop = i * 100'000'000LL + 15'000'000;
             }
             // Silenced sound is marked with [m] behind its own interval, and the other two stay
             // unmarked.
             track.clips[1].flags = timeline::TrackFlag::AudioSilence;
         },
         {{column::Number, QStringLiteral("3")},
          {column::Type, QStringLiteral("Trimming")},
          {column::Source, QStringLiteral("/m/s0.mp4\n/m/s1.mp4\n/m/s2.mp4")},
          {column::Intervals, QStringLiteral("00:00:00:00 - 00:00:01:50\n00:00:10:00 - 00:00:11:50 [m]\n"
                                             "00:00:20:00 - 00:00:21:50")},
          {column::Fragments, QStringLiteral("3")},
          {column::FullTime, QStringLiteral("00:00:04:50")}}},
        {"begin to end",
         [](KVN_TimeLine &t) {
             // With the Position unit, start and stop are codes and not times, so the length can't
             // be worked out and the full time reads Unknown.
             auto &clip = t.groups[0].tracks[0].clips[0];
             clip.timeFormat = timeline::TimeUnit::Position;
             clip.start = timeline::Position::Begin;
             clip.stop = timeline::Position::End;
         },
         {{column::Intervals, QStringLiteral("begin - end")}, {column::FullTime, QStringLiteral("Unknown")}}},
        {"stop before start",
         [](KVN_TimeLine &t) {
             // Stopping 4 seconds before the start gives the word ERROR, not a negative time.
             auto &clip = t.groups[0].tracks[0].clips[0];
             clip.start = 50'000'000;
             clip.stop = 10'000'000;
         },
         {{column::FullTime, QStringLiteral("ERROR")}}},
        {"streams: none without the flag, per clip, all",
         [](KVN_TimeLine &t) {
             // The track leaves its video stream unset, so the number comes from the clip. Audio 0
             // on the track means no stream.
             auto &track = t.groups[0].tracks[0];
             track.audio = 0;
             track.video = timeline::kStreamNotSet;
             track.clips[0].video = 3;
         },
         {{column::Audio, QStringLiteral("NONE")}, {column::Video, QStringLiteral("3")}}},
        {"disabled by flags, all streams, the options",
         [](KVN_TimeLine &t) {
             // The flag wins over the number: video is set to 2 but AudioOnly makes it NONE. An
             // audio value of -1 means all streams.
             auto &track = t.groups[0].tracks[0];
             track.audio = -1;
             track.video = 2;
             // UseSeeking is the reverse of full parsing, so setting it turns that column to No.
             track.flags = timeline::TrackFlag::AudioOnly | timeline::TrackFlag::ObeySampleTimes |
                           timeline::TrackFlag::UseSeeking;
             track.accuracy = timeline::Accuracy::Frame;
         },
         {{column::Audio, QStringLiteral("ALL")},
          {column::Video, QStringLiteral("NONE")},
          {column::ObeySamples, QStringLiteral("Yes")},
          {column::FullParsing, QStringLiteral("No")},
          {column::Accuracy, QStringLiteral("Frame")}}},
        {"defaults of the options",
         [](KVN_TimeLine &) {},
         {{column::ObeySamples, QStringLiteral("No")},
          {column::FullParsing, QStringLiteral("Yes")},
          {column::Accuracy, QStringLiteral("GOP")}}},
        {"no output name: folder, mask and the source's extension",
         [](KVN_TimeLine &t) {
             // With no output name the text is put together from three pieces: /out/, part and the
             // .mkv of the source.
             t.groups[0].output.clear();
             t.groups[0].outdir = QStringLiteral("/out/");
             t.groups[0].outmask = QStringLiteral("part");
         },
         {{column::Dest, QStringLiteral("/out/part.mkv")}}},
        {"slicing and indexation",
         [](KVN_TimeLine &t) {
             t.groups[0].SetTaskCount(1);
             t.groups[0].tasks[0].type = timeline::TaskType::Autosplit;
         },
         {{column::Type, QStringLiteral("Slicing")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new task for each case, so no change is carried over to the next.
        auto task = makeTask(QStringLiteral("/m/source.mkv"), QStringLiteral("/out/a.mkv"));
        c.shape(*task);
        // The row index counts from zero, so 2 is shown as number 3 in the first case.
        const std::vector<QString> texts = CTaskListCtrl::RowTexts(2, *task);
        // Asserted because the texts are indexed by column below, which would be out of bounds in
        // a shorter list.
        ASSERT_EQ(texts.size(), 12u);
        for (const auto &[col, text] : c.texts)
            EXPECT_EQ(texts[static_cast<std::size_t>(col)], text) << "column " << col;
    }
}

// Opens the list over a cell, picks an entry, confirms it with Enter and checks the single message
// the parent receives.
TEST(TaskGrid, InPlaceListPostsThePackedChoice)
{
    struct Case
    {
        // The list offers streams for audio and video, and No or Yes for the obey-samples column.
        int column;
        QStringList items;
        int preselected;
        int chosen;
        LPARAM code;
    };
    const Case cases[] = {
        {column::Audio, {QStringLiteral("NONE"), QStringLiteral("1"), QStringLiteral("ALL")}, 1, 2, 9},
        {column::Video, {QStringLiteral("NONE"), QStringLiteral("1"), QStringLiteral("ALL")}, 1, 0, 10},
        {column::ObeySamples, {QStringLiteral("No"), QStringLiteral("Yes")}, 0, 1, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        GridParent parent;
        CTaskListCtrl &grid = *parent.grid;
        // Three rows, with the middle one edited, so the row number in the message isn't zero and
        // a missing one would be noticed.
        for (int i = 0; i < 3; ++i)
            grid.AppendTaskRow(*makeTask(QStringLiteral("/m/a.mp4"), QStringLiteral("/o/a.mp4")));
        clickCell(grid, c.column, 1);
        EXPECT_TRUE(grid.GetInPlaceList()->isHidden()) << "the first click only focuses";
        // The second click on the same cell is the one that opens the list.
        clickCell(grid, c.column, 1);
        tasks::CSkinComboBoxTaskList &list = *grid.GetInPlaceList();
        ASSERT_FALSE(list.isHidden());
        EXPECT_EQ(comboItems(list), c.items);
        EXPECT_EQ(list.currentIndex(), c.preselected);
        const QRect cell = grid.GetCellRect(c.column, 1);
        // The list sits 3 pixels above the top of the cell and is exactly as wide as it.
        EXPECT_EQ(list.geometry().top(), cell.top() - 3);
        EXPECT_EQ(list.geometry().width(), cell.width());
        // Clears what the clicks posted, so that only the result of the choice is left to find.
        parent.drainCommands();

        list.setCurrentIndex(c.chosen);
        // Enter goes to the grid, not to the list; the grid closes the list and posts the choice.
        sendKey(grid, VK_RETURN);
        EXPECT_TRUE(list.isHidden());
        const auto posted = parent.withCode(c.code);
        ASSERT_EQ(posted.size(), 1u);
        // The chosen index is in the low 16 bits and the row above them: entry 2 in row 1 gives 2
        // + 65536 = 65538. Entry 0 is a real choice and gives 65536.
        EXPECT_EQ(posted[0], static_cast<WPARAM>(c.chosen) + 65536u * 1u);
    }
}

TEST(TaskGrid, NoInPlaceListOutsideItsColumnsOrWhileLocked)
{
    GridParent parent;
    CTaskListCtrl &grid = *parent.grid;
    grid.AppendTaskRow(*makeTask(QStringLiteral("/m/a.mp4"), QStringLiteral("/o/a.mp4")));
    // Two clicks, as would be needed to open a list, so its absence is due to the column and not
    // to a missing click.
    clickCell(grid, column::Type, 0);
    clickCell(grid, column::Type, 0);
    EXPECT_TRUE(grid.GetInPlaceList()->isHidden());

    // Audio would normally open a list on the second click; here the lock alone prevents it.
    grid.SetEditable(false);
    clickCell(grid, column::Audio, 0);
    clickCell(grid, column::Audio, 0);
    EXPECT_TRUE(grid.GetInPlaceList()->isHidden());
    parent.drainCommands();
    // The lock doesn't stop Enter: the edit request still goes out, with the focused row 0 as its
    // parameter.
    sendKey(grid, VK_RETURN);
    const auto edits = parent.withCode(tasks::code::EditTask);
    ASSERT_EQ(edits.size(), 1u) << "Enter without a list asks to edit the task";
    EXPECT_EQ(edits[0], 0u);
}

// The file items need all three conditions at once: a file column, a single selected row and a
// trimming task. Every case without them breaks just one.
TEST(TaskGrid, ContextMenuOffersFileItemsOnlyForOneTrimmingRow)
{
    struct Case
    {
        const char *what;
        int column;
        bool twoSelected;
        bool slicing;
        // The last two entries expected in the menu, or empty if the file items must be missing.
        QStringList extra;
    };
    const Case cases[] = {
        {"dest file",
         column::Dest,
         false,
         false,
         {QStringLiteral("Change Dest File Name..."), QStringLiteral("Copy Dest File Name")}},
        {"source file",
         column::Source,
         false,
         false,
         {QStringLiteral("Change Source File Name..."), QStringLiteral("Copy Source File Name")}},
        {"type", column::Type, false, false, {}},
        {"two rows", column::Dest, true, false, {}},
        {"slicing task", column::Dest, false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GridParent parent;
        CTaskListCtrl &grid = *parent.grid;
        for (int i = 0; i < 2; ++i) {
            auto task = makeTask(QStringLiteral("/m/a%1.mp4").arg(i), QStringLiteral("/o/a%1.mp4").arg(i));
            // Other tasks stay as makeTask built them, which the grid shows as Trimming.
            if (c.slicing) {
                task->groups[0].SetTaskCount(1);
                task->groups[0].tasks[0].type = timeline::TaskType::Autosplit;
            }
            grid.AppendTaskRow(*task);
        }
        if (c.twoSelected)
            clickCell(grid, c.column, 0);
        // Holding Ctrl adds row 1 to the selection of row 0; a plain click would replace it.
        clickCell(grid, c.column, 1, c.twoSelected ? MK_CONTROL : 0);
        platform::ui::ModalScript script;
        // 0 closes the menu without choosing a command; the script still keeps the items that were
        // shown.
        script.answerPopupMenu(0);
        // The point is the same in every case, so the column that matters is the one clicked
        // before, not the one under the menu.
        grid.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(100, 100));
        ASSERT_EQ(script.asked().size(), 1u);
        const auto &items = script.asked()[0].menuItems;
        QStringList texts;
        for (const auto &item : items)
            texts << item.text;
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.front(), QStringLiteral("Edit Task with Clipwright\tEnter"));
        // Looked up by command id, which also catches a file item that appears with another text
        // or at another place.
        const bool hasChange = std::any_of(items.begin(), items.end(),
                                           [](const auto &item) { return item.id == tasks::cmd::GridChangeFileName; });
        EXPECT_EQ(hasChange, !c.extra.isEmpty()) << texts.join(u'|').toStdString();
        if (!c.extra.isEmpty()) {
            // Guards the index below, which would be negative for a menu with fewer than two
            // items.
            ASSERT_GE(texts.size(), 2);
            EXPECT_EQ(texts.mid(texts.size() - 2), c.extra);
        }
    }
}

// Chooses each command from the menu and checks the exact message it posts to the parent.
TEST(TaskGrid, ContextMenuCommandsReachTheParent)
{
    struct Case
    {
        UINT id;
        int column;
        // The parameter depends on the command. Changing a file name sends 1 for the source and 0
        // for the destination, so one id serves both columns, while editing sends the row.
        std::pair<WPARAM, LPARAM> posted;
    };
    const Case cases[] = {
        {tasks::cmd::GridChangeFileName, column::Source, {1, 6}},
        {tasks::cmd::GridChangeFileName, column::Dest, {0, 6}},
        {tasks::cmd::GridSaveAs, column::Type, {0, 2}},
        {tasks::cmd::GridStartSelected, column::Type, {1, 8}},
        {tasks::cmd::GridEditTask, column::Type, {1, 7}},
        {tasks::cmd::GridDisableVideo, column::Type, {0, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        GridParent parent;
        CTaskListCtrl &grid = *parent.grid;
        for (int i = 0; i < 2; ++i)
            grid.AppendTaskRow(*makeTask(QStringLiteral("/m/a%1.mp4").arg(i), QStringLiteral("/o/a%1.mp4").arg(i)));
        clickCell(grid, c.column, 1);
        // Drops what the click posted, so that the count of two below covers the menu alone.
        parent.drainCommands();
        platform::ui::ModalScript script;
        script.answerPopupMenu(c.id);
        grid.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(100, 100));
        auto commands = parent.drainCommands();
        // The menu first tells the parent the focused row (code 1), then the command follows.
        ASSERT_EQ(commands.size(), 2u);
        // The row clicked before is 1, and the parent learns of it before it gets the command.
        EXPECT_EQ(commands[0], (std::pair<WPARAM, LPARAM>{1, tasks::code::RowSelected}));
        EXPECT_EQ(commands[1], c.posted);
    }
}

TEST(TaskGrid, DeletingRenumbersAndDeleteKeyIsSent)
{
    GridParent parent;
    CTaskListCtrl &grid = *parent.grid;
    for (int i = 0; i < 4; ++i)
        grid.AppendTaskRow(*makeTask(QStringLiteral("/m/a%1.mp4").arg(i), QStringLiteral("/o/a%1.mp4").arg(i)));
    // Removes a1 from a0 to a3, so the numbers must close up to 1, 2, 3 and a2 moves to row 1.
    grid.DeleteTaskRow(1);
    ASSERT_EQ(grid.GetRowCount(), 3);
    // The number column is cell text, so each row after the deleted one has to be rewritten.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetItemText(column::Number, r), QString::number(r + 1));
    EXPECT_EQ(grid.GetItemText(column::Source, 1), QStringLiteral("/m/a2.mp4"));

    // Puts the focus on row 0, whose index the Delete command is expected to carry.
    clickCell(grid, column::Type, 0);
    parent.drainCommands();
    // The commands are read directly afterwards; drainCommands would serve the loop first and hide
    // the difference between sent and posted.
    sendKey(grid, VK_DELETE);
    // Sent, not posted: it arrived before any event was served.
    ASSERT_FALSE(parent.commands.empty());
    EXPECT_EQ(parent.commands.back(), (std::pair<WPARAM, LPARAM>{0, tasks::code::Delete}));
}
