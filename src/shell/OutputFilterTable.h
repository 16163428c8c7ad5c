#pragma once

#include <QString>

#include <cstdint>
#include <map>

// One filter of the save dialog: the output format and stream mode it stands for.
struct OutputFilterEntry
{
    std::int32_t format = 0;
    std::int32_t streamMode = 0; // 0 all streams, 1 audio only, 2 video only, 3 subtitles only
};

// The save dialog's output types by 1-based filter index, built with its filter string, and the
// index the user chose.
struct OutputFilterTable
{
    std::map<int, OutputFilterEntry> entries;
    int chosenIndex = 0;

    // The first index whose format is format; -1 when none.
    int FindFilterByFormat(std::int32_t format) const
    {
        for (const auto &[index, entry] : entries)
            if (entry.format == format)
                return index;
        return -1;
    }
    // The chosen entry's values; 0 when there is none.
    std::int32_t GetSelectedFormatFlag() const
    {
        const auto it = entries.find(chosenIndex);
        return it == entries.end() ? 0 : it->second.format;
    }
    std::int32_t GetSelectedStreamMode() const
    {
        const auto it = entries.find(chosenIndex);
        return it == entries.end() ? 0 : it->second.streamMode;
    }
};

// The Output Files preference page's values the view uses.
struct OutputFilesPreferences
{
    int folderMode = 0; // 0 the input's folder, 1 the save dialog's last folder, 2 folder
    QString folder;
    int useMask = 0;
};
