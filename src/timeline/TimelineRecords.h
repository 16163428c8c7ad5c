#pragma once

#include "timeline/TimelineCodes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The timeline records: the in-memory form of a timelines document (projects, task and join lists,
// editing-engine jobs). A tree is rooted in KVN_TimeLines and owned by whoever creates the root;
// every record owns the arrays and sub-records below it. Copies are deep and explicit (`Assign`);
// records move but never copy implicitly. Records are plain data and not thread-safe: one thread
// at a time.
//
// Conventions:
// - Paths and names are texts of at most timeline::kMaxPathLength units; empty means not set.
// - Stream numbers count from 1 within their kind, 0 means no stream of the kind and -2
//   (timeline::kStreamNotSet) not set; preview streams are 0-based with -1 for none.
// - Every `Set...Count` (n) drops the old elements and, for n > 0, makes n new ones with their
//   initial values; the `...Count()` accessors give the sizes as 32-bit counts.

// One task of an output group (what the editing engine does with the group's tracks).
struct KVN_TimeLineTask
{
    std::int32_t type = timeline::TaskType::Trimming;
    // The task's value in the unit of `timeFormat` (for an autosplit task: fragment duration,
    // fragment size in bytes or number of parts); -1 when not set.
    std::int64_t time = -1;
    std::int32_t timeFormat = timeline::TimeUnit::Units100ns;

    // Type, value and unit agree.
    bool IsEqual(const KVN_TimeLineTask &other) const;
};

// One fragment of a source file.
struct KVN_TimeLineClip
{
    std::int64_t start = 0; // in the unit of `timeFormat`
    std::int64_t stop = 0;
    std::int32_t timeFormat = timeline::TimeUnit::Units100ns;
    std::uint32_t flags = 0;                      // timeline::TrackFlag bits
    std::int32_t video = timeline::kStreamNotSet; // -2 takes the track's
    std::int32_t audio = timeline::kStreamNotSet;
    std::int32_t text = timeline::kStreamNotSet;
    std::int32_t accuracy = timeline::Accuracy::NotSet;              // the track's, once read
    std::int32_t compatibility = timeline::Compatibility::Undefined; // Undefined takes the track's
    QString src;                                                     // source media path
    QString index;                                                   // index file path of the source

    // Copies every field.
    void CopyFrom(const KVN_TimeLineClip &other);
    // Every field agrees; paths compare character by character, case included.
    bool IsEqual(const KVN_TimeLineClip &other) const;
};

// The clips of one source and the streams chosen from it.
struct KVN_TimeLineTrack
{
    std::int32_t video = timeline::kStreamNotSet;
    std::int32_t audio = timeline::kStreamNotSet;
    std::int32_t text = timeline::kStreamNotSet;
    std::int32_t accuracy = timeline::Accuracy::NotSet;
    std::uint32_t flags = 0; // timeline::TrackFlag bits
    std::vector<KVN_TimeLineClip> clips;
    std::int32_t compatibility = timeline::Compatibility::Original;
    // Further chosen stream numbers of each kind.
    std::vector<std::int32_t> extraVideo;
    std::vector<std::int32_t> extraAudio;
    std::vector<std::int32_t> extraText;

    KVN_TimeLineTrack() = default;
    KVN_TimeLineTrack(KVN_TimeLineTrack &&) noexcept = default;
    KVN_TimeLineTrack &operator=(KVN_TimeLineTrack &&) noexcept = default;
    KVN_TimeLineTrack(const KVN_TimeLineTrack &) = delete;
    KVN_TimeLineTrack &operator=(const KVN_TimeLineTrack &) = delete;

    std::int32_t clipCount() const { return static_cast<std::int32_t>(clips.size()); }
    std::int32_t extraVideoCount() const { return static_cast<std::int32_t>(extraVideo.size()); }
    std::int32_t extraAudioCount() const { return static_cast<std::int32_t>(extraAudio.size()); }
    std::int32_t extraTextCount() const { return static_cast<std::int32_t>(extraText.size()); }

    void SetClipCount(std::int32_t n);
    // Deep copy of every field.
    void Assign(const KVN_TimeLineTrack &other);
    // The video and audio streams, accuracy, flags, compatibility and the clips in order agree; the
    // text stream and the further stream lists are not compared.
    bool IsEqual(const KVN_TimeLineTrack &other) const;
    // Completes the track as a read one is: a kind chosen as none (kNoStream) marks it audio- or
    // video-only, and each clip takes the streams and compatibility it leaves open, the track's
    // flags and its accuracy. A second call changes nothing.
    void CompleteAsRead();
};

// One output: where it goes, in which container, and the tasks and tracks that make it.
struct KVN_TimeLineGroup
{
    QString output;  // output file path
    QString outmask; // output name mask
    QString outdir;  // output folder
    std::int32_t out_type = timeline::OutType::None;
    std::vector<KVN_TimeLineTask> tasks;
    std::vector<KVN_TimeLineTrack> tracks;
    std::int32_t compatibility = timeline::Compatibility::Original;

    KVN_TimeLineGroup() = default;
    KVN_TimeLineGroup(KVN_TimeLineGroup &&) noexcept = default;
    KVN_TimeLineGroup &operator=(KVN_TimeLineGroup &&) noexcept = default;
    KVN_TimeLineGroup(const KVN_TimeLineGroup &) = delete;
    KVN_TimeLineGroup &operator=(const KVN_TimeLineGroup &) = delete;

    std::int32_t taskCount() const { return static_cast<std::int32_t>(tasks.size()); }
    std::int32_t trackCount() const { return static_cast<std::int32_t>(tracks.size()); }

    void SetTaskCount(std::int32_t n);
    void SetTrackCount(std::int32_t n);
    void FreeTracks();
    // Deep copy of every field.
    void Assign(const KVN_TimeLineGroup &other);
};

// A marker on the timeline control.
struct KVN_TimeLineMarker
{
    std::int64_t time = 0;   // 100-ns units
    std::uint32_t flags = 0; // timeline::MarkerFlag bits
    // timeline::Position code; set only by the reader for a marker written in the position unit.
    std::int32_t position = 0;
};

// The streams chosen for preview: 0-based indexes within their kind, -1 for none.
struct KVN_TimeLinePreviewStreams
{
    std::int32_t video = timeline::kNoPreviewStream;
    std::int32_t audio = timeline::kNoPreviewStream;
    std::int32_t text = timeline::kNoPreviewStream;
};

// Zoom and display state of the timeline control.
struct KVN_TimeLinePresentation
{
    double scale = 0.0;
    std::int64_t scroll = 0;
    std::int32_t thumbnails = 1;     // frame thumbnails shown
    std::int32_t audio_waveform = 1; // audio waveform shown
    std::int32_t mode = timeline::PresentationMode::None;
};

struct KVN_TimeLineFileEntry
{
    QString src;
    QString index;
};

// A named list of files (the media library pane's, or those placed on the timeline).
struct KVN_TimeLineFileList
{
    std::vector<KVN_TimeLineFileEntry> entries;
    QString name;

    KVN_TimeLineFileList() = default;
    KVN_TimeLineFileList(KVN_TimeLineFileList &&) noexcept = default;
    KVN_TimeLineFileList &operator=(KVN_TimeLineFileList &&) noexcept = default;
    KVN_TimeLineFileList(const KVN_TimeLineFileList &) = delete;
    KVN_TimeLineFileList &operator=(const KVN_TimeLineFileList &) = delete;

    std::int32_t entryCount() const { return static_cast<std::int32_t>(entries.size()); }

    void SetCount(std::int32_t n);
    void Assign(const KVN_TimeLineFileList &other);
};

// What the user sees on the timeline control: markers, cursor, preview streams, file lists, zoom.
struct KVN_TimeLineView
{
    std::vector<KVN_TimeLineMarker> markers;
    std::unique_ptr<KVN_TimeLinePreviewStreams> previewStreams; // none until chosen
    std::unique_ptr<KVN_TimeLineFileList> mediaLibrary;         // files of the media library pane
    std::unique_ptr<KVN_TimeLineFileList> timelineFiles;        // files placed on the timeline
    std::int64_t sliderTime = 0;                                // position of the timeline cursor, 100-ns units
    KVN_TimeLinePresentation presentation;

    KVN_TimeLineView() = default;
    KVN_TimeLineView(KVN_TimeLineView &&) noexcept = default;
    KVN_TimeLineView &operator=(KVN_TimeLineView &&) noexcept = default;
    KVN_TimeLineView(const KVN_TimeLineView &) = delete;
    KVN_TimeLineView &operator=(const KVN_TimeLineView &) = delete;

    std::int32_t markerCount() const { return static_cast<std::int32_t>(markers.size()); }

    // Drops the markers, the preview record and both lists; cursor and presentation to initial values.
    void Clear();
    void SetMarkerCount(std::int32_t n);
    void CopyMarkers(const KVN_TimeLineView &other);
    // Deep copy: afterwards this view has a preview record or list exactly when the other has.
    void Assign(const KVN_TimeLineView &other);
};

// One edited source, or one task of a list.
struct KVN_TimeLine
{
    std::vector<KVN_TimeLineGroup> groups;  // output groups in document order
    std::unique_ptr<KVN_TimeLineView> view; // none is valid: no view is written

    KVN_TimeLine() = default;
    KVN_TimeLine(KVN_TimeLine &&) noexcept = default;
    KVN_TimeLine &operator=(KVN_TimeLine &&) noexcept = default;
    KVN_TimeLine(const KVN_TimeLine &) = delete;
    KVN_TimeLine &operator=(const KVN_TimeLine &) = delete;

    std::int32_t groupCount() const { return static_cast<std::int32_t>(groups.size()); }

    // Appends a deep copy of the group; the caller keeps the argument.
    void AddGroup(const KVN_TimeLineGroup &group);
    void SetGroupCount(std::int32_t n);
    // Replaces the view by a freshly constructed one.
    void ResetView();
    // Deep copy of the groups and of the view (none when the other has none).
    void Assign(const KVN_TimeLine &other);
    // The groups agree in order: output, outmask, outdir, out_type, compatibility, the tasks and
    // the tracks. The views are not compared: two timelines that cut the same are equal.
    bool IsEqual(const KVN_TimeLine &other) const;
};

// A timeline of one indexation task: `source` indexed into `index`.
KVN_TimeLine MakeIndexationTask(const QString &source, const QString &index);

// The root of a document.
struct KVN_TimeLines
{
    std::int32_t version = 2;            // the root element's version attribute
    std::vector<KVN_TimeLine> timelines; // in document order

    KVN_TimeLines() = default;
    KVN_TimeLines(KVN_TimeLines &&) noexcept = default;
    KVN_TimeLines &operator=(KVN_TimeLines &&) noexcept = default;
    KVN_TimeLines(const KVN_TimeLines &) = delete;
    KVN_TimeLines &operator=(const KVN_TimeLines &) = delete;

    std::int32_t timelineCount() const { return static_cast<std::int32_t>(timelines.size()); }

    void SetCount(std::int32_t n);
    void Clear();
};
