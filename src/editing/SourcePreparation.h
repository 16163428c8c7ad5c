#pragma once

#include "platform/base/Guid.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct AM_MEDIA_TYPE;
struct KVN_TimeLines;
class CMediaTypeChecker;

// The rules of opening a file for editing that need no window: how a path is dispatched, the
// remembered folders, the remux target and job, the AVI demultiplexer entry of the component
// profile, the frame-accuracy capability of a video format, the first time display, and whether two
// probes share a format. Plain functions; any thread.
namespace editing {

// What a path opened through the view's front door is, by its extension (the text after the last
// ".", upper-cased; a path without "." is taken whole).
enum class OpenKind { Project, PreviewProject, TaskList, JoinList, Media };
OpenKind ClassifyOpenPath(const QString &path);

// A path naming an MPEG-2 index file (".mlmix", exactly): never opened as a source.
bool IsMpeg2IndexPath(const QString &path);

// The folder of a path: the text before its last "/" when that lies past the first character, else
// empty.
QString FolderOfPath(const QString &path);
// A bare file name completed with the folder ("folder/name"); a path that names a folder, an empty
// path or an empty folder leaves it as it is.
QString CompleteFileName(const QString &path, const QString &folder);

// "folder/name.Remuxed.ext" for a source "…/name.ext" (one "/" between; an extension-less source
// gets none).
QString RemuxTargetPath(const QString &sourcePath, const QString &folder);
// The job that copies the whole source into the target: one timeline, one group writing the target,
// one track with the first video and audio, one clip from "begin" to "end".
void BuildRemuxJob(const QString &sourcePath, const QString &targetPath, KVN_TimeLines &job);
// The job as timelines text; empty when it cannot be written.
QString RemuxJobText(const QString &sourcePath, const QString &targetPath);

// Writes the AVI demultiplexer choice (0 the system's, 1 the program's own) into the profile text:
// the entry "dmx<type:AVI>" gets the vendor tag, or is appended. Other choices change nothing.
// True when the text changed.
bool ApplyAviDemuxerChoice(QString &profile, std::int32_t choice);

// Frame-accurate cutting of a video format: the DIV3 FourCC is taken as MP43 (subtype and, in a
// VIDEOINFOHEADER, the compression), then the ASF codecs WMV1-3, MSS1-2, WVC1 and the AVI MPEG-4
// family and H.263 qualify. fileType is the container's (a project's: its files').
void NormalizeDiv3(AM_MEDIA_TYPE &mediaType);
bool IsFrameAccuracyCapable(std::int32_t fileType, const GUID &videoSubtype);

// The time display a loaded source starts in: the remembered mode, but time only (0) for sources
// of one second or less, screen-capture video, no frame index or no video at all.
std::int32_t InitialTimeMode(bool hasVideo, std::int32_t savedMode, std::int64_t sourceLength, const GUID &videoSubtype,
                             bool hasFrameIndex);

// A video whose whole duration shows as one frame ("00:00:00;01"): less than a second long and
// exactly one frame time (frames counted down) in it.
bool IsSingleFrameDuration(std::int64_t duration, std::int64_t frameTime);

// Two probes describe the same format: the container, every video stream's subtype, picture size
// and compression code, every audio stream's subtype, format type and (for WAVEFORMATEX) its tag,
// channels, rate, byte rate and sample size. The frame rate does not count.
bool ProbesHaveSameFormat(const CMediaTypeChecker &a, const CMediaTypeChecker &b);

// Assigning items to tabs: every item that matches a tab's first item joins that tab (in tab id
// order; an item may join several), every other item joins the first new group whose first item it
// matches or starts a new group.
struct TabAssignment
{
    std::map<int, std::vector<std::int32_t>> toTabs;
    std::vector<std::vector<std::int32_t>> newGroups;
};
TabAssignment GroupItemsByTab(const std::vector<std::int32_t> &items,
                              const std::map<int, std::vector<std::int32_t>> &tabItems,
                              const std::function<bool(std::int32_t, std::int32_t)> &sameFormat);

} // namespace editing
