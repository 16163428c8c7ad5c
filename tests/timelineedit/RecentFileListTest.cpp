/*
 * Exercises the recent file list against a real settings file and a real menu. The tests write raw
 * XML to the settings path, let CRecentFileListAdv read, change and write its list, and then look
 * at the bytes on disk or at a second list that reads them back. The menu tests pass a prepared
 * submenu to UpdateMenu and check its texts, identifiers and counters. Since the settings file is
 * shared, a test that depends on its contents writes or removes it first.
 */
#include "timelineedit/CRecentFileListAdv.h"

#include "common/QStringPrinter.h"
#include "core/SettingsFilePath.h"
#include "platform/ui/Menu.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

QString configPath()
{
    return GetSettingsFilePath(QStringLiteral("config.xml"));
}

// The file is closed when the function returns, so the bytes are on disk before a list reads them.
// A failed ASSERT here leaves only this helper, not the test that called it.
void writeConfig(const QByteArray &bytes)
{
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray readConfig()
{
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The element at position withoutName gets no name attribute. The default of -1 matches no
// position, so then all are named f0, f1 and so on.
QByteArray fileElements(int count, int withoutName = -1)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += i == withoutName ? QByteArray("<file/>") : "<file name=\"/m/f" + QByteArray::number(i) + ".mp4\"/>";
    return out;
}

// The File menu's Recent Files submenu as the resources hold it.
struct RecentMenu
{
    Menu menu;
    RecentMenu()
    {
        menu.AppendMenu(MF_STRING, CRecentFileListAdv::kFirstFileCommand, QStringLiteral("Recent File"));
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, CRecentFileListAdv::kClearHistoryCommand, QStringLiteral("Clear"));
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            out << menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION);
        return out;
    }
    // Hands the record back because UpdateMenu also changes its index and indexMax, which the
    // caller checks.
    CRecentFileListAdv::MenuUpdate update(CRecentFileListAdv &list)
    {
        CRecentFileListAdv::MenuUpdate record;
        record.menu = &menu;
        list.UpdateMenu(record);
        return record;
    }
};

TEST(RecentFileList, ReadsAtMostTenAndWritesOnlyItsOwnElement)
{
    writeConfig("<preferences><options type=\"OUTPUT_MASK\"><mask value=\"%name%\"/></options>"
                "<RecentfileList>" +
                fileElements(12) + "</RecentfileList></preferences>");
    CRecentFileListAdv list;
    list.ReadList();
    EXPECT_EQ(list.GetFileCount(), 10);
    EXPECT_EQ(list[0], QStringLiteral("/m/f0.mp4"));
    EXPECT_EQ(list[9], QStringLiteral("/m/f9.mp4"));

    // The first call removes f3 and f4 moves into its place, so the second removes f4. That leaves
    // eight entries with f5 at position 3, and position 10 is out of range.
    list.Remove(3);
    list.Remove(3);
    list.Remove(10); // refused
    list.WriteList();
    CRecentFileListAdv again;
    again.ReadList();
    EXPECT_EQ(again.GetFileCount(), 8);
    EXPECT_EQ(again[3], QStringLiteral("/m/f5.mp4"));
    const QByteArray written = readConfig();
    EXPECT_TRUE(written.contains("<options type=\"OUTPUT_MASK\">")) << written.constData();
    EXPECT_TRUE(written.contains("<mask value=\"%name%\"")) << written.constData();
    // The whole element is rewritten: the ten read entries minus two removed ones make 8, and f10
    // and f11, which were never read, are gone from the file.
    EXPECT_EQ(written.count("<file "), 8);
}

TEST(RecentFileList, WritingNeverReplacesADamagedFile)
{
    // The text breaks off inside a tag, so it cannot be parsed. Writing over it would lose the
    // other settings still in it, so WriteList has to leave the bytes exactly as they are.
    const QByteArray damaged = "<preferences><options type=\"ALL_HOTKEYS\"><hotkey";
    writeConfig(damaged);
    CRecentFileListAdv list;
    list.Add(QStringLiteral("/m/a.mp4"));
    list.ReadList(); // an unreadable file changes nothing
    EXPECT_EQ(list.GetFileCount(), 1);
    list.WriteList();
    EXPECT_EQ(readConfig(), damaged);

    // A missing file is created with the list alone.
    QFile::remove(configPath());
    list.WriteList();
    CRecentFileListAdv again;
    again.ReadList();
    EXPECT_EQ(again[0], QStringLiteral("/m/a.mp4"));
}

TEST(RecentFileList, AddMovesToFrontAndDropsTheOldest)
{
    CRecentFileListAdv list;
    // The newest entry goes first. The eleventh Add, f10, pushes out f0, leaving f10 down to f1.
    for (int i = 0; i < 11; ++i)
        list.Add(QStringLiteral("/m/f%1").arg(i));
    EXPECT_EQ(list.GetFileCount(), 10);
    EXPECT_EQ(list[0], QStringLiteral("/m/f10"));
    EXPECT_EQ(list[9], QStringLiteral("/m/f1"));
    // A path already listed is moved, not added twice, so the count stays at ten and f1 remains
    // last. The comparison respects case: F5 below becomes a new entry and pushes f5 to second
    // place.
    list.Add(QStringLiteral("/m/f5"));
    EXPECT_EQ(list[0], QStringLiteral("/m/f5"));
    EXPECT_EQ(list[1], QStringLiteral("/m/f10"));
    EXPECT_EQ(list[9], QStringLiteral("/m/f1"));
    list.Add(QStringLiteral("/m/F5")); // another file here
    EXPECT_EQ(list[1], QStringLiteral("/m/f5"));
}

TEST(RecentFileList, DisplayNamesAreShortenedInTheMiddle)
{
    // The names are 60 and 40 characters long. The longer one becomes 18 + 3 + 19 = 40 characters,
    // and the one that already has 40 stays whole.
    const QString sixty = QStringLiteral("/") + QString(59, QLatin1Char('a'));
    const QString forty = QStringLiteral("/") + QString(39, QLatin1Char('b'));
    CRecentFileListAdv list;
    list.Add(forty);
    list.Add(sixty);
    QString name;
    ASSERT_TRUE(list.GetDisplayName(name, 0, QStringLiteral("/"), true));
    EXPECT_EQ(name, sixty.left(18) + QStringLiteral("...") + sixty.right(19));
    ASSERT_TRUE(list.GetDisplayName(name, 1, QStringLiteral("/"), true));
    EXPECT_EQ(name, forty);
    // Position 2 is past the two entries. An empty third argument is refused even for a valid
    // position.
    EXPECT_FALSE(list.GetDisplayName(name, 2, QStringLiteral("/"), true));
    EXPECT_FALSE(list.GetDisplayName(name, 0, QString(), true));
}

TEST(RecentFileList, MenuIsNumberedAndEndsAtAMissingName)
{
    writeConfig("<preferences><RecentfileList>" + fileElements(10) + "</RecentfileList></preferences>");
    CRecentFileListAdv list;
    list.ReadList();
    // The list is full, so this drops f9 and shifts f0 to second place. Ten files, the separator
    // and the clear item make the 12 entries.
    list.Add(QStringLiteral("/m/a&b.mp4"));
    RecentMenu recent;
    CRecentFileListAdv::MenuUpdate record = recent.update(list);
    QStringList texts = recent.texts();
    ASSERT_EQ(texts.size(), 12);
    // The ampersand of the file name is doubled because a single one marks the access key in a
    // menu text. The tenth entry uses its 0 as the key, hence "1&0".
    EXPECT_EQ(texts[0], QStringLiteral("&1 /m/a&&b.mp4"));
    EXPECT_EQ(texts[1], QStringLiteral("&2 /m/f0.mp4"));
    EXPECT_EQ(texts[9], QStringLiteral("1&0 /m/f8.mp4"));
    EXPECT_EQ(texts[11], QStringLiteral("Clear History"));
    EXPECT_EQ(recent.menu.GetMenuItemID(9), CRecentFileListAdv::kFirstFileCommand + 9);
    EXPECT_EQ(record.index, 9);
    EXPECT_EQ(record.indexMax, 12);

    // A rebuild replaces the entries; a missing name in third place ends the list.
    writeConfig("<preferences><RecentfileList>" + fileElements(5, 2) + "</RecentfileList></preferences>");
    list.ReadList();
    // The nameless element keeps its place in the list as an empty string, but the menu stops
    // there, so f3 and f4 are not shown although they follow it.
    EXPECT_EQ(list[2], QString());
    record = recent.update(list);
    texts = recent.texts();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&1 /m/f0.mp4"), QStringLiteral("&2 /m/f1.mp4"), QString(),
                                  QStringLiteral("Clear History")}));

    // An empty list leaves the placeholder; greying it is the command table's, from the empty first
    // entry.
    while (list.GetFileCount() > 0)
        list.Remove(0);
    recent.update(list);
    EXPECT_EQ(recent.texts().first(), QStringLiteral("Recent Files"));
    EXPECT_EQ(list[0], QString());
    EXPECT_FALSE(recent.menu.GetMenuState(CRecentFileListAdv::kFirstFileCommand, MF_BYCOMMAND) & MF_GRAYED);
}

} // namespace
