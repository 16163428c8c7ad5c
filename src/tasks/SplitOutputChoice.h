#pragma once

#include "tasks/SplitOutputParams.h"

#include <QString>

#include <optional>

class QWidget;

namespace tasks {

// What the output choice of a split needs of the main view. GUI thread.
class ISplitOutputHost
{
public:
    virtual ~ISplitOutputHost() = default;
    // Builds the view's stream selection for the source, unless it was built for that path last.
    virtual void BuildStreamSelection(const QString &source, int fileType) = 0;
    // The Output Files mask when that page exists and its mask is on; nothing otherwise.
    virtual std::optional<QString> GetEnabledOutputMask() = 0;
    // The save filter list for the source's format, and the 1-based filter an extension selects.
    virtual QString BuildSaveFilterString(const QString &source, int fileType) = 0;
    virtual int FindFilterIndexByExtension(const QString &extension) = 0;
    // The output folder the preferences give for a path (with its trailing "/").
    virtual QString GetOutputFolder(const QString &path) = 0;
    // The output format code and stream mode of a 1-based filter of the last filter list.
    virtual int GetSelectedFormatFlag(int filterIndex) = 0;
    virtual int GetSelectedStreamMode(int filterIndex) = 0;
};

struct SplitOutputRequest
{
    QString source; // the first listed file
    int sourceType = 0;
    QString lastFile; // the last listed file
    QString previousOutput;
};

// Asks for the output of a split in the save dialog, starting from `remembered` (the last choice,
// updated on OK). False when the dialog is cancelled. GUI thread.
bool AskDestFileParams(ISplitOutputHost &host, const SplitOutputRequest &request, QWidget *parent,
                       std::optional<SplitOutputParams> &remembered, SplitOutputParams &out);

} // namespace tasks
