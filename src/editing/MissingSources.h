#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace editing {

// What repairing a timeline with missing files asks of the user. The view answers with its boxes
// and dialogs; tests with fakes. GUI thread.
class IMissingSourceAsker
{
public:
    virtual ~IMissingSourceAsker() = default;
    // The file that replaces a missing one; empty when the user declines or cancels.
    virtual QString AskReplacement(const QString &missingPath) = 0;
    // Whether to create an output folder that does not exist.
    virtual bool AskCreateFolder(const QString &folder) = 0;
    // The folder could not be created.
    virtual void ShowFolderNotCreated(const QString &folder) = 0;
};

// Repairs a project, preview project or task list in place: every file that cannot be read is
// asked for once (per track for timelines without a media-library list), declined files leave the
// clips and file lists, and a missing output folder of the first group is offered to be created
// (the output is kept either way).
void ResolveMissingSources(KVN_TimeLine &timeline, IMissingSourceAsker &asker);

// The source files of the timelines' clips and file lists that cannot be read, each once, in the
// order they first appear.
QStringList FindMissingSources(const std::vector<KVN_TimeLine> &timelines);

// Answers for files decided beforehand (all of a list at once): a file without a decision is
// declined; the output folders are still asked through `folders`.
class DecidedMissingSources final : public IMissingSourceAsker
{
public:
    DecidedMissingSources(std::map<QString, QString> decisions, IMissingSourceAsker &folders)
        : m_decisions(std::move(decisions)), m_folders(folders)
    {}
    QString AskReplacement(const QString &missingPath) override;
    bool AskCreateFolder(const QString &folder) override { return m_folders.AskCreateFolder(folder); }
    void ShowFolderNotCreated(const QString &folder) override { m_folders.ShowFolderNotCreated(folder); }

private:
    std::map<QString, QString> m_decisions;
    IMissingSourceAsker &m_folders;
};

} // namespace editing
