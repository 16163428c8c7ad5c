#pragma once

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Reading the text of a timelines document before it is parsed. The writer puts values between
// double quotes verbatim ("&", "<" and any other character included), so the text is prepared
// first: comments are blanked and every quoted value is replaced by an escaped form made of
// letters and digits, which the readers undo value by value (DecodeAttributeValue). Stateless;
// any thread.

// True when the file begins with the root element: "<timelines" in UTF-16LE after the mark FF FE,
// or "<timel" in 8-bit text. Nothing (no declaration, no blank) may come before it.
bool IsTimelinesFile(const QString &path);

// The whole file, prepared: UTF-16LE after a mark, else 8-bit text. Empty when it cannot be read.
QString ReadTimelinesText(const QString &path);

// The two preparations. Comments ("<!--" to "-->", quotes inside them included) become blanks of
// the same length, and so does a stray "-->"; a quoted value is escaped whole, whatever it holds
// ("<!--" and "-->" included). A value opened and never closed is dropped. In 8-bit text the bytes
// outside values are taken as the units of the same number and the values as Windows-1252.
QString PrepareWideText(QStringView text);
QString PrepareNarrowText(const QByteArray &bytes);

// A relative path (neither starting with "/" nor holding ":") joined to the folder of the
// document's path and cleaned; any other text, or any text without a document path, as it is.
QString ResolveDocumentPath(const QString &documentPath, const QString &text);

// "#X" and four upper-case hexadecimal digits per UTF-16 unit ("AB" -> "#X00410042").
QString EscapeValue(QStringView value);

// Undoes EscapeValue for a value that begins with "#X" (digits of either case; a unit of 0 adds
// nothing); any other value is taken as it is. Digits that do not form whole groups of four:
// E_INVALIDARG and an empty text.
[[nodiscard]] HRESULT DecodeAttributeValue(const QString &value, QString &text);
