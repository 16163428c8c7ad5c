#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CMediaTypeChecker;

namespace editing {

// One filter of the save dialog: the output format it writes, the streams it carries by kind
// (0 video, 1 audio, 2 subtitles; for a side file's entry kind 2 holds side-file indices) and the
// stream mode (0 all, 1 audio only, 2 video only, 3 subtitles only).
struct OutputFormatEntry
{
    std::int32_t format = 0;
    std::map<int, std::vector<std::int32_t>> streams;
    std::int32_t streamMode = 0;

    bool operator==(const OutputFormatEntry &) const = default;
};

// The output formats of one save dialog by 1-based filter index, and the index the user chose.
struct OutputFilterTable
{
    int selectedIndex = 0;
    std::map<int, OutputFormatEntry> entries;

    // The first index, in index order, whose format is `format`; -1 when none.
    int FindFilterByFormat(std::int32_t format) const;
    // Format and stream mode of the selected entry; 0 when there is none.
    std::int32_t GetSelectedFormatFlag() const;
    std::int32_t GetSelectedStreamMode() const;
};

// The media file type code of a side file (subtitle or GPS text beside the source).
using SideFileTypeProbe = std::function<std::int32_t(const QString &path)>;

// Fills the save dialog's filter string ("desc|pattern|...||", localised) and the table for the
// source the probe describes. `sourceExtension` is without the dot, as the file name spells it.
QString BuildSaveFilterString(const CMediaTypeChecker &probe, const QString &sourceExtension, OutputFilterTable &table,
                              bool noGif, const SideFileTypeProbe &sideFileType);

// The 1-based index of the first pair whose pattern is "*." + extension (case-sensitive); -1 when none.
int FindFilterIndexByExtension(const QString &filter, const QString &extension);

// The filter index to preselect for a source type and a proposed name's extension; -1 for none.
int PreselectFilter(const OutputFilterTable &table, const QString &filter, std::int32_t sourceType,
                    const QString &proposalExtension);

} // namespace editing
