#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The program's command line: the file to open, the settings file to import, the settings folder
// (kept, not used) and the start-up action flags. A plain value.
struct CommandLineOptions
{
    // Files opened while it is set stay out of the recent-files list.
    static constexpr std::uint32_t kNoHistory = 0x80;
    static constexpr std::uint32_t kOpenJoinWindow = 0x01;  // command 33073
    static constexpr std::uint32_t kIndexMpegFolder = 0x02; // command 33129
    static constexpr std::uint32_t kSaveProjectAs = 0x04;   // command 33041
    static constexpr std::uint32_t kLoadJoinList = 0x08;    // command 33081

    QString fileToOpen;
    QString settingsFile;
    QString settingsFolder;
    std::uint32_t actionFlags = 0;
};

// Reads the arguments after the program's name: switches after "-" or "/" match exactly and
// case-sensitively ("config" and "settingsdir" take the next argument); the last plain argument
// is the file to open; other switches after "-" are ignored. Since absolute paths begin with "/",
// an argument after "/" that names no switch is a plain argument.
CommandLineOptions ParseCommandLine(const QStringList &arguments);
