#pragma once

#include <QString>

#include <ostream>

// Readable texts in failure messages: found by argument-dependent lookup, so it sits beside QString
// in the global namespace.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
