#pragma once

#include "tasks/SplitSettings.h"

#include <QString>

#include <algorithm>
#include <vector>

// The split list's rules that hold without a window: which files are left out, which buttons and
// menu items are enabled, how selected rows move and which settings a run refuses. Free functions
// without state; any thread.
namespace tasks {

// Files of these kinds are never listed (project, list, index, picture and document files).
bool IsExcludedSplitExtension(const QString &path);

struct MoveButtons
{
    bool up = false;
    bool down = false;
};
// Move Up and Move Down for the first selected row (-1 none) of `rows` rows.
MoveButtons MoveButtonsEnabled(int firstSelected, int rows);

// The context menu's items that depend on the list.
struct ListMenuState
{
    bool deleteSelected = false;
    bool clearSelectAllStart = false; // Clear List, Select All, Start Processing
    bool moveUp = false;
    bool moveDown = false;
    bool openAndExplore = false; // Open Source File, Explore Source File Folder
};
ListMenuState ListMenuEnabled(const std::vector<int> &selected, int rows);

// The row selected after removing rows whose first was `firstRemoved`.
inline int RowAfterRemove(int firstRemoved)
{
    return std::max(firstRemoved - 1, 0);
}

// Moves the selected rows (indices into `rows`, any order) as one block one row up or down; the
// new indices of the moved rows come back in `selected`. Nothing moves when the block is at the
// top (up) or the bottom (down).
template <class Row>
bool MoveSelectedRows(std::vector<Row> &rows, std::vector<int> &selected, bool up)
{
    if (selected.empty())
        return false;
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    const int n = static_cast<int>(rows.size());
    if (selected.front() < 0 || selected.back() >= n)
        return false;
    if (up ? selected.front() == 0 : selected.back() == n - 1)
        return false;
    std::vector<Row> block, rest;
    std::size_t next = 0;
    for (int i = 0; i < n; ++i) {
        if (next < selected.size() && selected[next] == i) {
            block.push_back(std::move(rows[static_cast<std::size_t>(i)]));
            ++next;
        } else {
            rest.push_back(std::move(rows[static_cast<std::size_t>(i)]));
        }
    }
    const int at = std::clamp(selected.front() + (up ? -1 : 1), 0, static_cast<int>(rest.size()));
    rows.clear();
    rows.insert(rows.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.begin() + at));
    rows.insert(rows.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    rows.insert(rows.end(), std::make_move_iterator(rest.begin() + at), std::make_move_iterator(rest.end()));
    for (std::size_t i = 0; i < selected.size(); ++i)
        selected[i] = at + static_cast<int>(i);
    return true;
}

// The message that refuses the settings before a run (key, default text); an empty key passes.
struct ValueProblem
{
    const char *key = nullptr;
    const char *text = nullptr;
};
ValueProblem ValidateSplitValues(const SplitSettings &settings);

} // namespace tasks
