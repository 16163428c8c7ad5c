/*
 * Asks the user what to do about source files that a timeline names but that can't be found, and
 * hands the answers to the editing code that rewrites the timeline. A single timeline is resolved
 * with the asker itself, which puts its questions as they come up. A list is searched first, so
 * that one box names what is missing in all its timelines and the stored decisions then serve each
 * of them. An empty replacement path stands for a declined file throughout.
 */
#include "shell/panels/ProjectsPanel.h"

#include "shell/panels/IProjectsPanelHost.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "editing/MissingSources.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

// Missing source files of a project, task or list: the questions naming them, the dialogs that
// choose replacements, and the timelines resolved with the answers.

namespace shell {

namespace {

// The view's boxes and dialogs for missing files.
class MissingSourceAsker final : public editing::IMissingSourceAsker
{
public:
    MissingSourceAsker(QWidget *boxOwner, QWidget *dialogOwner) : m_boxOwner(boxOwner), m_dialogOwner(dialogOwner) {}

    // Answering No and cancelling the file dialog both give an empty string, so the caller sees
    // one kind of refusal.
    QString AskReplacement(const QString &missingPath) override
    {
        const QString text =
            GetLocalizedString("spl_wr_no_src_file", "Unable to find source media file") + QStringLiteral(":\r\n") +
            GetFileNamePart(missingPath, false) + QStringLiteral("\r\n\r\n") +
            GetLocalizedString("spl_question_choose_manually", "Would you like to choose it manually?");
        if (platform::ui::MessageBox(m_boxOwner, text, ProductCaption(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return QString();
        return chooseReplacement(missingPath);
    }

    // One question naming the missing files of a list (the first ones, with how many more): Yes
    // asks for each in turn, where a cancelled dialog declines that one and offers to stop; No
    // declines them all.
    std::map<QString, QString> AskReplacements(const QStringList &missingPaths)
    {
        // Keeps the box to a readable height when a long list has lost many files.
        constexpr int kNamesShown = 10;
        // (%1 to %3 in a localized text name the product: a count takes %n.)
        std::map<QString, QString> decisions;
        QStringList names;
        for (const QString &path : missingPaths) {
            // Every path gets an empty decision before anything is asked. Answering No or stopping
            // halfway therefore still returns an entry for each file, and those not reached count
            // as declined.
            decisions[path] = QString();
            if (names.size() < kNamesShown)
                names.append(QDir::toNativeSeparators(path));
        }
        // With 13 missing files, 10 are named and the last line reads "and 3 more"; with 10 or
        // fewer nothing is added.
        const qsizetype hidden = missingPaths.size() - names.size();
        if (hidden > 0)
            names.append(GetLocalizedString("spl_and_n_more_files", "and %n more")
                             .replace(QStringLiteral("%n"), QString::number(hidden)));
        const bool several = missingPaths.size() > 1;
        const QString text =
            (several ? GetLocalizedString("spl_wr_no_src_files", "Unable to find source media files")
                     : GetLocalizedString("spl_wr_no_src_file", "Unable to find source media file")) +
            QStringLiteral(":\r\n") + names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
            (several
                 ? GetLocalizedString("spl_question_choose_them_manually", "Would you like to choose them manually?")
                 : GetLocalizedString("spl_question_choose_manually", "Would you like to choose it manually?"));
        if (platform::ui::MessageBox(m_boxOwner, text, ProductCaption(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return decisions;
        for (qsizetype i = 0; i < missingPaths.size(); ++i) {
            const QString chosen = chooseReplacement(missingPaths[i]);
            decisions[missingPaths[i]] = chosen;
            // For three files with the first dialog cancelled, i is 0 and left is 2, so the
            // question speaks of the other 2. Cancelling the second leaves 1 and gets the wording
            // for the last file.
            const qsizetype left = missingPaths.size() - i - 1;
            // A chosen file leads straight on to the next dialog, and after the last file there is
            // nothing left to offer.
            if (!chosen.isEmpty() || left == 0)
                continue;
            const QString goOn =
                left == 1 ? GetLocalizedString("spl_question_choose_the_last_manually",
                                               "Would you like to choose the last missing file manually?")
                          : GetLocalizedString("spl_question_choose_the_rest_manually",
                                               "Would you like to choose the other %n missing files manually?")
                                .replace(QStringLiteral("%n"), QString::number(left));
            if (platform::ui::MessageBox(m_boxOwner, goOn, ProductCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                break;
        }
        return decisions;
    }

    bool AskCreateFolder(const QString &folder) override
    {
        const QString text = GetLocalizedString("spl_wr_unable_to_find_folder_specified_in_project",
                                                "Unable to find the folder specified in current project.") +
                             QStringLiteral("\r\n") + folder + QStringLiteral("\r\n") +
                             GetLocalizedString("spl_wr_do_you_want_to_create_it", "Do you want to create it?");
        return platform::ui::MessageBox(m_boxOwner, text, ProductCaption(), MB_YESNO | MB_ICONWARNING) == IDYES;
    }

    void ShowFolderNotCreated(const QString &folder) override
    {
        (void)platform::ui::MessageBox(
            m_boxOwner,
            GetLocalizedString("spl_err_cant_create_directory", "Unable to create directory") + QStringLiteral("\r\n") +
                folder,
            ProductCaption(), MB_OK | MB_ICONWARNING);
    }

private:
    // Opens the dialog on the missing path, so that its name and extension guide the search.
    // Returns an empty string on cancel.
    QString chooseReplacement(const QString &missingPath)
    {
        const QString extension = GetFileExtension(missingPath);
        // For a missing "avi" file this gives "Media files (*.avi)|*.avi|All files (*.*)|*.*||":
        // the same type comes first, and the second entry allows a replacement of another type.
        QString filter = QStringLiteral("Media files (*.") + extension + QStringLiteral(")|*.") + extension +
                         QStringLiteral("|All files (*.*)|*.*||");
        LocalizeFilterString(filter);
        platform::ui::FileDialog dialog(true, extension, missingPath, 0x801004, filter, m_dialogOwner);
        if (dialog.DoModal() != IDOK)
            return QString();
        return dialog.GetPathName();
    }

    QWidget *m_boxOwner;
    QWidget *m_dialogOwner;
};

} // namespace

// Collects the missing files of the whole list before asking, then applies the same decisions to
// each timeline. False means there was no owner for the boxes; true does not mean that every file
// was replaced.
bool ProjectsPanel::ResolveMissingSources(std::vector<KVN_TimeLine> &timelines, QWidget *owner)
{
    if (!owner)
        return false;
    // Either window of the host may be absent, so each falls back to the caller's owner.
    QWidget *mainWindow = m_host.GetMainFrameWindow() ? m_host.GetMainFrameWindow() : owner;
    MissingSourceAsker asker(mainWindow, m_host.GetWidget() ? m_host.GetWidget() : owner);
    const QStringList missing = editing::FindMissingSources(timelines);
    // With nothing missing the map stays empty and the combined question is not shown.
    editing::DecidedMissingSources decided(
        missing.isEmpty() ? std::map<QString, QString>() : asker.AskReplacements(missing), asker);
    for (KVN_TimeLine &timeline : timelines)
        editing::ResolveMissingSources(timeline, decided);
    return true;
}

// Works on the timeline in place. The asker is passed directly, without a search beforehand, so
// each question comes up while the timeline is being resolved.
bool ProjectsPanel::ResolveMissingSources(KVN_TimeLine *timeline, QWidget *owner)
{
    if (!timeline || !owner)
        return false;
    // The questions belong to the main window; the file dialog to the view.
    QWidget *mainWindow = m_host.GetMainFrameWindow() ? m_host.GetMainFrameWindow() : owner;
    MissingSourceAsker asker(mainWindow, m_host.GetWidget() ? m_host.GetWidget() : owner);
    editing::ResolveMissingSources(*timeline, asker);
    return true;
}

} // namespace shell
