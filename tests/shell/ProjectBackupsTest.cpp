/*
 * Follows the backup files that shell::ProjectBackups writes for projects, one per tab, and for
 * the task list. The caller passes a name and a function producing the bytes; the class decides
 * whether to write, move or skip. The tests read the folder directly to see what happened,
 * including after the delete calls.
 */
#include "shell/ProjectBackups.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

// The length leaves out the closing zero, so the file holds just the visible text.
CXmlTextBuffer bytesOf(const char *text)
{
    CXmlTextBuffer buffer;
    buffer.Append(text, static_cast<std::uint32_t>(qstrlen(text)));
    return buffer;
}

// The marker keeps a file that cannot be opened distinct from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Backup names carry the process id, so expected paths have to be built at run time.
QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

TEST(ProjectBackups, WrittenOnlyWhenChangedAndMovedWithTheName)
{
    const QString folder = TestEnv::makeTempDir();
    shell::ProjectBackups backups([folder] { return folder; });
    // Counts how often bytes were asked for, which is separate from how often a file was written.
    int produced = 0;
    const auto write = [&](int tab, const QString &name, const char *text) {
        backups.WriteProject(tab, name, [&] {
            ++produced;
            return bytesOf(text);
        });
    };

    write(1, QStringLiteral("Movie.cwp"), "one");
    // The id goes between base name and extension: with process 42, Movie.cwp becomes
    // Movie_42.cwp.
    const QString first = folder + QStringLiteral("/Movie_") + pid() + QStringLiteral(".cwp");
    EXPECT_EQ(backups.GetProjectBackupPath(1), first);
    EXPECT_EQ(readAll(first), QByteArray("one"));

    // Equal bytes are not written again: a file changed behind its back stays as it is.
    QFile(first).remove();
    write(1, QStringLiteral("Movie.cwp"), "one");
    EXPECT_FALSE(QFile::exists(first));
    write(1, QStringLiteral("Movie.cwp"), "two");
    EXPECT_EQ(readAll(first), QByteArray("two"));

    // Another tab with a project of the same name keeps its own backup.
    write(2, QStringLiteral("Movie.cwp"), "other");
    // The name is already taken by tab 1, so a 2 follows the base name.
    const QString second = backups.GetProjectBackupPath(2);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, folder + QStringLiteral("/Movie2_") + pid() + QStringLiteral(".cwp"));
    EXPECT_EQ(readAll(first), QByteArray("two"));
    EXPECT_EQ(readAll(second), QByteArray("other"));

    // A rename moves the backup, even with the same bytes.
    write(1, QStringLiteral("Holiday.cwp"), "two");
    const QString renamed = folder + QStringLiteral("/Holiday_") + pid() + QStringLiteral(".cwp");
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(readAll(renamed), QByteArray("two"));

    backups.DeleteProjects();
    EXPECT_FALSE(QFile::exists(renamed));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(backups.GetProjectBackupPath(1).isEmpty());
    // All five writes asked for bytes, even the one that wrote nothing: equality is only known
    // once the bytes have been produced.
    EXPECT_EQ(produced, 5);
}

TEST(ProjectBackups, TaskListBackupFollowsTheListName)
{
    const QString folder = TestEnv::makeTempDir();
    shell::ProjectBackups backups([folder] { return folder; });
    backups.WriteTaskList(QStringLiteral("Last_Project.xtl"), [] { return bytesOf("list"); });
    const QString unnamed = folder + QStringLiteral("/Last_Project_") + pid() + QStringLiteral(".xtl");
    EXPECT_EQ(readAll(unnamed), QByteArray("list"));
    // The bytes are the same on purpose: the new name alone must cause the move.
    backups.WriteTaskList(QStringLiteral("Batch.xtl"), [] { return bytesOf("list"); });
    EXPECT_FALSE(QFile::exists(unnamed));
    const QString named = backups.GetTaskListBackupPath();
    EXPECT_EQ(readAll(named), QByteArray("list"));
    backups.DeleteTaskList();
    EXPECT_FALSE(QFile::exists(named));

    // Without a backup folder nothing is produced or written.
    shell::ProjectBackups none([] { return QString(); });
    // Set only inside the producer, so it reveals any call to it.
    bool asked = false;
    none.WriteProject(1, QStringLiteral("Movie.cwp"), [&] {
        asked = true;
        return bytesOf("x");
    });
    EXPECT_FALSE(asked);
}
