/*
 * Keeps recent paths in a fixed array, filled from the front, with empty strings marking free
 * slots. Add and Remove shift entries in memory only; ReadList and WriteList carry the array from
 * and to the configuration file, so a change lasts only once WriteList has run. UpdateMenu turns
 * the array into menu items through GetDisplayName and stops at the first empty slot, so a gap
 * would hide the entries behind it.
 */
#include "timelineedit/CRecentFileListAdv.h"

#include "core/CXmlConfigFile.h"
#include "core/InterfaceLanguage.h"
#include "core/SettingsFilePath.h"
#include "platform/ui/Menu.h"

#include <QDir>

using platform::xml::Node;
using namespace platform::ui;

namespace {

const QString kListPath = QStringLiteral("preferences/RecentfileList");

QString configPath()
{
    return GetSettingsFilePath(QStringLiteral("config.xml"));
}

// "&1 " to "&9 ", "1&0 ", then plain numbers.
QString menuNumber(int n)
{
    if (n >= 1 && n <= 9)
        return QStringLiteral("&%1 ").arg(n);
    if (n == 10)
        return QStringLiteral("1&0 ");
    return QStringLiteral("%1 ").arg(n);
}

} // namespace

void CRecentFileListAdv::Add(const QString &path)
{
    if (path.isEmpty())
        return;
    // Paths are case-sensitive here: only the same spelling is the same file.
    int found = kSize - 1;
    // When the path is absent, found stays at the last slot and the shift below drops the oldest
    // entry. When present, only the entries above it move: adding c to a, b, c finds slot 2 and
    // gives c, a, b.
    for (int i = 0; i < kSize; ++i)
        if (m_arrNames[static_cast<std::size_t>(i)] == path) {
            found = i;
            break;
        }
    // Runs from the back so that each name is copied down before its own slot is overwritten.
    for (int i = found; i > 0; --i)
        m_arrNames[static_cast<std::size_t>(i)] = m_arrNames[static_cast<std::size_t>(i - 1)];
    m_arrNames[0] = path;
}

void CRecentFileListAdv::Remove(int index)
{
    if (index < 0 || index >= kSize)
        return;
    for (int i = index; i < kSize - 1; ++i)
        m_arrNames[static_cast<std::size_t>(i)] = m_arrNames[static_cast<std::size_t>(i + 1)];
    m_arrNames[kSize - 1].clear();
}

int CRecentFileListAdv::GetFileCount() const
{
    int count = 0;
    for (const QString &name : m_arrNames)
        if (!name.isEmpty())
            ++count;
    return count;
}

QString CRecentFileListAdv::operator[](int index) const
{
    return index >= 0 && index < kSize ? m_arrNames[static_cast<std::size_t>(index)] : QString();
}

void CRecentFileListAdv::ReadList()
{
    const QString path = configPath();
    CXmlConfigFile file;
    if (path.isEmpty() || !file.Load(path, false))
        return;
    // Cleared only after the load succeeded. A file that loads but has no list therefore leaves
    // the array empty.
    for (QString &name : m_arrNames)
        name.clear();
    const Node list = file.SelectNode(kListPath, false);
    if (list.isNull())
        return;
    Node node = list.firstChild();
    while (!node.isNull() && node.nodeName() != QLatin1String("file"))
        node = node.nextSibling();
    // The slot index advances on elements only, so comments or text between them leave no gap.
    // Reading stops when the array is full.
    for (std::size_t i = 0; !node.isNull() && i < m_arrNames.size(); node = node.nextSibling()) {
        if (node.isElement())
            m_arrNames[i++] = file.GetAttribute(node, QStringLiteral("name"));
    }
}

void CRecentFileListAdv::WriteList() const
{
    const QString path = configPath();
    CXmlConfigFile file;
    // A missing file starts empty; a damaged one is refused and stays as it is.
    if (path.isEmpty() || !file.Load(path, true))
        return;
    const Node list = file.SelectNode(kListPath, true);
    if (list.isNull())
        return;
    // Only the list's children are replaced; the rest of the configuration was loaded above and is
    // saved back with them.
    file.RemoveChildren(list);
    for (const QString &name : m_arrNames) {
        if (name.isEmpty())
            continue;
        const Node entry = file.CreateChildElement(list, QStringLiteral("file"));
        file.SetAttribute(entry, QStringLiteral("name"), name);
    }
    (void)file.Save();
}

bool CRecentFileListAdv::GetDisplayName(QString &name, int index, const QString &currentFolder, bool atLeastName) const
{
    Q_UNUSED(atLeastName);
    const QString entry = (*this)[index];
    if (currentFolder.isNull() || entry.isEmpty())
        return false;
    if (m_nMaxDisplayLength == -1 || entry.size() <= m_nMaxDisplayLength) {
        name = entry;
        return true;
    }
    const int half = m_nMaxDisplayLength / 2;
    // With a maximum of 40, half is 20: 18 units from the start, 3 dots and 19 from the end make
    // exactly 40.
    name = entry.left(half - 2) + QStringLiteral("...") + entry.right(half - 1);
    return true;
}

void CRecentFileListAdv::UpdateMenu(MenuUpdate &update)
{
    Menu *menu = update.menu;
    // Read once, before any change to the menu: the first file's item later carries the same
    // command, so a second reading could return a file name instead of the placeholder's text.
    if (m_strOriginal.isEmpty() && menu)
        m_strOriginal = menu->GetMenuString(kFirstFileCommand, MF_BYCOMMAND);
    if (!menu)
        return;
    // Takes out the second to tenth items of the previous update. The item with the first command
    // stays to mark the place, and is either renamed or replaced below.
    for (unsigned id = kFirstFileCommand + 1; id <= kFirstFileCommand + 9; ++id)
        menu->DeleteMenu(id, MF_BYCOMMAND);
    menu->SetMenuItemText(
        kClearHistoryCommand, MF_BYCOMMAND,
        GetLocalizedString(QStringLiteral("spl_clear_recent_history"), QStringLiteral("Clear History")));

    if (m_arrNames[0].isEmpty()) {
        if (!m_strOriginal.isEmpty())
            menu->SetMenuItemText(
                kFirstFileCommand, MF_BYCOMMAND,
                GetLocalizedString(QStringLiteral("spl_recent_file"), QStringLiteral("Recent Files")));
        update.enableChanged = true;
        return;
    }

    // The position must be that of the item with the first command, since the deletion goes by
    // position and the new items are inserted from there.
    menu->DeleteMenu(static_cast<UINT>(update.index), MF_BYPOSITION);
    QString currentFolder = QDir::currentPath();
    if (currentFolder.isEmpty())
        return;
    currentFolder += QLatin1Char('/');
    for (int i = 0; i < kSize; ++i) {
        QString name;
        if (!GetDisplayName(name, i, currentFolder, true))
            break;
        // A single ampersand would mark a shortcut letter in the menu. Doubling comes after the
        // shortening, so it does not count towards the length.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const int number = (m_nStart + i + 1) % 16;
        menu->InsertMenu(static_cast<UINT>(update.index), MF_STRING | MF_BYPOSITION,
                         kFirstFileCommand + static_cast<unsigned>(i), menuNumber(number) + name);
        ++update.index;
    }
    // The loop leaves the position one past the last item: three files from position 2 fill 2, 3
    // and 4, and 5 goes back to 4. At least one item was inserted, because the first entry is not
    // empty here.
    --update.index;
    update.indexMax = menu->GetMenuItemCount();
    update.enableChanged = true;
}
