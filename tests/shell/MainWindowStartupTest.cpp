#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "RealViewSupport.h"
#include "common/TestEnv.h"
#include "common/WindowLookup.h"
#include "core/Globals.h"
#include "dialogs/CDialogProgress.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// Start-up of the main window from the program's folder, beside the real component modules.
namespace {

using settings_test::readFile;
using settings_test::writeFile;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

class MainWindowStartupTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        m_logFolder = m_dir + q("/logs");
        writeFile(m_machine, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n"
                             "\"Version\"=\"1.2.3\"\n\"LogPath\"=\"" +
                                 m_logFolder.toUtf8() + "\"\n");
        writeFile(m_user, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Clipwright\\Tools]\n"
                          "\"Log\"=dword:00000001\n");
        platform::registry::setHiveFiles(m_user, m_machine);
    }
    void TearDown() override
    {
        g_Logger.m_logging = 0;
        realview::DeleteSplashWindows();
    }

    QString m_logFolder;
};

// The lines the first update writes of its own, in order.
QStringList firstUpdateLines(const QByteArray &log)
{
    QStringList lines;
    for (const QByteArray &line : log.split('\n')) {
        QString text = QString::fromUtf8(line).remove(u'\r');
        // The resource switch writes its texts without a line end: what follows shares its line.
        const qsizetype at = text.indexOf(q("\tLoadSettings: HisD"));
        if (at > 0)
            text = text.mid(at);
        if (text.contains(q("OnInitialUpdate()")) || text.startsWith(q("\tInitialUpdate:")) ||
            text.startsWith(q("\tLoadSettings: HisD")) || text.contains(q("CheckForUpdates-")))
            lines.append(text.startsWith(q("\tInitialUpdate: IMC =")) ? q("\tInitialUpdate: IMC =") : text);
    }
    return lines;
}

TEST_F(MainWindowStartupTest, FirstUpdateWithTheRealComponents)
{
    platform::ui::ModalScript script;
    CSheartailAppApp app;
    app.SetArguments({q("clipwright"), q("-openjoinwnd"), q("-loadjlist")});
    ASSERT_TRUE(app.InitInstance());
    auto *view = dynamic_cast<CSheartailAppView *>(app.GetMainView());
    ASSERT_NE(view, nullptr);
    // The start-up commands are on their way: they reach the view's map once each, in order.
    QStringList commands;
    view->MapCommand(33073, [&commands] { commands.append(q("33073")); });
    view->MapCommand(33081, [&commands] { commands.append(q("33081")); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(commands, (QStringList{q("33073"), q("33081")}));

    EXPECT_TRUE(app.GetMainWnd()->isVisible());
    EXPECT_NE(view->GetEditEngine(), nullptr);
    EXPECT_NE(view->GetEngineConfig(), nullptr);
    EXPECT_NE(view->GetSlider().Control(), nullptr);
    EXPECT_FALSE(app.AreComponentsMissing()) << app.GetMissingComponents().join(u',').toStdString();
    EXPECT_TRUE(script.asked().empty());
    // The progress window's summary reads before any run has made its window: a new window's.
    EXPECT_EQ(clipwright::test::topWindow<CDialogProgress>(view->GetWidget()), nullptr);
    EXPECT_FALSE(view->GetProgressText().isEmpty());
    EXPECT_EQ(view->GetProgressText(), CDialogProgress().GetProgressSummary());

    // The component table: the key-frame manager, the engine, then the engine's own list, with
    // no blanked entry among them and each component once (the engine lists itself too).
    auto *frame = dynamic_cast<CMainFrame *>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetComponentInfoCount(), 1);
    EXPECT_EQ(frame->GetComponentInfo(0).name, q("Korvane Key Frame Manager Filter"));
    EXPECT_EQ(frame->GetComponentInfo(1).name, q("Korvane Video Editing Engine"));
    QStringList rows;
    for (int i = 0; i <= frame->GetComponentInfoCount(); ++i) {
        SCOPED_TRACE(i);
        const CMainFrame::ComponentInfo row = frame->GetComponentInfo(i);
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_TRUE(row.path.endsWith(q(".so")));
        EXPECT_FALSE(rows.contains(row.name + u'|' + row.path)) << "listed twice";
        rows << row.name + u'|' + row.path;
    }

    // The main window as the user first sees it.
    const QString review = clipwright::test::TestEnv::binDir() + q("/../review");
    QDir().mkpath(review);
    const QPixmap shot = app.GetMainWnd()->grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(review).absoluteFilePath(q("shell_main_window.png"))));

    app.ExitInstance();
    const QStringList lines = firstUpdateLines(readFile(m_logFolder + q("/Clipwright.log")));
    const QStringList expected{q("CSheartailAppView::OnInitialUpdate()-IN"), q("\tLoadSettings: HisD = 0"),
                                  q("\tLoadSettings: HisD Created"), q("\tLoadSettings: HisD OwnerSet"),
                                  q("\tInitialUpdate: LoadComps hr =0"), q("\tInitialUpdate: IMC ="),
                                  q("\tInitialUpdate: Set SP"), q("\tInitialUpdate: Get Ver1"),
                                  q("\tInitialUpdate: Get Ver2"), q("\tInitialUpdate: Sort"),
                                  q("\tInitialUpdate: FindSilent"), q("CSheartailAppView::CheckForUpdates-IN"),
                                  q("CSheartailAppView::CheckForUpdates-OUT"),
                                  q("CSheartailAppView::OnInitialUpdate()-OUT")};
    // The resource switch of the first update, its texts run together.
    EXPECT_TRUE(readFile(m_logFolder + q("/Clipwright.log"))
                    .contains("CSheartailAppView::SwitchResourcesByMode startSwitchResourcesByMode SetLocale = 1"
                              "CSheartailAppView::SwitchResourcesByMode end"));
    EXPECT_EQ(lines.join(u'|').toStdString(), expected.join(u'|').toStdString())
        << readFile(m_logFolder + q("/Clipwright.log")).toStdString();
}

} // namespace
