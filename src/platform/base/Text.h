#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

// UTF-16 little-endian bytes of a text, optionally preceded by the mark FF FE.
QByteArray toUtf16Le(const QString &text, bool withMark);
// Reads UTF-16LE bytes; a leading FF FE is dropped; an odd last byte is ignored.
QString fromUtf16Le(const QByteArray &bytes);
// True when the bytes begin with the UTF-16LE mark FF FE.
bool hasUtf16LeMark(const QByteArray &bytes);

// 8-bit "ANSI" text is Windows-1252: 0x80-0x9F hold the typographic characters (euro, quotes,
// dashes...); the five unassigned bytes map to the C1 controls of the same value.
QString fromWindows1252(const QByteArray &bytes);
// Characters outside Windows-1252 become '?'.
QByteArray toWindows1252(const QString &text);

} // namespace platform
