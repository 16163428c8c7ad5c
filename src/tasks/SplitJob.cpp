/*
 * Turns the listed files and the user's output choice into timelines the engine can split, and
 * hands copies of them to the batch manager. The first file sets the reference for the whole job:
 * its title tells whether the user typed a name, and its type tells which files take the chosen
 * format. Files that share a name are kept apart by sub-folders derived from the common prefix of
 * their paths. The functions keep no state between calls.
 */
#include "tasks/SplitJob.h"

#include "tasks/SplitTask.h"

#include "core/FileNameUtils.h"
#include "timeline/TimelineCodes.h"

#include <QSet>

namespace tasks {

namespace {

// The comparison includes the extension and is case-sensitive: "a.ts" and "A.ts" count as
// different names. One repeated name is enough to switch the whole job to sub-folders.
bool hasEqualFileNames(const std::vector<SplitFileItem> &items)
{
    QSet<QString> names;
    for (const SplitFileItem &item : items) {
        const QString name = GetFileNamePart(item.path, false);
        if (names.contains(name))
            return true;
        names.insert(name);
    }
    return false;
}

// Appends a relative folder to one that ends in "/", without doubling the separator.
QString joinFolder(const QString &folder, QString sub)
{
    if (folder.endsWith(u'/') && sub.startsWith(u'/'))
        sub.remove(0, 1);
    return folder + sub;
}

} // namespace

QString DefaultSplitOutputName(const QString &source, const QString &previousOutput, bool maskEnabled,
                               const QString &mask)
{
    const QString folder = GetFolderPart(source);
    const QString title = GetFileNamePart(source, true);
    const QString extension = GetFileExtension(source);
    // An enabled mask wins over the previous output; a mask that yields an empty name falls
    // through to the choices below.
    if (maskEnabled) {
        const QString name = FormatOutputFileName(mask, OutputNameInput{title, 1});
        if (!name.isEmpty())
            return folder + name + u'.' + extension;
    }
    if (!previousOutput.isEmpty())
        return previousOutput;
    return folder + title + QStringLiteral("_.") + extension;
}

QString CommonFolderPrefix(const std::vector<QString> &paths)
{
    if (paths.empty())
        return QString();
    QString common = paths.front();
    for (const QString &path : paths) {
        qsizetype n = 0;
        while (n < common.size() && n < path.size() && common[n] == path[n])
            ++n;
        common.truncate(n);
    }
    // The shared text can end inside a folder name, so it is cut back to a separator: "/v/x1/a.ts"
    // and "/v/x2/a.ts" share "/v/x", which gives "/v".
    const qsizetype slash = common.lastIndexOf(u'/');
    return slash > 0 ? common.left(slash) : common;
}

SplitJob BuildFileTasks(const std::vector<SplitFileItem> &items, const SplitOutputParams &params,
                        const SplitSettings &settings, const FillTrackStreams &fillStreams)
{
    SplitJob job;
    if (items.empty())
        return job;
    const SplitFileItem &first = items.front();
    const QString chosenTitle = GetFileNamePart(params.outputPath, true);
    // For "a.ts" the offered title is "a_"; any other title counts as typed by the user.
    const bool nameEdited = chosenTitle != GetFileNamePart(first.path, true) + u'_';
    job.outputFolder = GetFolderPart(params.outputPath);

    QString common;
    const bool subFolders = hasEqualFileNames(items);
    if (subFolders) {
        std::vector<QString> paths;
        for (const SplitFileItem &item : items)
            paths.push_back(item.path);
        common = CommonFolderPrefix(paths);
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        const SplitFileItem &item = items[i];
        KVN_TimeLine timeline;
        timeline.SetGroupCount(1);
        KVN_TimeLineGroup &group = timeline.groups[0];

        group.outdir = job.outputFolder;
        // With "/v/x/a.ts" and "/v/y/a.ts" the prefix is "/v", so the first file's remainder is
        // "/x/" and "/out/" becomes "/out/x/".
        if (subFolders)
            group.outdir = joinFolder(job.outputFolder, GetFolderPart(item.path).mid(common.size()));

        // Without a chosen format, or with a type unlike the first file's, the file keeps its own
        // extension and the output type stays None.
        const bool keepsFormat = params.outputFormat != 0 && item.fileType == first.fileType;
        group.output =
            keepsFormat ? params.outputPath : job.outputFolder + chosenTitle + u'.' + GetFileExtension(item.path);
        group.out_type = keepsFormat ? params.outputFormat : timeline::OutType::None;

        // A typed title "show" gives "show[n:4,n_start=1]" for the first file and
        // "show[n:4,n_start=prev_increment]" for the later ones, so list order matters. An
        // unedited title numbers under the file's own name, as in "a_[n:4]".
        const QString start = i == 0 ? QStringLiteral("1") : QStringLiteral("prev_increment");
        if (!params.maskFromPreferences) {
            group.outmask = nameEdited ? chosenTitle + QStringLiteral("[n:4,n_start=") + start + u']'
                                       : GetFileNamePart(item.path, true) + QStringLiteral("_[n:4]");
        } else {
            group.outmask = params.nameMask;
            // A mask that holds "[source]" or has no number token is used unchanged.
            if (!params.nameMask.contains(QStringLiteral("[source]")) && MaskHasNumberToken(params.nameMask))
                group.outmask = AddStartNumberToMask(params.nameMask, start);
        }

        group.SetTaskCount(1);
        group.tasks[0] = MakeSplitTask(settings);

        group.SetTrackCount(1);
        KVN_TimeLineTrack &track = group.tracks[0];
        track.accuracy = timeline::Accuracy::Gop;
        if (fillStreams)
            fillStreams(track);
        track.SetClipCount(1);
        KVN_TimeLineClip &clip = track.clips[0];
        clip.src = item.path;
        clip.index = item.indexPath;
        clip.timeFormat = timeline::TimeUnit::Position;
        clip.start = timeline::Position::Begin;
        clip.stop = timeline::Position::End;
        // `group`, `track` and `clip` refer into `timeline`, so the move has to come after their
        // last use.
        job.timelines.timelines.push_back(std::move(timeline));
    }
    return job;
}

int AddJobToBatch(const KVN_TimeLines &job, const AddBatchTask &add)
{
    int taken = 0;
    for (const KVN_TimeLine &timeline : job.timelines) {
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(timeline);
        // The manager may take the record out of the pointer, so it gets a copy and the job stays
        // whole. Results 0 and -1 both leave the count as it is.
        if (add && add(task) == 1)
            ++taken;
        // A refused copy goes with `task` here.
    }
    return taken;
}

} // namespace tasks
