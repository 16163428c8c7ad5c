#pragma once

#include <QString>

// The Output Files preference page's values the view uses.
struct OutputFilesPreferences
{
    int folderMode = 0; // 0 the input's folder, 1 the save dialog's last folder, 2 folder
    QString folder;
    int useMask = 0;
};
