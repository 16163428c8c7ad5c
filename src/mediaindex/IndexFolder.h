#pragma once

#include <QString>

// Where the program keeps the index files it writes for media. Any thread.
namespace mediaindex {

// The index folder: the user's application data, then "Quillmarsh/Clipwright/Index", each level
// created when missing. Empty when the application-data folder is unknown. No trailing "/".
QString GetIndexFolder();

} // namespace mediaindex
