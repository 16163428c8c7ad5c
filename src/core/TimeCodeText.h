#pragma once

#include <QString>

#include <cstdint>

// Time-code and size texts shared by the documents, the managers and the controls. Times are signed
// counts of 100-ns units. Stateless; any thread.

// "hh:mm:ss.ff" and its relatives: fields split at any run of ":", ".", " " or "-"; a fraction of
// exactly two characters is hundredths, any other is milliseconds. 0 for a text under 8
// characters, fewer than three fields, or a value that does not fit in 64 bits.
std::int64_t ParseTimeCode(QString text);

// "hh:mm:ss:cc" (hours not wrapped, hundredths truncated). A negative time is written as "-" and
// the text of its magnitude.
QString FormatTimeCode(std::int64_t time);

// Digits from the start (blanks skipped) and a unit letter k, m or g (any case) after them; 0 without
// digits; a value beyond the 64-bit range is held at the largest one.
std::int64_t ParseSizeText(QString text);
