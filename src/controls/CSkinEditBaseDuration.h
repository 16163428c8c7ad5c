#pragma once

#include "controls/CSkinEditBase.h"

#include <cstdint>

namespace controls {

// A duration as "hh:mm:ss": a part of a second rounds the seconds up (carrying into the minutes);
// hours are not wrapped and take as many digits as they need.
QString FormatDuration(std::int64_t time);
// The reverse: the hour field is every digit before the first ":" (at least two), minutes and
// seconds follow at fixed places; -1 for any other length or a value beyond 64 bits.
std::int64_t ParseDuration(const QString &text);
// The longest leading part of a text that forms a decimal number; 0 when none.
double LeadingNumber(const QString &text);

// The overtype duration edit of the split-by-duration field: digits over an "hh:mm:ss" mask,
// Backspace and Delete zero digits, Up, Down and the wheel step the unit under the caret, Ctrl+A
// selects the whole text. GUI thread only.
class CSkinEditBaseDuration : public CSkinEditBase
{
public:
    explicit CSkinEditBaseDuration(QWidget *parent = nullptr);
    void SetValue(std::int64_t value, bool force);
    std::int64_t GetValue() const { return m_value; }
    QString GetMask() const { return m_mask; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void takeText(const QString &text);
    void step(int direction);

    QString m_mask = QStringLiteral("hh:mm:ss");
    std::int64_t m_value = 0;
};

// An edit that takes only digits, one "." and Backspace (the split-by-size number); Ctrl+A selects
// the whole text.
class CSkinEditBaseDecimalNumber : public CSkinEditBase
{
public:
    explicit CSkinEditBaseDecimalNumber(QWidget *parent = nullptr);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

} // namespace controls
