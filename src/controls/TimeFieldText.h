#pragma once

#include <QString>

#include <cstdint>

namespace controls {

class IFrameInSecCB;

// The texts of the time fields: "hh:mm:ss,ddd" (milliseconds), "hh:mm:ss;dd" (frame within the
// second) and, for pasted text only, "hh:mm:ss.cc" (hundredths). Values are 100-ns units, -1 for
// none. The hour field holds every digit before the first ":" (at least two); the other fields sit
// at fixed offsets after it, so 100 hours and more read back. Stateless; GUI thread (the converter).
enum TimeFieldMode { kTimeMilliseconds = 0, kTimeFrames = 1, kTimeHundredths = 2, kTimeNone = 3 };

// Digits of the hour field of a text: its leading digits when at least two are followed by ":",
// else 2.
int TimeFieldHourDigits(const QString &text);
// The overtype mask of a mode for an hour field of that many digits.
QString TimeFieldMask(int mode, int hourDigits = 2);
// A field read as a decimal integer: blanks skipped, an optional sign, the digits up to the first
// non-digit; 0 without digits. False when the number does not fit in 64 bits.
bool ReadDecimalField(const QString &text, int from, int to, std::int64_t *value);

QString FormatFieldTime(std::int64_t time, int mode, IFrameInSecCB *converter, bool frameNumbers);
// -1 for a text that is too short, a mode it cannot be read in, or a value beyond 64 bits.
std::int64_t ParseFieldTime(const QString &text, int mode, IFrameInSecCB *converter);
// The mode a pasted text is read in ("," milliseconds, ";" frames, else hundredths), or
// kTimeNone when it does not parse in it.
int PastedTimeMode(const QString &text, IFrameInSecCB *converter);
// One step of the field letter in a mode, not below 0 (a frame step is not clamped); the value
// unchanged when a frame step cannot be resolved.
std::int64_t StepFieldTime(std::int64_t time, QChar letter, int direction, int mode, IFrameInSecCB *converter);

} // namespace controls
