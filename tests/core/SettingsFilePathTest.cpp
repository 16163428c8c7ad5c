#include "core/SettingsFilePath.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

// Runs the body with the current folder changed, then restores it.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder) : m_saved(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

TEST(SettingsFilePath, PortableFolderWinsWhenPresent)
{
    const QString root = TestEnv::makeTempDir(QStringLiteral("portable"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/app/bin/x")));
    {
        CurrentFolder current(root + QStringLiteral("/app/bin/x"));
        EXPECT_EQ(GetPortableDataFolder(), root + QStringLiteral("/app/Data/"));
        EXPECT_FALSE(IsPortableDataFolderPresent());
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        EXPECT_EQ(GetSettingsFilePath(QStringLiteral("config.xml")),
                  appData + QStringLiteral("/Brindlecove/Clipwright/config.xml"));
        EXPECT_TRUE(QDir(appData + QStringLiteral("/Brindlecove/Clipwright")).exists());
        EXPECT_TRUE(appData.startsWith(TestEnv::home()));

        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/app/Data")));
        EXPECT_TRUE(IsPortableDataFolderPresent());
        EXPECT_EQ(GetSettingsFilePath(QStringLiteral("config.xml")), root + QStringLiteral("/app/Data/config.xml"));
    }
}

} // namespace
