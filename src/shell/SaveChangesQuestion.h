#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace shell {

// One "save your changes?" question: Save, Don't Save or Cancel about a project or a list.
struct SaveChangesQuestion
{
    QString key;         // localisation key of the question
    QString defaultText; // its English text
    int defaultAnswer;   // IDYES (Save) or IDNO (Don't Save)
    QWidget *owner = nullptr;
    bool changed = false;
    // Writes the changes; false when nothing was written (name dialog cancelled, write failed).
    std::function<bool()> save;
    // The changed flag cleared; the backups deleted when automatic backup is on.
    std::function<void()> clearChanged;
    std::function<void()> deleteBackups;
    bool autoBackup = true;
};

// Asks when there are changes; false when the user cancelled or Save wrote nothing, with the flag
// and the backups left as they were. Otherwise the flag is cleared and, with automatic backup on,
// the backups go. GUI thread.
bool AskSaveChanges(const SaveChangesQuestion &question);

} // namespace shell
