#pragma once

#include <QString>

#include <cstdint>

namespace tasks {

// How a listed file is cut: the values the element preferences/split_into_fragments keeps.
// A plain value; any thread.
struct SplitSettings
{
    enum Type : int { ByDuration = 0, BySize = 1, IntoParts = 2 };

    int type = ByDuration;
    std::int64_t duration = 900'000'000; // 100-ns units (90 s)
    std::int64_t size = 734'003'200;     // bytes (700 MB)
    int sizeUnit = 1;                    // the size editor's unit: 0 GB, 1 MB, 2 KB, 3 bytes
    int parts = 2;                       // never fewer than 2
    int splitWholeFile = 0;
    int fileListVisible = 1;
    QString lastFolder; // last folder chosen by Add Folder

    // A type outside 0-2 is taken as by duration; fewer than 2 parts as 2.
    void Normalize();
};

// Reads the element from the preferences file at `path` into `settings`. A missing or unreadable
// file, or a missing element, leaves `settings` as it is; false then.
bool LoadSplitSettings(const QString &path, SplitSettings &settings);
// Writes the element (attributes in their fixed order) and the preferences' version attribute;
// a missing file is made, a damaged one is left alone (false).
bool SaveSplitSettings(const QString &path, const SplitSettings &settings, const QString &version);

} // namespace tasks
