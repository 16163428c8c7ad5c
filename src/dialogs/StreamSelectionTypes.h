#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// One stream of the stream selection: kind 0 video, 1 audio, 2 subtitles; program -1 when the
// source has no programs. The check flags are 0/1.
struct StreamMenuItem
{
    std::int32_t kind = 0;
    std::int32_t program = -1;
    std::int32_t edit = 0;
    std::int32_t editEnabled = 1;
    std::int32_t previewEnabled = 1;
    std::int32_t preview = 0;
    QString title;
    // Video entries only: the picture the thumbnail worker made; null until then.
    QImage thumbnail;
    QString details;
    // Empty for a stream inside the source.
    QString sideFilePath;
    // A locked entry ignores clicks and never receives a default check.
    bool locked = false;
};

// What the view hands to the stream selection with its entries (video, then audio, then
// subtitles, each in the probe's order).
struct StreamSelectionItem
{
    std::vector<StreamMenuItem> entries;
    QString path;
    QString indexPath;
    std::int32_t fileType = 0;
    std::int64_t duration = 0; // 100-ns units
    // Earlier choices restored by the builder: no defaults for the edit or the preview checks.
    bool editPreset = false;
    bool previewPreset = false;
    // Both video entries play together (two cameras).
    bool twoCameraVideo = false;
    bool severalVideosEditable = false;
    // Set by the dialog from the file type.
    bool severalAudiosEditable = false;
    bool severalSubtitlesEditable = false;
};

// The preview stream of each kind (video, audio, subtitles), -1 for none.
using PreviewStreamIndexes = std::array<std::int32_t, 3>;

// An output format as the stream selection applies it: the stream mode (0 all streams, 1 audio
// only, 2 video only, 3 subtitles only) and, per kind, the within-kind indexes it can carry.
struct StreamOutputFormat
{
    std::int32_t mode = 0;
    std::map<int, std::vector<std::int32_t>> usable;
};
