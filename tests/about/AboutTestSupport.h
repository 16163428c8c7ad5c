#pragma once

#include "common/LocalHttpServer.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include "core/CSettingsStore.h"
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace about_test {

// A version answer as the update server sends it. Description groups are given as raw XML.
inline QByteArray answerXml(const QByteArray &version, const QByteArray &url, const QByteArray &groups = {},
                            const QByteArray &declaration = R"(<?xml version="1.0" encoding="utf-8"?>)")
{
    QByteArray members;
    if (!version.isNull())
        members += "<member><name>Version</name><value><string>" + version + "</string></value></member>";
    if (!url.isNull())
        members += "<member><name>Url</name><value><string>" + url + "</string></value></member>";
    if (!groups.isNull())
        members += "<member><name>Description</name><value><description>" + groups + "</description></value></member>";
    return declaration + "\n<methodResponse><params><param><value><struct>" + members +
           "</struct></value></param></params></methodResponse>\n";
}

// The one server the shared checker of the test program asks: its URL is fixed by the first check
// of the run, so every test points UpdateURL at this server.
inline clipwright::test::LocalHttpServer &sharedServer()
{
    static auto *server = new clipwright::test::LocalHttpServer;
    return *server;
}

// A private pair of hive files per test, with the installed version and the update address.
class HiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("about"));
        m_user = m_dir + QStringLiteral("/user.reg");
        m_machine = m_dir + QStringLiteral("/machine.reg");
        writeMachine(QStringLiteral("1.5"), sharedServer().url(QStringLiteral("/version")));
    }

    void writeMachine(const QString &version, const QString &updateUrl, const QString &productUrl = QString())
    {
        QByteArray text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n";
        if (!version.isNull())
            text += "\"Version\"=\"" + version.toUtf8() + "\"\n";
        if (!updateUrl.isNull())
            text += "\"UpdateURL\"=\"" + updateUrl.toUtf8() + "\"\n";
        if (!productUrl.isNull())
            text += "\"ProductURL\"=\"" + productUrl.toUtf8() + "\"\n";
        clipwright::test::writeFile(m_machine, text);
        platform::registry::setHiveFiles(m_user, m_machine);
        ASSERT_TRUE(globalSettingsStore().Open());
    }

    static std::optional<QByteArray> userBinary(const char *name)
    {
        const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(name);
        std::uint32_t size = 0;
        if (!globalSettingsStore().GetBinary(path, nullptr, &size))
            return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        if (!globalSettingsStore().GetBinary(path, bytes.data(), &size))
            return std::nullopt;
        return bytes;
    }

    static void setUserBinary(const char *name, const QByteArray &bytes)
    {
        const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(name);
        ASSERT_TRUE(globalSettingsStore().SetBinary(path, bytes.constData(), static_cast<std::uint32_t>(bytes.size())));
    }

    QString m_dir, m_user, m_machine;
};

} // namespace about_test

#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>

namespace about_test {

inline void mouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons held = Qt::LeftButton,
                  Qt::MouseButton button = Qt::LeftButton)
{
    static quint64 stamp = 9000;
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
}

// The program's skin art for the scope.
struct SkinRoot
{
    SkinRoot()
    {
        platform::ui::Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    }
    ~SkinRoot() { platform::ui::Resources::SetRoot(QString()); }
};

// Moves onto the point, presses and releases there.
inline void click(QWidget *w, QPoint p)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, p);
    mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// Writes what a window shows to review/ under the build folder, for judging by eye.
inline void saveReview(QWidget *w, const QString &name)
{
    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace about_test
