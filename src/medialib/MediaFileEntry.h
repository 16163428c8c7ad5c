#pragma once

#include <QString>

#include <vector>

// One file handed to the media library's adding: its path, an index file to use for it (empty
// when none is known) and the index policy: 0 always indexed, 2 indexed while the option IndexMPA
// is on, any other value never. Files named by a project are silent: one the library leaves out
// is only logged.
struct MediaFileEntry
{
    QString path;
    QString indexPath;
    int indexPolicy = 2;
    bool silent = false;
};

using MediaFileEntries = std::vector<MediaFileEntry>;
