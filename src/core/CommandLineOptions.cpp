/*
 * Turns the argument list into a CommandLineOptions value in one pass from left to right: a switch
 * with a value stores the argument after it, a flag switch adds its bit to actionFlags, and a
 * plain argument becomes the file to open. The texts are stored as given; no file is looked up
 * here.
 */
#include "core/CommandLineOptions.h"

CommandLineOptions ParseCommandLine(const QStringList &arguments)
{
    static const struct
    {
        const char16_t *name;
        std::uint32_t flag;
    } kFlags[] = {
        {u"nohistory", CommandLineOptions::kNoHistory},
        {u"openjoinwnd", CommandLineOptions::kOpenJoinWindow},
        {u"idxmpegsfolder", CommandLineOptions::kIndexMpegFolder},
        {u"saveprojectas", CommandLineOptions::kSaveProjectAs},
        {u"loadjlist", CommandLineOptions::kLoadJoinList},
    };
    const auto isKnown = [](const QString &name) {
        if (name == u"config" || name == u"settingsdir")
            return true;
        for (const auto &flag : kFlags) {
            if (name == QStringView(flag.name))
                return true;
        }
        return false;
    };
    CommandLineOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const QString name = argument.mid(1);
        // "/" also begins every absolute path: after it, only a known switch name is a switch.
        const bool isSwitch = argument.startsWith(u'-') || (argument.startsWith(u'/') && isKnown(name));
        if (!isSwitch) {
            options.fileToOpen = argument;
            continue;
        }
        // The increment consumes the value, so it is not read again as a file: "-config a.ini
        // b.mpg" gives settingsFile "a.ini" and fileToOpen "b.mpg". As the last argument, the
        // switch changes nothing.
        if (name == u"config" || name == u"settingsdir") {
            if (i + 1 < arguments.size())
                (name == u"config" ? options.settingsFile : options.settingsFolder) = arguments[++i];
            continue;
        }
        for (const auto &flag : kFlags) {
            if (name == QStringView(flag.name))
                options.actionFlags |= flag.flag;
        }
    }
    return options;
}
