#pragma once

#include <QString>

namespace clipwright::test {

// A string from UTF-8 text, short enough for tables of cases.
inline QString q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace clipwright::test
