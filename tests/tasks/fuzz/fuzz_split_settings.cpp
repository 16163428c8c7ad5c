// The split window's settings element over a preferences file of arbitrary contents: read by the
// window into its editors (the size in the stored unit, the duration, the parts, the file choice),
// read back from them and written into a preferences file, as a window's life does.
#define CLIPWRIGHT_FUZZ_WIDGETS
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/SplitSettings.h"

#include "core/SettingsFilePath.h"
#include "platform/ui/Resources.h"

#include "common/fuzz/FuzzInput.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dataFolder;
    static const bool ready = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder.path()));
        platform::ui::Resources::SetRoot(QStringLiteral(CLIPWRIGHT_SOURCE_DIR "/resources/skin"));
        return true;
    }();
    (void)ready;
    static tasks::CDialogSplitByTimeSizeParts *const window = [] {
        tasks::SplitDialogServices services;
        // Nothing is listed: no media is read.
        services.probe = [](const QString &, SplitFileItem &) { return false; };
        auto *made = new tasks::CDialogSplitByTimeSizeParts(services);
        if (!made->Create())
            std::abort();
        return made;
    }();

    const QString bareName = QStringLiteral("config.xml");
    const QString path = GetSettingsFilePath(bareName);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    tasks::SplitSettings plain;
    (void)tasks::LoadSplitSettings(path, plain);
    window->LoadSettings(bareName);
    window->ReadControls();
    window->SaveSettings(QStringLiteral("saved.xml"));
    QFile::remove(GetSettingsFilePath(QStringLiteral("saved.xml")));
    return 0;
}
