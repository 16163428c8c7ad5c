#pragma once

#include <QString>

#include <cstdint>

// One file of the split list: what the probe found and what was measured when it was first shown.
// A plain value, owned by the list; GUI thread.
struct SplitFileItem
{
    QString path;              // full path; also the row's text
    QString indexPath;         // the index of an MPEG audio file, else empty
    std::int64_t fileSize = 0; // bytes; 0 until first shown
    std::int64_t duration = 0; // 100-ns units; 0 until first shown
    int fileType = 0;          // media file type code of the probe
};
