/*
 * Owns the temporary home in g_home and points the process's environment at it; the other paths
 * come from that folder, an environment variable or build-time macros. A home must be set up
 * before makeTempDir() is called, since home() is empty without one and the path would then start
 * at the file system's root.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace clipwright::test {

namespace {
std::unique_ptr<QTemporaryDir> g_home;
// Not reset with the home, so a folder name doesn't come back within one process.
std::atomic<int> g_counter{0};

QString envPath(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// A new temporary home with the folders of its XDG variables, which point into it from now on.
std::unique_ptr<QTemporaryDir> makeHome()
{
    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/clipwright-test-XXXXXX"));
    const QString root = home->path();
    const struct
    {
        const char *name;
        const char *sub;
    } vars[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto &v : vars) {
        const QString path = root + QString::fromLatin1(v.sub);
        QDir().mkpath(path);
        qputenv(v.name, path.toLocal8Bit());
    }
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(root + QStringLiteral("/Documents"));
    return home;
}
} // namespace

void TestEnv::setUp()
{
    renewHome();
}

void TestEnv::renewHome()
{
    // The new home is made and the variables are switched before the assignment deletes the old
    // folder, so they don't point at a removed one in between.
    g_home = makeHome();
}

void TestEnv::tearDown()
{
    g_home.reset();
}

QString TestEnv::home()
{
    return g_home ? g_home->path() : QString();
}

QString TestEnv::makeTempDir(const QString &hint)
{
    // As the first call, an empty hint gives "/tmp-d1"; a second call with "x" gives "/tmp-x2".
    const QString path =
        home() + QStringLiteral("/tmp-") + (hint.isEmpty() ? QStringLiteral("d") : hint) + QString::number(++g_counter);
    QDir().mkpath(path);
    return path;
}

QString TestEnv::fixtureDir()
{
    return envPath("CLIPWRIGHT_FIXTURES");
}

QString TestEnv::fixture(const QString &name)
{
    return fixtureDir() + QLatin1Char('/') + name;
}

QString TestEnv::binDir()
{
    return QStringLiteral(CLIPWRIGHT_BIN_DIR);
}

QString TestEnv::sourceDir()
{
    return QStringLiteral(CLIPWRIGHT_SOURCE_DIR);
}

} // namespace clipwright::test
