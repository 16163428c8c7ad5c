/*
 * Tables for the rules behind the split list and its value fields: which buttons and menu items
 * are enabled, how selected rows move, which file kinds are left out and which split values are
 * refused. The functions take plain row numbers and values, so no window is needed. Rows count
 * from 0.
 */
#include "tasks/SplitListRules.h"

#include <gtest/gtest.h>

using tasks::SplitSettings;

TEST(SplitListRules, MoveButtonsFollowTheFirstSelectedRow)
{
    struct Row
    {
        int first, rows;
        bool up, down;
    };
    // A first row of -1 means no selection. Both buttons then stay enabled as long as the list has
    // rows; otherwise the first row cannot go up and the last cannot go down.
    const Row rows[] = {
        {0, 1, false, false}, {0, 3, false, true}, {2, 3, true, false},   {1, 3, true, true},
        {1, 2, true, false},  {-1, 3, true, true}, {-1, 0, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "f " << row.first << " of " << row.rows);
        const tasks::MoveButtons state = tasks::MoveButtonsEnabled(row.first, row.rows);
        EXPECT_EQ(state.up, row.up);
        EXPECT_EQ(state.down, row.down);
    }
}

TEST(SplitListRules, ContextMenuItemsFollowTheSelection)
{
    using S = tasks::ListMenuState;
    struct Row
    {
        std::vector<int> selected;
        int rows;
        S expected;
    };
    // The flags are given by position, so reordering the fields of ListMenuState would silently
    // shift them. Moving and opening need exactly one selected row, deleting needs at least one,
    // and the clear, select all and start group needs only a filled list.
    const Row rows[] = {
        {{}, 0, {false, false, false, false, false}},   {{}, 2, {false, true, false, false, false}},
        {{0}, 2, {true, true, false, true, true}},      {{1}, 2, {true, true, true, false, true}},
        {{0, 1}, 2, {true, true, false, false, false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.selected.size() << " selected of " << row.rows);
        const S state = tasks::ListMenuEnabled(row.selected, row.rows);
        EXPECT_EQ(state.deleteSelected, row.expected.deleteSelected);
        EXPECT_EQ(state.clearSelectAllStart, row.expected.clearSelectAllStart);
        EXPECT_EQ(state.moveUp, row.expected.moveUp);
        EXPECT_EQ(state.moveDown, row.expected.moveDown);
        EXPECT_EQ(state.openAndExplore, row.expected.openAndExplore);
    }
}

TEST(SplitListRules, SelectedRowsMoveAsOneBlockAndStaySelected)
{
    struct Row
    {
        std::vector<int> selected;
        bool up;
        bool moved;
        const char *order;
        std::vector<int> after;
    };
    // The block closes its gaps and starts one row above or below the first selected row: b and d
    // moved up from "abcd" give "bdac" at rows 0 and 1. The selection may come unsorted, as in {2,
    // 1}, and returns in ascending order. A block already at the edge does not move.
    const Row rows[] = {
        {{2}, true, true, "acbd", {1}},       {{0}, true, false, "abcd", {0}},
        {{3}, false, false, "abcd", {3}},     {{2, 1}, false, true, "adbc", {2, 3}},
        {{1, 3}, true, true, "bdac", {0, 1}}, {{0, 2}, false, true, "bacd", {1, 2}},
        {{}, true, false, "abcd", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.order);
        std::vector<char> list{'a', 'b', 'c', 'd'};
        std::vector<int> selected = row.selected;
        EXPECT_EQ(tasks::MoveSelectedRows(list, selected, row.up), row.moved);
        EXPECT_EQ(std::string(list.begin(), list.end()), row.order);
        // After a refused move only the list's order is compared.
        if (row.moved) {
            EXPECT_EQ(selected, row.after);
        }
    }
    // The selection goes to the row before the removed one, but not below 0.
    EXPECT_EQ(tasks::RowAfterRemove(0), 0);
    EXPECT_EQ(tasks::RowAfterRemove(3), 2);
}

TEST(SplitListRules, ExcludedKindsAreLeftOutWhateverTheirCase)
{
    for (const char *path : {"/d/VIDEO_TS.IFO", "/d/vts.ifo", "/d/a.Mpaidx", "/d/a.TXT", "/d/list.jxtl", "/d/p.jpg",
                             "/d/job.xtl", "/d/a.zip"})
        EXPECT_TRUE(tasks::IsExcludedSplitExtension(QString::fromUtf8(path))) << path;
    // Only the last extension decides, so "a.txt.mkv" passes, and "xtl" without a dot is just a
    // name. "jpeg" is not covered by the rule for "jpg".
    for (const char *path : {"/d/a.mp4", "/d/a.wav", "/d/noext", "/d/a.jpeg", "/d/a.txt.mkv", "/d/xtl"})
        EXPECT_FALSE(tasks::IsExcludedSplitExtension(QString::fromUtf8(path))) << path;
}

TEST(SplitListRules, ZeroDurationOrSizeIsRefusedForItsOwnTypeOnly)
{
    struct Row
    {
        int type;
        std::int64_t duration, size;
        const char *key; // nullptr passes
    };
    // Each type looks at its own value only: a zero size does not matter when splitting by
    // duration, and splitting into parts ignores both. The smallest value, 1, is enough.
    const Row rows[] = {
        {SplitSettings::ByDuration, 0, 0, "spl_split_tsp_time_should_be_more_than_zero"},
        {SplitSettings::ByDuration, 1, 0, nullptr},
        {SplitSettings::BySize, 1, 0, "spl_split_tsp_size_should_be_more_than_zero"},
        {SplitSettings::BySize, 0, 1, nullptr},
        {SplitSettings::IntoParts, 0, 0, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        SplitSettings settings;
        settings.type = row.type;
        settings.duration = row.duration;
        settings.size = row.size;
        const tasks::ValueProblem problem = tasks::ValidateSplitValues(settings);
        // Compared as text, since equal keys need not share an address.
        if (row.key)
            EXPECT_STREQ(problem.key, row.key);
        else
            EXPECT_EQ(problem.key, nullptr);
    }
}
