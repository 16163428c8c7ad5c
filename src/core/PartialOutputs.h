#pragma once

#include <QString>

#include <cstdint>

// The hidden files outputs are written to before they get their final name. The name tells which
// process writes one: ".clipwright-<process id>-<8 hex digits>.part". The writer holds an exclusive
// lock (flock) on it from just after it is made until it is renamed or deleted.

// The partial file name in folder for the process and the random number.
QString partialOutputPath(const QString &folder, std::uint32_t processId, std::uint32_t random);

// The id of the process that writes the partial file of that name (with or without a folder); 0
// when the name is not a partial file's, or one of an older form that names no process.
std::uint32_t partialOutputWriter(const QString &fileName);

// Deletes the partial files in folder (not below it) that a crashed run left: files of this user
// whose writer no longer runs and on which nobody holds a lock. A file whose process still exists,
// even as another program's, is kept, and so is every file of another form. The number deleted.
int removeAbandonedPartialOutputs(const QString &folder);
