/*
 * Repairs timelines whose source files cannot be opened, and finds such files beforehand.
 * ResolveMissingSources takes one of two routes: a timeline with a library list shares one set of
 * answers across its lists and clips, while one without works track by track and then builds both
 * lists from the surviving clips. On both routes an empty answer blanks the source path, and a
 * later sweep removes whatever is blank. The first group's output folder is checked last.
 * DecidedMissingSources lets answers collected earlier, for example from the paths
 * FindMissingSources returns, run through the same repair without asking again.
 */
#include "editing/MissingSources.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>

namespace editing {

namespace {

// A file that exists but cannot be opened for reading counts as missing too. Each call goes to the
// disk, so callers try their remembered answers first.
bool isMissing(const QString &path)
{
    return !CanOpenFileForReading(path);
}

void dropEmptyEntries(KVN_TimeLineFileList *list)
{
    // A null list is accepted and left alone.
    if (!list)
        return;
    std::erase_if(list->entries, [](const KVN_TimeLineFileEntry &entry) { return entry.src.isEmpty(); });
}

void dropEmptyClips(KVN_TimeLine &timeline)
{
    for (KVN_TimeLineGroup &group : timeline.groups)
        for (KVN_TimeLineTrack &track : group.tracks)
            std::erase_if(track.clips, [](const KVN_TimeLineClip &clip) { return clip.src.isEmpty(); });
}

// Projects: one decision per missing path, shared by the library list, the timeline list and clips.
void resolveWithLibraryList(KVN_TimeLine &timeline, IMissingSourceAsker &asker)
{
    // Needs both the view and its library list; the caller checks them before choosing this route.
    KVN_TimeLineView &view = *timeline.view;
    std::map<QString, QString> decisions;
    // An empty answer is stored like any other, so a declined path is not asked about again.
    const auto decide = [&](const QString &path) -> QString {
        const auto known = decisions.find(path);
        if (known != decisions.end())
            return known->second;
        return decisions[path] = asker.AskReplacement(path);
    };
    // Library entries are rewritten at once, so questions come in library order, followed by paths
    // that only clips use.
    for (KVN_TimeLineFileEntry &entry : view.mediaLibrary->entries)
        if (!entry.src.isEmpty() && isMissing(entry.src))
            entry.src = decide(entry.src);
    // Clips are only asked about here and keep their old paths, because those are the keys the
    // replacement pass below looks up. The decisions test comes before isMissing to spare a disk
    // access for paths already answered.
    for (KVN_TimeLineGroup &group : timeline.groups)
        for (KVN_TimeLineTrack &track : group.tracks)
            for (const KVN_TimeLineClip &clip : track.clips)
                if (!clip.src.isEmpty() && !decisions.count(clip.src) && isMissing(clip.src))
                    (void)decide(clip.src);
    // The copy is taken after the library was repaired, so it already holds the replacements.
    // Declined entries are copied as blanks and leave with the sweep at the end.
    if (!view.timelineFiles) {
        view.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
        view.timelineFiles->entries = view.mediaLibrary->entries;
    }
    const auto replace = [&decisions](QString &path) {
        const auto known = decisions.find(path);
        if (known != decisions.end())
            path = known->second;
    };
    for (KVN_TimeLineFileEntry &entry : view.timelineFiles->entries)
        replace(entry.src);
    for (KVN_TimeLineGroup &group : timeline.groups)
        for (KVN_TimeLineTrack &track : group.tracks)
            for (KVN_TimeLineClip &clip : track.clips)
                replace(clip.src);
    // Sweeping comes last, since a blank path is the only mark of a declined file. Entries and
    // clips that were blank from the start go as well.
    dropEmptyEntries(view.mediaLibrary.get());
    dropEmptyEntries(view.timelineFiles.get());
    dropEmptyClips(timeline);
}

// Task lists and older files: track by track, the last missing file and its answer are reused.
void resolveTrackByTrack(KVN_TimeLine &timeline, IMissingSourceAsker &asker)
{
    for (KVN_TimeLineGroup &group : timeline.groups) {
        for (KVN_TimeLineTrack &track : group.tracks) {
            // The memory starts afresh on each track and holds one path only: missing clips A, A,
            // B, A lead to three questions, because B displaces A.
            QString lastMissing, lastReplacement, lastIndex;
            for (KVN_TimeLineClip &clip : track.clips) {
                if (!lastMissing.isEmpty() && clip.src == lastMissing) {
                    clip.src = lastReplacement;
                    // The index found for the earlier clip is reused. If none was found, lastIndex
                    // is empty and the clip loses its unreadable index.
                    if (!clip.index.isEmpty() && isMissing(clip.index))
                        clip.index = lastIndex;
                    continue;
                }
                if (clip.src.isEmpty() || !isMissing(clip.src))
                    continue;
                lastMissing = clip.src;
                // Without this, an index found for the previous missing file could be given to
                // clips of this one.
                lastIndex.clear();
                const QString chosen = asker.AskReplacement(clip.src);
                lastReplacement = chosen;
                clip.src = chosen;
                // A declined clip is erased below, so no index is looked for.
                if (chosen.isEmpty())
                    continue;
                if (!clip.index.isEmpty() && isMissing(clip.index)) {
                    // The index is tried under its own name in the replacement's folder, and taken
                    // only if it can be opened there.
                    const QString beside = GetFolderPart(chosen) + GetFileNamePart(clip.index, false);
                    if (!isMissing(beside)) {
                        clip.index = beside;
                        lastIndex = beside;
                    }
                }
            }
            // This pass also reaches clips whose source was readable all along. An unreadable
            // index is cleared, but the clip stays.
            for (KVN_TimeLineClip &clip : track.clips)
                if (!clip.index.isEmpty() && isMissing(clip.index))
                    clip.index.clear();
            // Erasing waits until the loops over the clips are done, since removing elements
            // inside them would invalidate their iterators.
            std::erase_if(track.clips, [](const KVN_TimeLineClip &clip) { return clip.src.isEmpty(); });
        }
    }
    if (!timeline.view)
        timeline.ResetView();
    // Both lists are rebuilt with one entry per clip, repeats included, and any earlier timeline
    // list is discarded. As the library list now exists, a second repair of this timeline would
    // take the library route.
    timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    for (const KVN_TimeLineGroup &group : timeline.groups)
        for (const KVN_TimeLineTrack &track : group.tracks)
            for (const KVN_TimeLineClip &clip : track.clips) {
                timeline.view->mediaLibrary->entries.push_back({clip.src, clip.index});
                timeline.view->timelineFiles->entries.push_back({clip.src, clip.index});
            }
}

} // namespace

void ResolveMissingSources(KVN_TimeLine &timeline, IMissingSourceAsker &asker)
{
    if (timeline.view && timeline.view->mediaLibrary)
        resolveWithLibraryList(timeline, asker);
    else
        resolveTrackByTrack(timeline, asker);

    // Only the first group's output is looked at.
    if (timeline.groups.empty() || timeline.groups[0].output.isEmpty())
        return;
    KVN_TimeLineGroup &first = timeline.groups[0];
    QString folder = GetFolderPart(first.output);
    // "/out/" becomes "/out", while the root "/" keeps its only character.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // An output without a folder part leaves nothing to create.
    if (folder.isEmpty() || FolderExists(folder))
        return;
    // The output stays as the user named it, whatever the answer: emptied, it would send the run's
    // output beside the source, where nobody asked for it. A folder that cannot be made fails the
    // run instead, which says so.
    if (!asker.AskCreateFolder(folder))
        return;
    // Success is judged by looking for the folder again, not by the call's result.
    CreateFolderPath(folder);
    if (!FolderExists(folder))
        asker.ShowFolderNotCreated(folder);
}

QStringList FindMissingSources(const std::vector<KVN_TimeLine> &timelines)
{
    // Each path is looked at once: a list of thousands of clips of a few files asks the disk a few
    // times, not once a clip.
    QStringList missing;
    QSet<QString> seen;
    const auto note = [&missing, &seen](const QString &path) {
        if (path.isEmpty() || seen.contains(path))
            return;
        // Readable paths are remembered as well, so they too cost one disk access. The set answers
        // membership, while the list keeps the order of first appearance.
        seen.insert(path);
        if (isMissing(path))
            missing.append(path);
    };
    for (const KVN_TimeLine &timeline : timelines) {
        if (timeline.view && timeline.view->mediaLibrary)
            for (const KVN_TimeLineFileEntry &entry : timeline.view->mediaLibrary->entries)
                note(entry.src);
        for (const KVN_TimeLineGroup &group : timeline.groups)
            for (const KVN_TimeLineTrack &track : group.tracks)
                for (const KVN_TimeLineClip &clip : track.clips)
                    note(clip.src);
    }
    return missing;
}

// The path must match a key exactly. An unknown path gives an empty string, which the repair
// treats as declined.
QString DecidedMissingSources::AskReplacement(const QString &missingPath)
{
    const auto known = m_decisions.find(missingPath);
    return known == m_decisions.end() ? QString() : known->second;
}

} // namespace editing
