/*
 * Carries settings from an XML file into the program's own storage along two separate routes.
 * Registry values are first listed as paths by a reader, then read back one by one according to
 * their type and handed to the global settings store. Option sections are found by their type
 * attribute in the source, taken out of the target file, and put back as a deep copy before the
 * target is saved.
 */
#include "core/SettingsImport.h"

#include "core/CSettingsStore.h"
#include "core/CXmlConfigFile.h"
#include "core/SettingsFilePath.h"
#include "core/XmlSettings.h"

#include <QByteArray>
#include <QStringList>

namespace {

using platform::xml::Node;
using platform::xml::NodeType;

// Appends a copy of an element of another document, with its attributes, elements and texts.
void copyElement(const Node &source, Node parent)
{
    Node copy = parent.appendElement(source.nodeName());
    if (!copy)
        return;
    for (const Node::Attribute &attribute : source.attributes())
        copy.setAttribute(attribute.name, attribute.value);
    for (const Node &child : source.childNodes()) {
        // Elements recurse and both kinds of text become plain text; comments and other node types
        // are dropped.
        if (child.type() == NodeType::Element)
            copyElement(child, copy);
        else if (child.type() == NodeType::Text || child.type() == NodeType::CData)
            copy.appendText(child.nodeValue());
    }
}

} // namespace

void ImportRegistryHive(const QString &path, const QString &hiveName)
{
    int ok = 0;
    xml_load_t reader(path, QString(), &ok, QStringLiteral("/preferences/RegistrySettings"));
    if (!ok)
        return;
    // The empty key path was normalised to "/", so this path ends in a slash and the hive name can
    // follow it directly.
    const QString current = reader.currentPath();
    QStringList paths;
    reader.collect_value_paths(paths, current + hiveName);
    CSettingsStore &store = globalSettingsStore();
    for (const QString &valuePath : paths) {
        // The relative path keeps the hive name as its first part, so the store receives hive,
        // keys and value name in one text.
        const QString relative = valuePath.mid(current.size());
        QString settingsPath = relative;
        settingsPath.replace(u'/', u'\\');
        const QString type = reader.get_value_type(relative);
        if (type == u"i4") {
            const std::uint32_t value = reader.read_dword(relative, 0xFFFFFFFFu);
            // The default 0xFFFFFFFF is -1 when seen as signed, so a value that cannot be parsed
            // is dropped by the same test as a negative one.
            if (static_cast<std::int32_t>(value) >= 0)
                store.SetDWORD(settingsPath, value);
        } else if (type == u"string") {
            store.SetString(settingsPath, reader.read_string(relative, QString()));
        } else if (type == u"bin.base64") {
            const std::int32_t size = reader.get_value_size(relative);
            if (size <= 0)
                continue;
            // For the text "QUJD" the buffer gets 4 bytes, while read_binary sets count to the 3
            // bytes it decodes to.
            QByteArray bytes(size, '\0');
            std::uint32_t count = static_cast<std::uint32_t>(size);
            // The size asked first is an upper bound; only the decoded bytes are written.
            if (reader.read_binary(relative, bytes.data(), &count) && count <= static_cast<std::uint32_t>(size))
                store.SetBinary(settingsPath, bytes.constData(), count);
        }
    }
}

void ImportPreferencesFiles(const QString &path)
{
    // Each call loads and saves its target by itself, so the second one builds on the config.xml
    // that the first has just written.
    ImportPreferencesSection(path, QStringLiteral("ALL_HOTKEYS"), QStringLiteral("config.xml"));
    ImportPreferencesSection(path, QStringLiteral("OUTPUT_MASK"), QStringLiteral("config.xml"));
    ImportPreferencesSection(path, QStringLiteral("ALL_HOTKEYS_BATCHMANAGER"),
                             QStringLiteral("config_batchManager.xml"));
}

void ImportPreferencesSection(const QString &path, const QString &sectionType, const QString &targetFileName)
{
    const QString sectionPath = QStringLiteral("preferences/options");
    const QString typeName = QStringLiteral("type");
    CXmlConfigFile source;
    if (!source.Load(path, false))
        return;
    // The section is looked up before the target is opened, so a source without it leaves the
    // target as it was.
    const Node section = source.FindNodeByAttribute(sectionPath, typeName, sectionType, false);
    if (!section)
        return;
    const QString targetPath = GetSettingsFilePath(targetFileName);
    if (targetPath.isEmpty())
        return;
    CXmlConfigFile target;
    // A missing target starts empty; one that exists but does not load is never replaced.
    if (!target.Load(targetPath, true))
        return;
    // The old section has to go before the new one is appended, or the two would stand side by
    // side.
    target.RemoveNodeByAttribute(sectionPath, typeName, sectionType);
    Node preferences = target.SelectNode(QStringLiteral("preferences"), true);
    if (!preferences)
        return;
    copyElement(section, preferences);
    target.Save();
}
