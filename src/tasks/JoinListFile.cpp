/*
 * Saves a join list as a timelines document and loads it from that format or the older one. Both
 * writers share one helper, which is given either a path or a buffer. Loading brings either format
 * into the same timeline record, then takes the output and sources from its first group.
 */
#include "tasks/JoinListFile.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/HResult.h"

namespace tasks {

namespace {

// The document of one timeline, to `path` or, without one, to `buffer`.
bool writeJoinList(const KVN_TimeLine &timeline, const QString &path, CXmlTextBuffer *buffer)
{
    // The document holds a list of timelines, so the single one is wrapped in a root with a count
    // of 1.
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(path, root, buffer, true));
}

} // namespace

bool WriteJoinListBuffer(const KVN_TimeLine &timeline, CXmlTextBuffer &buffer)
{
    return writeJoinList(timeline, QString(), &buffer);
}

bool WriteJoinListFile(const KVN_TimeLine &timeline, const QString &path)
{
    return writeJoinList(timeline, path, nullptr);
}

bool ReadJoinListFile(const QString &path, JoinListContent &content)
{
    KVN_TimeLine timeline;
    CTimelinesXml reader;
    const HRESULT loaded = reader.LoadFile(path);
    // Anything but S_OK, other success codes included, sends the file to the older reader. Once
    // this reader has accepted it, a failed read is final and the older format is not tried.
    if (loaded == S_OK) {
        if (FAILED(reader.ReadTimeline(timeline)))
            return false;
    } else {
        CLegacyTimelineXml legacy;
        if (legacy.LoadFile(path) != S_OK)
            return false;
        LegacyTimelineGroup group;
        if (FAILED(legacy.ReadGroup(0, group)))
            return false;
        // The old group is converted so that the code below handles one shape only.
        KVN_TimeLineGroup converted;
        ConvertLegacyGroup(converted, group);
        timeline.AddGroup(converted);
    }
    if (timeline.groups.empty())
        return false;
    const KVN_TimeLineGroup &group = timeline.groups[0];
    // The reset comes after the last failure return, so a failed load leaves the caller's content
    // as it was.
    content = {};
    content.output = group.output;
    if (!group.tracks.empty()) {
        for (const KVN_TimeLineClip &clip : group.tracks[0].clips) {
            // Empty sources are skipped, so an index in the result can be lower than the clip's
            // index.
            if (!clip.src.isEmpty())
                content.sources << clip.src;
        }
    }
    return true;
}

QString JoinBackupName(const QString &listPath)
{
    // The folder is dropped and the extension kept. The process id keeps two running copies with
    // the same list from sharing one backup name.
    const QString name = listPath.isEmpty()
                             ? GetLocalizedString("spl_pfr_last_project", "Last_Project") + QStringLiteral(".jxtl")
                             : GetFileNamePart(listPath, false);
    return AppendProcessIdToFileName(name);
}

} // namespace tasks
