#include "core/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineOptions, Table)
{
    using O = CommandLineOptions;
    const struct
    {
        std::vector<const char *> arguments;
        const char *file, *settingsFile, *settingsFolder;
        std::uint32_t flags;
    } rows[] = {
        {{}, "", "", "", 0},
        {{"a.mp4", "b.mp4"}, "b.mp4", "", "", 0},
        {{"-config", "/s/prefs.xml", "movie.avi"}, "movie.avi", "/s/prefs.xml", "", 0},
        // The value of config is never the file to open, even when it is the last argument.
        {{"movie.avi", "/config", "other.xml"}, "movie.avi", "other.xml", "", 0},
        // config as the last argument: nothing is stored.
        {{"movie.avi", "-config"}, "movie.avi", "", "", 0},
        // Switches are case-sensitive; an unknown one leaves the next argument to be examined.
        {{"-Config", "prefs.xml"}, "prefs.xml", "", "", 0},
        {{"-settingsdir", "/folder", "clip.mpg"}, "clip.mpg", "", "/folder", 0},
        {{"-openjoinwnd", "/loadjlist", "-nohistory"},
         "",
         "",
         "",
         O::kOpenJoinWindow | O::kLoadJoinList | O::kNoHistory},
        {{"-idxmpegsfolder", "-saveprojectas", "-LOADJLIST"}, "", "", "", O::kIndexMpegFolder | O::kSaveProjectAs},
        // After "/" only a known switch name is a switch: absolute paths are files to open.
        {{"/home/u/a.mp4", "/nohistory"}, "/home/u/a.mp4", "", "", O::kNoHistory},
        {{"-x.mp4", "/Config"}, "/Config", "", "", 0},
    };
    for (const auto &row : rows) {
        QStringList arguments{QStringLiteral("clipwright")};
        for (const char *a : row.arguments)
            arguments.append(QString::fromUtf8(a));
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CommandLineOptions options = ParseCommandLine(arguments);
        EXPECT_EQ(options.fileToOpen, QString::fromUtf8(row.file));
        EXPECT_EQ(options.settingsFile, QString::fromUtf8(row.settingsFile));
        EXPECT_EQ(options.settingsFolder, QString::fromUtf8(row.settingsFolder));
        EXPECT_EQ(options.actionFlags, row.flags);
    }
}

} // namespace
