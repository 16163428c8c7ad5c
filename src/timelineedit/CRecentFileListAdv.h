#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace platform::ui {
class Menu;
}

// The ten files opened or saved last, most recent first, kept in config.xml under
// preferences/RecentfileList and shown in the File menu's Recent Files submenu. Owned by the
// application object. GUI thread.
class CRecentFileListAdv
{
public:
    static constexpr int kSize = 10;
    static constexpr unsigned kFirstFileCommand = 57616; // the placeholder and the first entry
    static constexpr unsigned kClearHistoryCommand = 33176;

    // What the update of the placeholder item hands to UpdateMenu: the submenu, the placeholder's
    // position in it; UpdateMenu moves the position to its last item and reports the item count.
    struct MenuUpdate
    {
        platform::ui::Menu *menu = nullptr;
        int index = 0;
        int indexMax = 0;
        bool enableChanged = false;
    };

    CRecentFileListAdv() = default;

    // Puts the path first; the same path further down moves up, the oldest falls off beyond ten.
    void Add(const QString &path);
    // Removes the entry; the following ones move up. An index outside the list is refused.
    void Remove(int index);
    // The number of non-empty entries.
    int GetFileCount() const;
    int GetSize() const { return kSize; }
    // The entry; empty past the last one.
    QString operator[](int index) const;

    // Replaces the entries by those of config.xml; a file that cannot be loaded changes nothing.
    void ReadList();
    // Writes the entries to config.xml. A missing file is created; a file that exists but does not
    // load is left untouched, with everything else it holds.
    void WriteList() const;

    // The text shown for an entry: a path longer than the maximal length is cut in its middle.
    // False for an empty entry or a null current folder (which is not used otherwise).
    bool GetDisplayName(QString &name, int index, const QString &currentFolder, bool atLeastName) const;
    // Rebuilds the submenu from the placeholder's position: one numbered item per entry, or the
    // placeholder when the list is empty; its state is the command table's, from the first entry.
    void UpdateMenu(MenuUpdate &update);

private:
    std::array<QString, kSize> m_arrNames;
    int m_nStart = 0;             // first menu number
    int m_nMaxDisplayLength = 40; // -1: no shortening
    QString m_strOriginal;        // the placeholder's first text
};
