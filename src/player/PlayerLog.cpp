#include "PlayerLog.h"

#include "core/Globals.h"

#include <QString>

namespace player {

// Each line is written in one call, so that lines of the worker and of the positioning thread
// never interleave.
void logLine(QStringView text)
{
    g_Logger.Write(text.toString() + QStringLiteral("\r\n"));
}

void logText(QStringView text)
{
    g_Logger.Write(text);
}

QString hexResult(HRESULT hr)
{
    return QString::number(static_cast<std::uint32_t>(hr), 16);
}

void logLine(QStringView text, std::int64_t position)
{
    g_Logger.Write(text.toString() + QString::number(position) + QStringLiteral("\r\n"));
}

void logResult(QStringView text, HRESULT hr)
{
    g_Logger.Write(text.toString() + QString::number(static_cast<std::uint32_t>(hr), 16) + QStringLiteral("\r\n"));
}

} // namespace player
