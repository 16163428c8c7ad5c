/*
 * Gives settings tests a fixture whose SetUp makes a temp folder, writes a small machine hive into
 * it and points the registry layer at two files there.
 */
#pragma once

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace settings_test {

using clipwright::test::readFile;
using clipwright::test::writeFile;

// A private pair of hive files for each test.
class HiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("settings"));
        m_user = m_dir + QStringLiteral("/user.reg");
        m_machine = m_dir + QStringLiteral("/machine.reg");
        writeFile(m_machine, "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n\"Version\"=\"1.0.0\"\n");
        // Comes last because it needs both paths filled. A derived fixture with its own SetUp has
        // to call this one first.
        platform::registry::setHiveFiles(m_user, m_machine);
    }

    QString path(const char *name) const { return m_dir + u'/' + QLatin1String(name); }

    QString m_dir, m_user, m_machine;
};

} // namespace settings_test
