/*
 * Decides from plain values what the split list accepts, which move and menu commands are enabled,
 * and whether the split settings can run. The answers depend on the arguments alone, so callers
 * ask again after a change of selection, rows or settings.
 */
#include "tasks/SplitListRules.h"

#include "core/FileNameUtils.h"

#include <QStringList>

namespace tasks {

bool IsExcludedSplitExtension(const QString &path)
{
    static const QStringList kExcluded{QStringLiteral("IFO"),   QStringLiteral("BUP"), QStringLiteral("mlmix"),
                                       QStringLiteral("txt"),   QStringLiteral("pdf"), QStringLiteral("cwp"),
                                       QStringLiteral("inx"),   QStringLiteral("xtl"), QStringLiteral("jxtl"),
                                       QStringLiteral("grf"),   QStringLiteral("jpg"), QStringLiteral("zip"),
                                       QStringLiteral("mpaidx")};
    // Case is ignored, so "ifo" is left out just like "IFO".
    return kExcluded.contains(GetFileExtension(path), Qt::CaseInsensitive);
}

MoveButtons MoveButtonsEnabled(int firstSelected, int rows)
{
    MoveButtons state;
    const int last = rows - 1;
    if (firstSelected == 0) {
        // A single row is both first and last; it ends here with both buttons off.
        state.down = rows >= 2;
    } else if (firstSelected == last) {
        // In an empty list, no selection (-1) equals `last` (-1), and the row count keeps Up off.
        state.up = rows >= 2;
    } else if (firstSelected + 1 != rows) {
        // Neither the first nor the last row; no selection (-1) counts here as well.
        state.up = state.down = true;
    }
    return state;
}

ListMenuState ListMenuEnabled(const std::vector<int> &selected, int rows)
{
    ListMenuState state;
    state.deleteSelected = !selected.empty();
    state.clearSelectAllStart = rows > 0;
    const bool one = selected.size() == 1;
    // `one` is tested first because front() on an empty selection is undefined. Row 2 of 3 can
    // move up, but not down, as 2 < 2 fails.
    state.moveUp = one && selected.front() > 0;
    state.moveDown = one && selected.front() < rows - 1;
    state.openAndExplore = one;
    return state;
}

ValueProblem ValidateSplitValues(const SplitSettings &settings)
{
    // Just the value of the chosen type is checked: a zero duration passes when splitting by size.
    if (settings.type == SplitSettings::BySize && settings.size <= 0)
        return {"spl_split_tsp_size_should_be_more_than_zero", "Size value should be more than zero!"};
    if (settings.type == SplitSettings::ByDuration && settings.duration <= 0)
        return {"spl_split_tsp_time_should_be_more_than_zero", "Time value should be more than zero!"};
    return {};
}

} // namespace tasks
