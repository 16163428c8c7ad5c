#pragma once

#include <QString>

class QLineEdit;

namespace controls {

// Selection and text helpers shared by the skinned edits. A selection is (start, end) with
// start <= end, as EM_GETSEL reports it; the caret sits at its end. GUI thread.
struct EditSelection
{
    int start = 0;
    int end = 0;
};

EditSelection GetEditSel(const QLineEdit &edit);
// Selects [start, end) and leaves the caret at end; -1 as start removes the selection and keeps the caret.
void SetEditSel(QLineEdit &edit, int start, int end);
// Replaces the text and restores the selection and caret as they were.
void SetEditTextKeepSelection(QLineEdit &edit, const QString &text);

// A field letter of an overtype mask: 'h', 'm', 's' or 'd'.
bool IsFieldLetter(QChar c);
// The letter of the field under the caret: the mask letter at the caret, else the one just
// before it (a separator or the end); none (0) beyond the mask.
QChar FieldLetterAt(const QString &mask, int caret);
// The first field-letter position after pos, else the mask's length.
int NextFieldPosition(const QString &mask, int pos);
// Every character of [from, to) that is not one of ":.;," becomes '0'.
QString ZeroDigits(QString text, int from, int to);
// The run of the letter's field around pos: [start, end).
EditSelection FieldRun(const QString &mask, int pos);

} // namespace controls
