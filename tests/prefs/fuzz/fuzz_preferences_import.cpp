// The preferences windows' Import over a settings file of arbitrary contents: the chosen file is
// read into the hotkey and output-file pages (all made, as after a first showing) and handed to the
// owner as a settings store, which the owner reads as the main view reads its options: numbers,
// texts by their length first, fixed-size byte values by their size first.
#define CLIPWRIGHT_FUZZ_WIDGETS
#include "prefs/CPreferencesBatchManagerDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/IPreferencesHost.h"

#include "core/CSettingsStore.h"
#include "platform/ui/Resources.h"

#include "common/fuzz/FuzzInput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

class ReadingHost : public IPreferencesHost
{
public:
    COLORREF GetMainTextColor() const override { return RGB(200, 200, 200); }
    void FillPreferencesPage(int, CDialogBGColor &) override {}
    void ApplyPreferencesPage(int, CDialogBGColor &) override {}
    void LoadSettings(CSettingsStore &store, bool) override
    {
        store.SetCloseAfterAccess(0);
        const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\");
        for (const char *name : {"View\\ShowMenu", "View\\MapTypeIndex", "Controls\\IgnoreTrimErrors"}) {
            std::uint32_t number = 0;
            (void)store.GetDWORD(key + QLatin1String(name), &number);
        }
        for (const char *name : {"View\\LNG", "View\\MainFrameWindowTitle"}) {
            std::uint32_t count = 0;
            if (store.GetString(key + QLatin1String(name), nullptr, &count) && count > 1 && count < (1u << 20)) {
                std::vector<char16_t> text(count);
                (void)store.GetString(key + QLatin1String(name), text.data(), &count);
            }
        }
        const std::pair<const char *, std::uint32_t> bytes[] = {{"View\\MainWindowPlacement", 44},
                                                                {"Subtitles\\SubsFont", 92}};
        for (const auto &[name, size] : bytes) {
            std::uint32_t stored = 0;
            if (store.GetBinary(key + QLatin1String(name), nullptr, &stored) && stored == size) {
                std::vector<char> value(size);
                std::uint32_t count = size;
                (void)store.GetBinary(key + QLatin1String(name), value.data(), &count);
            }
        }
        store.SetCloseAfterAccess(1);
    }
    void SaveSettings(CSettingsStore &) override {}
    void SetButtonHotKey(int, const QString &) override {}
    void OnHotKeyNamesPushed() override {}
    void OnPreferredCodecsChanged() override {}

    QWidget owner;
};

// A hidden window of the owner's with every page made.
template <class Window>
struct Preferences
{
    Preferences() : window(&host, &host.owner)
    {
        if (!window.Create(CCommonPreferencesDialog::kTemplateId, &host.owner))
            std::abort();
        window.GetWidget()->hide();
        window.MakePageWindows();
    }
    // What Import does with the file chosen in its open dialog (the dialog itself is left out: it
    // would cost the most of each input).
    void import(const QString &path)
    {
        window.LoadFromFile(path);
        CSettingsStore store;
        if (store.Open(path))
            host.LoadSettings(store, true);
    }
    ReadingHost host;
    Window window;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dataFolder;
    static const bool ready = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder.path()));
        platform::ui::Resources::SetRoot(QStringLiteral(CLIPWRIGHT_SOURCE_DIR "/resources/skin"));
        return true;
    }();
    (void)ready;
    static auto *main = new Preferences<CPreferencesDialog>;
    static auto *batch = new Preferences<CPreferencesBatchManagerDialog>;

    const QString input = clipwright::fuzz::inputFile(data, size, QStringLiteral("imported.xml"));
    main->import(input);
    batch->import(input);
    return 0;
}
