#pragma once

#include "tasks/SplitFileItem.h"
#include "tasks/SplitOutputParams.h"
#include "tasks/SplitSettings.h"

#include "timeline/TimelineRecords.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Building the split job: the output name offered first and one timeline per listed file.
// Free functions without state; any thread.
namespace tasks {

// The name the save dialog offers for the first listed file `source`: the previous output path
// when there is one, else folder + title + "_." + extension. An enabled Output Files mask gives
// instead folder + the mask's name for the title and number 1 + "." + extension.
QString DefaultSplitOutputName(const QString &source, const QString &previousOutput, bool maskEnabled,
                               const QString &mask);

// The longest leading part all paths share, cut before its last "/" (kept whole when it holds
// none, or only as its first character); empty for no paths.
QString CommonFolderPrefix(const std::vector<QString> &paths);

// Chooses the streams of a file's track (the view's stream selection).
using FillTrackStreams = std::function<void(KVN_TimeLineTrack &)>;

struct SplitJob
{
    KVN_TimeLines timelines; // one per listed file, in list order
    QString outputFolder;    // the folder of the chosen path, shown after the run
};

// One timeline per item, each with one group holding one split task of the settings' kind and one
// track of one whole-file clip. Files of one name get sub-folders mirroring their own folders; an
// output format applies only to files of the first file's type; the names number through all files
// when the user typed a name of their own.
SplitJob BuildFileTasks(const std::vector<SplitFileItem> &items, const SplitOutputParams &params,
                        const SplitSettings &settings, const FillTrackStreams &fillStreams);

// Offers one task to the batch manager: 1 taken (it takes the record from the pointer), -1 refused,
// 0 the user chose another output name for a conflicting one.
using AddBatchTask = std::function<int(std::unique_ptr<KVN_TimeLine> &)>;
// Hands each timeline of the job to the batch manager as a task of its own, in order; a task it
// refuses is dropped. Returns how many it took.
int AddJobToBatch(const KVN_TimeLines &job, const AddBatchTask &add);

} // namespace tasks
