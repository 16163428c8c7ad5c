#pragma once

#include <QString>

// The output choice of a split run, as the save dialog gave it. A plain value; GUI thread.
struct SplitOutputParams
{
    QString outputPath;   // full path chosen in the save dialog
    int outputFormat = 0; // output format code of the chosen filter; 0 keeps the source's format
    int streamMode = 0;   // stream mode of the chosen filter
    bool addToBatch = false;
    QString nameMask; // the Output Files mask, or the chosen title + "[n:4]"
    bool maskFromPreferences = false;
};
