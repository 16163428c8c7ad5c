#pragma once

#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

// The join-list file: reading and writing ".jxtl" files and the backup's name. Free functions
// without state; any thread.
namespace tasks {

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
