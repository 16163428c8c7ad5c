#pragma once

#include <QString>

// A stream's descriptor as the player lists it: codec name, description, language and codec code.
// A new record names an unknown codec with no language and no code.
struct tagVIDEOAUDIOINFO
{
    QString codecName = QStringLiteral("Unknown");
    QString description = QStringLiteral("Unknown");
    QString language;
    QString codecCode;
};
