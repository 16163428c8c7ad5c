#pragma once

#include <QString>

// A stream's descriptor as the player lists it: codec name, description, language and codec code.
struct tagVIDEOAUDIOINFO
{
    QString codecName;
    QString description;
    QString language;
    QString codecCode;
};
