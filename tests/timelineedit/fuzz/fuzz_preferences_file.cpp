// A preferences file over arbitrary contents, read by every reader of such files: the XML
// configuration helper's searches, the recent-files list (config.xml) and the import of a settings
// file's sections into config.xml.
#include "timelineedit/CRecentFileListAdv.h"

#include "core/CXmlConfigFile.h"
#include "core/SettingsFilePath.h"
#include "core/SettingsImport.h"

#include "common/fuzz/FuzzInput.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// The preferences folder under a private data folder.
const QString &configFile()
{
    static QTemporaryDir data;
    static const QString path = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        return GetSettingsFilePath(QStringLiteral("config.xml"));
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = clipwright::fuzz::inputFile(data, size, QStringLiteral("settings.xml"));
    CXmlConfigFile file;
    if (file.Load(input, false)) {
        const platform::xml::Node options =
            file.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"),
                                     QStringLiteral("OUTPUT_MASK"), false);
        (void)file.GetAttribute(options, QStringLiteral("value"));
        const platform::xml::Node list = file.SelectNode(QStringLiteral("preferences/RecentfileList"), false);
        (void)file.FindChildElement(list, QStringLiteral("file"), false);
    }

    QFile::remove(configFile());
    QFile::copy(input, configFile());
    CRecentFileListAdv recent;
    recent.ReadList();
    for (int i = 0; i < recent.GetSize(); ++i) {
        QString name;
        (void)recent.GetDisplayName(name, i, QStringLiteral("/"), true);
    }
    ImportPreferencesFiles(input);
    return 0;
}
