// The hotkey profiles of a preferences file over arbitrary contents, for both hotkey pages, taken
// through a page's life: read as the preferences window reads its options elements, looked up by
// key, named for the menus, every profile selected, the selector refilled and the profiles written
// back.
#include "prefs/HotKeyProfiles.h"
#include "prefs/HotKeyTables.h"

#include "core/CXmlConfigFile.h"
#include "platform/xml/Document.h"

#include "common/fuzz/FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void runPage(prefs::HotKeyProfiles &page, const QList<platform::xml::Node> &nodes, const QString &savePath)
{
    page.ResetToDefaultProfile();
    for (const platform::xml::Node &node : nodes) {
        if (!node.isElement() || node.attribute(QStringLiteral("type")) != page.PageKey())
            continue;
        if (!page.LoadFromXML(node))
            page.ResetToDefaultProfile();
    }
    for (const HotKeyAction &action : page.CurrentActions()) {
        (void)page.FindHotKeyAction(action.virtualKey, action.modifiers);
        (void)prefs::FormatHotKeyName(action.virtualKey, action.modifiers);
        (void)action.keyCode();
    }
    const int entries = static_cast<int>(page.ProfileList().size());
    for (int i = 0; i < entries; ++i)
        page.SelectProfile(i);
    page.FillProfileList();
    QFile::remove(savePath);
    CXmlConfigFile file;
    if (file.Load(savePath, true)) {
        page.SaveToXML(file);
        (void)file.Save();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    static const QString savePath = QDir(folder.path()).filePath(QStringLiteral("saved.xml"));
    static prefs::HotKeyProfiles mainPage = [] {
        prefs::HotKeyProfiles page(prefs::kAllHotKeysKey);
        page.InitDefaultProfile(prefs::BuildMainDefaultHotKeys());
        return page;
    }();
    static prefs::HotKeyProfiles batchPage = [] {
        prefs::HotKeyProfiles page(prefs::kBatchManagerHotKeysKey);
        page.InitDefaultProfile(prefs::BuildBatchManagerDefaultHotKeys());
        return page;
    }();

    const QString input = clipwright::fuzz::inputFile(data, size, QStringLiteral("config.xml"));
    platform::xml::Document document;
    QList<platform::xml::Node> nodes;
    if (document.load(input) == platform::xml::LoadResult::Loaded) {
        if (const platform::xml::Node root = document.selectSingleNode(QStringLiteral("preferences")))
            nodes = root.childNodes();
    }
    // Pages live for the window's life: a second file is read over what the first left.
    runPage(mainPage, nodes, savePath);
    runPage(batchPage, nodes, savePath);
    return 0;
}
