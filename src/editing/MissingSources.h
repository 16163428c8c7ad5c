#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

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
// clips and file lists, and a missing output folder of the first group is created or the output
// emptied.
void ResolveMissingSources(KVN_TimeLine &timeline, IMissingSourceAsker &asker);

} // namespace editing
