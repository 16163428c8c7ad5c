/*
 * Runs the question in a fixed order: ask, save, clear the changed flag, delete the backups. Each
 * early return comes before the last two steps, so a refused or failed save loses nothing.
 */
#include "shell/SaveChangesQuestion.h"

#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDlgSmallWnd.h"

namespace shell {

bool AskSaveChanges(const SaveChangesQuestion &question)
{
    if (question.changed) {
        CDlgYesNoCancel box(question.owner);
        box.m_strYesCaption = GetLocalizedString(QStringLiteral("spl_save"), QStringLiteral("Save"));
        box.m_strNoCaption = GetLocalizedString(QStringLiteral("spl_dontsave"), QStringLiteral("Don't Save"));
        box.m_strMessage = QStringLiteral("\n\n") + GetLocalizedString(question.key, question.defaultText);
        box.SetDefaultAnswer(question.defaultAnswer);
        const int answer = static_cast<int>(box.DoModal());
        // Any answer besides Yes and No counts as Cancel. A missing save callback counts as a
        // failed save.
        if (answer != IDYES && answer != IDNO)
            return false;
        // Save that wrote nothing keeps the changes and their backups, as Cancel does.
        if (answer == IDYES && (!question.save || !question.save()))
            return false;
    }
    // Reached without a question when nothing changed, so the backups go then too.
    if (question.clearChanged)
        question.clearChanged();
    if (question.autoBackup && question.deleteBackups)
        question.deleteBackups();
    return true;
}

} // namespace shell
