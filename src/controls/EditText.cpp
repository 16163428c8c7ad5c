/*
 * Converts between a line edit's own cursor calls and a start/end pair, and works out fields in
 * masks of field letters. SetEditTextKeepSelection joins the two selection helpers around a change
 * of text. The mask helpers touch no widget: FieldRun asks FieldLetterAt which field a position
 * belongs to, then widens from there.
 */
#include "controls/EditText.h"

#include <QLineEdit>

#include <algorithm>

namespace controls {

EditSelection GetEditSel(const QLineEdit &edit)
{
    if (edit.hasSelectedText()) {
        const int start = edit.selectionStart();
        return {start, start + static_cast<int>(edit.selectedText().size())};
    }
    return {edit.cursorPosition(), edit.cursorPosition()};
}

void SetEditSel(QLineEdit &edit, int start, int end)
{
    const int length = static_cast<int>(edit.text().size());
    if (start < 0) {
        edit.deselect();
        return;
    }
    // Clamping lets a pair taken from longer text be restored on shorter: 6 to 8 on five
    // characters becomes 5 to 5, a plain caret at the end.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end < start)
        std::swap(start, end);
    if (start == end)
        edit.setCursorPosition(start);
    else
        edit.setSelection(start, end - start);
}

void SetEditTextKeepSelection(QLineEdit &edit, const QString &text)
{
    // Read before setText, which drops the selection and moves the cursor to the end.
    const EditSelection sel = GetEditSel(edit);
    edit.setText(text);
    SetEditSel(edit, sel.start, sel.end);
}

bool IsFieldLetter(QChar c)
{
    return c == QLatin1Char('h') || c == QLatin1Char('m') || c == QLatin1Char('s') || c == QLatin1Char('d');
}

QChar FieldLetterAt(const QString &mask, int caret)
{
    if (caret < 0 || caret > mask.size())
        return QChar();
    if (caret < mask.size() && IsFieldLetter(mask.at(caret)))
        return mask.at(caret);
    if (caret > 0 && IsFieldLetter(mask.at(caret - 1)))
        return mask.at(caret - 1);
    return QChar();
}

int NextFieldPosition(const QString &mask, int pos)
{
    for (int i = std::max(pos + 1, 0); i < mask.size(); ++i)
        if (IsFieldLetter(mask.at(i)))
            return i;
    return static_cast<int>(mask.size());
}

QString ZeroDigits(QString text, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(text.size()));
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char(':') && c != QLatin1Char('.') && c != QLatin1Char(';') && c != QLatin1Char(','))
            text[i] = QLatin1Char('0');
    }
    return text;
}

EditSelection FieldRun(const QString &mask, int pos)
{
    const QChar letter = FieldLetterAt(mask, pos);
    if (letter.isNull())
        return {pos, pos};
    // The letter came from pos or from the position before it. In "hh:mm", pos 2 is the colon, so
    // at becomes 1 and the run is 0 to 2.
    int at = (pos < mask.size() && mask.at(pos) == letter) ? pos : pos - 1;
    int start = at, end = at + 1;
    while (start > 0 && mask.at(start - 1) == letter)
        --start;
    while (end < mask.size() && mask.at(end) == letter)
        ++end;
    return {start, end};
}

} // namespace controls
