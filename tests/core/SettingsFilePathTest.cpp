/*
 * Checks where settings files are placed: in a Data folder two levels above the program folder if
 * that exists, otherwise in the user's data location. The tests build small folder trees and pass
 * the program folder in, or leave it out to have the application's own folder used.
 */
#include "core/SettingsFilePath.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

// Runs the body with the current folder changed, then restores it.
class CurrentFolder
{
public:
    // The current folder belongs to the whole process, so the destructor puts it back even when a
    // failed assertion leaves the test early.
    explicit CurrentFolder(const QString &folder) : m_saved(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

TEST(SettingsFilePath, PortableFolderWinsWhenPresent)
{
    const QString root = TestEnv::makeTempDir(QStringLiteral("portable"));
    // Two levels up from app/bin/x is app, hence app/Data.
    const QString program = root + QStringLiteral("/app/bin/x");
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_EQ(GetPortableDataFolder(program), root + QStringLiteral("/app/Data/"));
    EXPECT_FALSE(IsPortableDataFolderPresent(program));
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(GetSettingsFilePath(QStringLiteral("config.xml"), program),
              appData + QStringLiteral("/Brindlecove/Clipwright/config.xml"));
    // Asking for the path has also created the folder.
    EXPECT_TRUE(QDir(appData + QStringLiteral("/Brindlecove/Clipwright")).exists());
    EXPECT_TRUE(appData.startsWith(TestEnv::home()));

    // Nothing else changes between the two halves, so the folder alone switches the result.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/app/Data")));
    EXPECT_TRUE(IsPortableDataFolderPresent(program));
    EXPECT_EQ(GetSettingsFilePath(QStringLiteral("config.xml"), program), root + QStringLiteral("/app/Data/config.xml"));
}

// A start from a folder that happens to have a Data folder two levels up leaves it alone.
TEST(SettingsFilePath, TheCurrentFolderDoesNotCount)
{
    const QString root = TestEnv::makeTempDir(QStringLiteral("portable-cwd"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Data")));
    // Two levels up from a/b is root, which has a Data folder that must not be picked.
    CurrentFolder current(root + QStringLiteral("/a/b"));
    EXPECT_EQ(GetPortableDataFolder(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../Data")) + u'/');
    EXPECT_FALSE(GetSettingsFilePath(QStringLiteral("config.xml")).startsWith(root));
}

} // namespace
