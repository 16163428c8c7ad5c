#pragma once

#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "about/DialogUpdates.h"

#include "RealViewSupport.h"
#include "common/LocalHttpServer.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "core/CSettingsStore.h"

#include "platform/registry/Registry.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The program started from its folder with a private pair of hive files whose update address is a
// local server, for the view's update check and tutorial.
namespace aboutview {

// The one server every test of the program points the update address at: the run's checker keeps
// the address of its first check.
inline clipwright::test::LocalHttpServer &updateServer()
{
    static auto *server = new clipwright::test::LocalHttpServer;
    return *server;
}

// A user hive holding the given lines under the product's key and its View section.
inline QByteArray userHive(const QByteArray &productLines, const QByteArray &viewLines = QByteArray())
{
    return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Clipwright]\n" + productLines +
           "\n[HKEY_CURRENT_USER\\Software\\Clipwright\\View]\n" + viewLines;
}

// The updates windows shown at the moment.
inline std::vector<DialogUpdates *> shownUpdatesWindows()
{
    std::vector<DialogUpdates *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = dynamic_cast<DialogUpdates *>(platform::ui::Window::FromWidget(w));
        if (dialog && w->isVisible())
            shown.push_back(dialog);
    }
    return shown;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using clipwright::test::TestEnv;
        m_dir = TestEnv::makeTempDir(QStringLiteral("aboutview"));
        m_user = m_dir + QStringLiteral("/user.reg");
        m_machine = m_dir + QStringLiteral("/machine.reg");
        // The program's own machine hive (its components), with the update address added.
        QByteArray machine = clipwright::test::readFile(TestEnv::binDir() + QStringLiteral("/machine.reg"));
        const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n";
        ASSERT_TRUE(machine.contains(key));
        machine.replace(key,
                        key + "\"UpdateURL\"=\"" + updateServer().url(QStringLiteral("/version")).toUtf8() + "\"\n");
        clipwright::test::writeFile(m_machine, machine);
        platform::registry::setHiveFiles(m_user, m_machine);
    }

    void TearDown() override
    {
        stop();
        realview::DeleteSplashWindows();
    }

    // Starts the program; with a hive text, the user hive is written first.
    void start(const QByteArray &user = QByteArray())
    {
        if (!user.isNull())
            clipwright::test::writeFile(m_user, user);
        m_app = std::make_unique<CSheartailAppApp>();
        m_app->SetArguments({QStringLiteral("clipwright")});
        ASSERT_TRUE(m_app->InitInstance());
        m_view = dynamic_cast<CSheartailAppView *>(m_app->GetMainView());
        ASSERT_NE(m_view, nullptr);
    }

    void stop()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        m_view = nullptr;
    }

    // A DWORD under the product's key, by its "Section\\Name".
    static std::optional<std::uint32_t> storedDword(const char *sectionAndName)
    {
        std::uint32_t value = 0;
        if (!globalSettingsStore().GetDWORD(
                QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(sectionAndName), &value))
            return std::nullopt;
        return value;
    }

    QString m_dir, m_user, m_machine;
    std::unique_ptr<CSheartailAppApp> m_app;
    CSheartailAppView *m_view = nullptr;
};

} // namespace aboutview
