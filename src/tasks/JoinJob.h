#pragma once

#include "tasks/JoinListRules.h"

#include "timeline/TimelineRecords.h"

#include <QString>

#include <vector>

// The join job: the timeline the rows make and the joined file's default name and filter. Free
// functions without state; any thread.
namespace tasks {

// The view's options that reach the job.
struct JoinRunOptions
{
    bool paddingOnMpegTs = false;
    int hintRtp = -1; // 0 keep the hint tracks, 1 write them, else neither
    bool keepMpegTsInfo = false;
    bool keepMpegClosedCaptions = false;
};

// The track flag bits of the options (the closed-caption bit is an engine option only).
std::uint32_t JoinTrackFlags(const JoinRunOptions &options);

// One timeline: group 0 joins the rows' files into `output`, one group per side file of the first
// file joins the side files; an empty list gives no group.
void BuildJoinTimeline(const std::vector<const JoinFileFacts *> &rows, const QString &output,
                       const JoinStreamChoices &choices, const JoinRunOptions &options, KVN_TimeLine &timeline);

// The name offered for the joined file: "<title>_Joined.<ext>" of the first file ("Joined" from
// the language file), the extension lower-cased.
QString DefaultJoinTitle(const QString &firstSource);
// The save dialog's filter for the first file's type and the extension; the extension used when
// `extension` is empty comes back in it.
QString JoinOutputFilter(int fileType, bool hasVideo, QString &extension);

} // namespace tasks
