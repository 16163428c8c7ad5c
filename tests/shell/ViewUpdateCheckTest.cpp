// The automatic update check the view starts at its first update and stops at close.
#include "ViewAboutSupport.h"

#include "about/UpdateCheckRun.h"

#include "common/Wait.h"

#include "platform/ui/ModalHook.h"
#include "shell/panels/ToolWindowsPanel.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>

using aboutview::shownUpdatesWindows;
using aboutview::updateServer;
using aboutview::userHive;
using clipwright::test::kWaitBound;
using clipwright::test::LocalHttpServer;
using clipwright::test::waitFor;

namespace {

QByteArray answer(const QByteArray &version)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><params><param><value><struct>"
           "<member><name>Version</name><value><string>" +
           version +
           "</string></value></member><member><name>Url</name><value><string>https://e.invalid/get</string>"
           "</value></member></struct></value></param></params></methodResponse>\n";
}

// The reminder values as the updates window stores them.
QByteArray interval(std::int32_t days)
{
    const auto b = [days](int shift) {
        return QByteArray::number((static_cast<std::uint32_t>(days) >> shift) & 0xff, 16).rightJustified(2, '0');
    };
    return "\"URemainderInterval\"=hex:" + b(0) + ',' + b(8) + ',' + b(16) + ',' + b(24) + '\n';
}

QByteArray checkedToday()
{
    const QDate today = QDate::currentDate();
    const auto b = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0'); };
    return "\"URemainderLast\"=hex:" + b(today.year() - 2010) + ',' + b(today.month()) + ',' + b(today.day()) + ",00\n";
}

class ViewUpdateCheck : public aboutview::ProgramTest
{};

} // namespace

// The first update starts the check; it asks the server only when the reminder is due, and a newer
// version shows the updates window from the GUI thread, modeless, while the main window goes on
// working.
TEST_F(ViewUpdateCheck, FirstUpdateChecksWhenDue)
{
    struct Row
    {
        const char *name;
        QByteArray product;
        bool asks;
    };
    const Row rows[] = {
        {"no interval chosen", QByteArray(), false},
        {"never", interval(-1), false},
        {"every 7 days, checked today", interval(7) + checkedToday(), false},
        {"due, newer", interval(0), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.asks)
            updateServer().enqueue(LocalHttpServer::ok(answer("2.0")));
        const int before = updateServer().connectionCount();
        platform::ui::ModalScript script;
        start(userHive(row.product));
        const AutomaticUpdateCheck *check = m_view->panels().toolWindows.updateCheck();
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(waitFor([&] { return check->IsFinished(); }, kWaitBound, "the automatic check's end"));
        if (row.asks) {
            ASSERT_TRUE(waitFor([] { return shownUpdatesWindows().size() == 1; }, kWaitBound, "the updates window"));
            DialogUpdates *shown = shownUpdatesWindows().front();
            EXPECT_EQ(shown, check->GetShownDialog());
            EXPECT_EQ(shown->GetWidget()->thread(), qApp->thread());
            EXPECT_TRUE(shown->GetBrowser()->toPlainText().contains(QStringLiteral("Version 2.0 has been")))
                << shown->GetBrowser()->toPlainText().toStdString();
            // Nothing modal: the main window takes input and the view serves its commands.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_TRUE(m_app->GetMainWnd()->isEnabled());
            bool served = false;
            m_view->MapCommand(33073, [&served] { served = true; });
            m_view->PostMessage(WM_COMMAND, 33073, 0);
            EXPECT_TRUE(waitFor([&] { return served; }, kWaitBound, "the view's command"));
        } else {
            EXPECT_TRUE(shownUpdatesWindows().empty());
        }
        EXPECT_EQ(updateServer().connectionCount() - before, row.asks ? 1 : 0);
        EXPECT_TRUE(script.asked().empty());
        stop();
        EXPECT_TRUE(shownUpdatesWindows().empty()) << "the window closes with the program";
    }
}

// Closing while the server holds its answer abandons the download: the worker is joined long before
// the download's own time limit, and no window appears afterwards.
TEST_F(ViewUpdateCheck, ClosingJoinsAWaitingCheck)
{
    LocalHttpServer::Answer held = LocalHttpServer::ok(answer("3.0"));
    held.hold = true;
    updateServer().enqueue(held);
    const int before = updateServer().connectionCount();
    start(userHive(interval(0)));
    ASSERT_TRUE(waitFor([&] { return updateServer().connectionCount() > before; }, kWaitBound, "the request"));
    ASSERT_FALSE(m_view->panels().toolWindows.updateCheck()->IsFinished());

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m_view->PrepareClose());
    EXPECT_LT(clock.elapsed(), 15'000) << "the download's own limit is 30 s";
    EXPECT_EQ(m_view->panels().toolWindows.updateCheck(), nullptr);
    updateServer().release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownUpdatesWindows().empty());
}
