#pragma once

#include "tasks/JoinList.h"

#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

// The join job and the join-list file: the timeline the rows make, the joined file's default name
// and filter, reading and writing ".jxtl" files and the backup's name. Free functions without
// state; any thread.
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

// A ".jxtl" document of the timeline (UTF-16 with its mark); false when it cannot be written.
bool WriteJoinListBuffer(const KVN_TimeLine &timeline, CXmlTextBuffer &buffer);
bool WriteJoinListFile(const KVN_TimeLine &timeline, const QString &path);

// What loading a list takes from a file: group 0's output and its first track's sources, in file
// order. False for a file that is neither a timelines document nor the older format.
struct JoinListContent
{
    QString output;
    QStringList sources;
};
bool ReadJoinListFile(const QString &path, JoinListContent &content);

// The backup's file name: the list's name, or "Last_Project.jxtl" when there is none, made per
// process.
QString JoinBackupName(const QString &listPath);

} // namespace tasks
