#pragma once

#include <QString>

class QIODevice;

// The version a module file of the build carries, read from the file without loading it: every
// module the build makes carries one in a section of its own. Failure is an empty text. Any thread.

// Four decimal numbers joined by "."; empty for an empty path, a file that cannot be read or one
// without a version.
QString GetModuleFileVersion(const QString &modulePath);
// The version an ELF module file open for reading carries (see GetModuleFileVersion); empty when it
// carries none or is not such a file. Reads only the headers and the version section.
QString ReadModuleVersion(QIODevice &file);
