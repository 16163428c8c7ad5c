// The updates window, the upgrade notice and the manual and automatic checks that open them.
#include "about/CheckUpdate.h"
#include "about/DialogUpdates.h"
#include "about/UpdateCheckRun.h"

#include "AboutTestSupport.h"

#include "common/Wait.h"
#include "controls/CSkinComboButton.h"
#include "controls/CHyperlink.h"
#include "platform/ui/Look.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <cmath>

using about_test::answerXml;
using about_test::click;
using about_test::HiveTest;
using about_test::saveReview;
using about_test::sharedServer;
using clipwright::test::kWaitBound;
using clipwright::test::LocalHttpServer;
using clipwright::test::waitFor;
using platform::ui::Dialog;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;

namespace {

// The markup of the server's answer, not of the page. ReviewPages looks for "Crash on start" in
// the displayed text, so that wording must stay the same in both places.
const QByteArray kNotes = R"(<group title="Fixed"><line>Crash on start</line></group>)";

// Records what would be opened in the browser.
class OpenedUrls
{
public:
    // Declared ahead of m_installed, so it is built before the recording function is installed and
    // destroyed after m_installed. It stays empty when a link opens nothing, which the rows with
    // {} in DownloadLink rely on.
    QStringList urls;

private:
    // Starts from a copy of the service now in the slot and replaces openUrl alone, so the other
    // functions keep working. The function holds this, so the object must stay in place while it
    // is installed.
    platform::ui::DesktopShell recording()
    {
        platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
        // The previous openUrl is not called from here, so clicking a link in a test starts no
        // browser.
        shell.openUrl = [this](const QUrl &url) {
            urls << url.toString();
            return true;
        };
        return shell;
    }
    platform::ScopedService<platform::ui::DesktopShell> m_installed{platform::ui::DesktopShellSlot(), recording()};
};

class UpdatesWindow : public HiveTest
{
protected:
    about_test::SkinRoot m_skin;

    // Loads the shared checker with an answer, as a check made before the window opens.
    void answer(const QByteArray &version, const QByteArray &url, int expected)
    {
        // Queued before the call below, because that call makes the request and returns its result
        // directly.
        sharedServer().enqueue(LocalHttpServer::ok(answerXml(version, url, kNotes)));
        // The installed version is fixed at 1.5, so callers expect 1 for 1.6 or 2.0 and 0 for 1.5
        // itself. ASSERT_EQ leaves this helper only; the calling test carries on after a failure.
        ASSERT_EQ(DialogUpdates::VerifyLatestVersion(QStringLiteral("1.5")), expected);
    }
};

} // namespace

TEST(UpdatesPage, FilledInOnePass)
{
    // The notes are finished HTML and must reach the page unchanged, while the version strings are
    // plain text and must be escaped.
    const QString notes = QStringLiteral("<b>Fixed</b>:<ul><li>a &lt;b&gt;</li></ul>");
    // The "%s" shows that an inserted version is not read as a format again: it must come out as
    // it went in, while "<i>" becomes "&lt;i&gt;".
    const QString newer = DialogUpdates::BuildPage(true, QStringLiteral("2.0 %s <i>"), QStringLiteral("1.5"), notes);
    EXPECT_TRUE(newer.contains(QStringLiteral("<h3>New version of Clipwright</h3>"))) << newer.toStdString();
    EXPECT_TRUE(newer.contains(QStringLiteral("<p>Version 2.0 %s &lt;i&gt; has been released.</p>")))
        << newer.toStdString();
    EXPECT_TRUE(newer.contains(QStringLiteral("<p>\r\n") + notes + QStringLiteral("</p>"))) << newer.toStdString();
    // The page for a newer version names that version alone; the installed 1.5 must not appear.
    EXPECT_FALSE(newer.contains(QStringLiteral("1.5")));

    // The two version arguments differ so that the check can tell which one is shown: here it is
    // the third, the installed version, with its tags escaped.
    const QString latest =
        DialogUpdates::BuildPage(false, QStringLiteral("1.5"), QStringLiteral("1.5<script>x</script>"), notes);
    EXPECT_TRUE(latest.contains(QStringLiteral("<h3>You have the latest available version</h3>")))
        << latest.toStdString();
    EXPECT_TRUE(latest.contains(QStringLiteral("<p>Current Version 1.5&lt;script&gt;x&lt;/script&gt;.</p>")))
        << latest.toStdString();
    EXPECT_TRUE(latest.contains(notes));
    for (const QString &page : {newer, latest}) {
        EXPECT_TRUE(page.startsWith(QStringLiteral("<html><head><STYLE type=\"text/css\">BODY {")));
        EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    }
}

// Without a stored interval "Never" is shown; a choice is written at once, before the window closes.
TEST_F(UpdatesWindow, ReminderChoiceIsStoredAtOnce)
{
    answer("1.5", "https://example.invalid/get", 0);
    ModalScript script;
    // Filled inside the handler. Reading the interval after DoModal could not tell a value stored
    // at the choice from one stored on closing.
    std::int32_t whileOpen = 0;
    // The handler runs during the DoModal below, while the dialog is up, and the value it returns
    // becomes the result of DoModal.
    script.answerDialog(DialogUpdates::kTemplateId, [&](Dialog &dialog) {
        auto &updates = static_cast<DialogUpdates &>(dialog);
        controls::CSkinComboButton *combo = updates.GetReminderCombo();
        EXPECT_EQ(combo->GetWindowText(), QStringLiteral("Never"));
        EXPECT_EQ(combo->GetCount(), 5);
        click(combo, QPoint(20, 10));
        EXPECT_TRUE(combo->PopupList()->isVisible());
        auto &list = combo->PopupList()->ListBox();
        // Item 1 is "3 Days". Its place is asked from the list, so the test does not depend on row
        // heights.
        const QRect item = list.visualItemRect(list.item(1));
        // The press alone makes the choice, with no button release sent. SendMessage returns after
        // the message is handled, so the next line can check the text.
        list.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(item.center().x(), item.center().y()));
        EXPECT_EQ(combo->GetWindowText(), QStringLiteral("3 Days"));
        whileOpen = DialogUpdates::GetReminderInterval();
        // Leaving with cancel is deliberate: the 3 must still be stored afterwards, so cancelling
        // does not undo the choice.
        return IDCANCEL;
    });
    DialogUpdates dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(whileOpen, 3);
    // The interval is stored as four bytes, lowest first, so 3 is 03 00 00 00. The length is given
    // because the literal holds zero bytes, and without it the array would end after the first
    // byte.
    EXPECT_EQ(userBinary("URemainderInterval"), QByteArray("\x03\0\0\0", 4));

    // The stored choice is preselected next time.
    ModalScript again;
    again.answerDialog(DialogUpdates::kTemplateId, [](Dialog &dialog) {
        EXPECT_EQ(static_cast<DialogUpdates &>(dialog).GetReminderCombo()->GetWindowText(), QStringLiteral("3 Days"));
        return IDCANCEL;
    });
    DialogUpdates second;
    second.DoModal();
    // If the window never opened, the check inside the handler would be skipped silently. An empty
    // list shows that the handler was used.
    EXPECT_TRUE(again.unanswered().empty());
}

// The download link: across a major version only after the acknowledgement, and only https.
TEST_F(UpdatesWindow, DownloadLink)
{
    // What the test does with the upgrade notice. None also means that the notice must not appear
    // at all.
    enum class Notice { None, Cancel, Continue };
    struct Row
    {
        const char *name;
        QByteArray version, url;
        Notice notice;
        QStringList opened;
    };
    // Against the installed 1.5, version 2.0 changes the major number and brings up the notice,
    // while 1.6 does not. The rows with unusable addresses use 1.6, so their empty result comes
    // from the address and not from a cancelled notice.
    const Row rows[] = {
        {"major, cancelled", "2.0", "https://example.invalid/get/2.0", Notice::Cancel, {}},
        {"major, continued",
         "2.0",
         "https://example.invalid/get/2.0",
         Notice::Continue,
         {QStringLiteral("https://example.invalid/get/2.0")}},
        {"minor",
         "1.6",
         "https://example.invalid/get/1.6?x=1",
         Notice::None,
         {QStringLiteral("https://example.invalid/get/1.6?x=1")}},
        {"http", "1.6", "http://example.invalid/get/1.6", Notice::None, {}},
        {"no address", "1.6", "", Notice::None, {}},
        {"a local file", "1.6", "file:///usr/bin/env", Notice::None, {}},
        {"a path", "1.6", "/usr/bin/env", Notice::None, {}},
        {"no host", "1.6", "https:///get", Notice::None, {}},
        {"another scheme", "1.6", "javascript:alert(1)", Notice::None, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The window takes its version and address from the last check, so each row loads its own
        // result before the dialog is built.
        answer(row.version, row.url, 1);
        OpenedUrls opened;
        ModalScript script;
        script.answerDialog(DialogUpdates::kTemplateId, [&](Dialog &dialog) {
            auto &updates = static_cast<DialogUpdates &>(dialog);
            controls::CHyperlink *link = updates.GetDownloadLink();
            // The layout is worked out first because the click below is aimed at the middle of the
            // text, not of the whole control.
            link->CalcLayout();
            click(link, link->GetTextRect().center());
            return IDCANCEL;
        });
        if (row.notice != Notice::None) {
            script.answerDialog(CDialogUpgradeNotification::kTemplateId, [&](Dialog &notice) {
                QWidget *ok = notice.GetDlgItem(IDOK);
                EXPECT_FALSE(ok->isEnabled());
                // CheckDlgButton changes the box without telling the dialog, so the BN_CLICKED
                // command must be sent by hand before the OK button can follow.
                notice.CheckDlgButton(CDialogUpgradeNotification::kAcknowledgedId, BST_CHECKED);
                notice.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogUpgradeNotification::kAcknowledgedId, BN_CLICKED));
                EXPECT_TRUE(ok->isEnabled());
                // Unticking must disable OK again, which shows that the button follows the state
                // of the box and is not simply switched on by the first click.
                notice.CheckDlgButton(CDialogUpgradeNotification::kAcknowledgedId, BST_UNCHECKED);
                notice.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogUpgradeNotification::kAcknowledgedId, BN_CLICKED));
                EXPECT_FALSE(ok->isEnabled());
                // The box is unticked at this point, so continuing needs it ticked once more; the
                // cancel row leaves it as it is.
                if (row.notice == Notice::Continue) {
                    notice.CheckDlgButton(CDialogUpgradeNotification::kAcknowledgedId, BST_CHECKED);
                    notice.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogUpgradeNotification::kAcknowledgedId, BN_CLICKED));
                    return IDOK;
                }
                return IDCANCEL;
            });
        }
        DialogUpdates dialog;
        dialog.DoModal();
        EXPECT_EQ(opened.urls, row.opened);
        std::vector<int> asked;
        for (const ModalRequest &request : script.asked())
            asked.push_back(request.dialogId);
        // The whole list is compared, so the notice must come once and after the updates window.
        // In rows without a notice an unexpected one fails the test too.
        std::vector<int> expected{DialogUpdates::kTemplateId};
        if (row.notice != Notice::None)
            expected.push_back(CDialogUpgradeNotification::kTemplateId);
        EXPECT_EQ(asked, expected);
    }
}

// Pictures of both pages and of the notice.
TEST_F(UpdatesWindow, ReviewPages)
{
    // Written before a window is built, because the release notes link checked below takes its
    // address from here.
    writeMachine(QStringLiteral("1.5"), sharedServer().url(QStringLiteral("/version")),
                 QStringLiteral("https://example.invalid/notes"));
    for (const auto &[version, name] : {std::pair{QByteArray("2.0.1"), QStringLiteral("updates_new_version")},
                                        std::pair{QByteArray("1.5"), QStringLiteral("updates_latest_version")}}) {
        // 2.0.1 is newer than the installed 1.5 and gives 1, while 1.5 gives 0; this result
        // decides which of the two pages the window builds.
        answer(version, "https://example.invalid/get", version == "1.5" ? 0 : 1);
        ModalScript script;
        script.answerDialog(DialogUpdates::kTemplateId, [&](Dialog &dialog) {
            auto &updates = static_cast<DialogUpdates &>(dialog);
            EXPECT_EQ(updates.GetReleaseNotesLink()->GetUrl(), QStringLiteral("https://example.invalid/notes"));
            // The plain text leaves out the markup, so the checks below compare what a user would
            // read.
            const QString text = updates.GetBrowser()->toPlainText();
            EXPECT_TRUE(text.contains(version == "1.5" ? QStringLiteral("Current Version 1.5.")
                                                       : QStringLiteral("Version 2.0.1 has been released.")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Crash on start"))) << text.toStdString();
            saveReview(dialog.GetWidget(), name);
            return IDCANCEL;
        });
        DialogUpdates dialog;
        dialog.DoModal();
    }
    // The notice in the program's dark look: its link stands out from the dialog's background.
    platform::ui::ApplyProgramLook(*qApp);
    ModalScript script;
    script.answerDialog(CDialogUpgradeNotification::kTemplateId, [](Dialog &notice) {
        EXPECT_EQ(notice.GetWidget()->windowTitle(), QStringLiteral("Upgrade information"));
        controls::CHyperlink *link = static_cast<CDialogUpgradeNotification &>(notice).GetPolicyLink();
        EXPECT_EQ(link->GetWindowText(), QStringLiteral("Product's upgrade policy to the next major version"));
        saveReview(notice.GetWidget(), QStringLiteral("updates_upgrade_notice"));
        // Only the link's own rectangle is taken. Its top left pixel serves as the background
        // below, so the text must not cover that corner.
        const QImage shot = notice.GetWidget()->grab(link->geometry()).toImage();
        // Relative luminance as in the web contrast rules: each channel is made linear, then
        // weighted by how bright it looks. Black gives 0 and white gives 1.
        const auto luminance = [](QRgb rgb) {
            const auto channel = [](int v) {
                const double c = v / 255.0;
                return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
        };
        const double background = luminance(shot.pixel(0, 0));
        // 1.0 is the contrast of two equal colours, so a link drawn in the background colour stays
        // there and fails the check below.
        double best = 1.0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const double l = luminance(shot.pixel(x, y));
                // The lighter value goes on top, so the ratio works for light text on dark and the
                // reverse; black and white give 1.05 / 0.05 = 21. The maximum is kept because
                // smoothed letter edges mix both colours and would pull an average down.
                best = std::max(best, (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
            }
        // 4.5 is the usual minimum contrast for text of normal size.
        EXPECT_GE(best, 4.5) << "the link's text reads on its background";
        return IDCANCEL;
    });
    CDialogUpgradeNotification notice;
    EXPECT_EQ(notice.DoModal(), IDCANCEL);
}

// The manual check: the error box over the main window on failure, the window otherwise.
TEST_F(UpdatesWindow, ManualCheck)
{
    struct Row
    {
        const char *name;
        LocalHttpServer::Answer answer;
        bool error;
    };
    // The 404 row carries a valid body with a newer version, so the status alone must lead to the
    // error. The "{}" row is the reverse: a good status with a body that cannot be read as XML.
    const Row rows[] = {
        {"not found", LocalHttpServer::status(404, answerXml("2.0", "https://e.invalid/")), true},
        {"not XML", LocalHttpServer::ok("{}"), true},
        {"newer", LocalHttpServer::ok(answerXml("2.0", "https://e.invalid/")), false},
        {"current", LocalHttpServer::ok(answerXml("1.5", "https://e.invalid/")), false},
    };
    QWidget mainWindow;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sharedServer().enqueue(row.answer);
        ModalScript script;
        // Only the window gets an answer. In the error rows it stays unused, and the message box
        // is still recorded in asked().
        script.answerDialog(DialogUpdates::kTemplateId, IDCANCEL);
        // The result is 1 in the error rows as well, so it does not tell failure from success; the
        // recorded request does.
        EXPECT_EQ(CheckForUpdatesAndShow(QStringLiteral("1.5"), &mainWindow), 1);
        // An ASSERT, because front() below must not be called on an empty list.
        ASSERT_EQ(script.asked().size(), 1u);
        const ModalRequest &asked = script.asked().front();
        if (row.error) {
            EXPECT_EQ(asked.kind, ModalRequest::Kind::MessageBox);
            EXPECT_EQ(asked.text, QStringLiteral("Error occured during checking updates"));
            EXPECT_EQ(asked.caption, QStringLiteral("Clipwright"));
            // The mask keeps the icon bits of the style, so the choice of buttons does not affect
            // the comparison.
            EXPECT_EQ(asked.style & 0xF0u, MB_ICONERROR);
        } else {
            EXPECT_EQ(asked.kind, ModalRequest::Kind::Dialog);
            EXPECT_EQ(asked.dialogId, DialogUpdates::kTemplateId);
        }
    }
}

// The automatic check asks nothing when it is not due, and shows the window from the GUI thread
// when a newer version is found; the main window is not blocked meanwhile.
TEST_F(UpdatesWindow, AutomaticCheck)
{
    LocalHttpServer &server = sharedServer();
    struct Row
    {
        const char *name;
        // Days between checks: -1 turns the check off, and 0 makes it due even though the last one
        // was today.
        std::int32_t interval;
        // A null array selects the 500 answer below. The test uses isNull, so an empty but
        // non-null version would not do the same.
        QByteArray version;
        bool asks;
        bool shows;
    };
    const Row rows[] = {
        {"never", -1, "2.0", false, false},
        {"not due yet", 7, "2.0", false, false},
        {"due, newer", 0, "2.0", true, true},
        {"due, current", 0, "1.5", true, false},
        {"due, failing", 0, QByteArray(), true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(DialogUpdates::SetReminderInterval(row.interval));
        // With today as the last check, no days have passed: that is too few for an interval of 7
        // but enough for 0.
        ASSERT_TRUE(DialogUpdates::SaveLastCheckDate(QDate::currentDate()));
        // An answer is queued only where a request is expected. Otherwise it would stay on the
        // shared server and could be handed to a later row.
        if (row.asks)
            server.enqueue(row.version.isNull() ? LocalHttpServer::status(500)
                                                : LocalHttpServer::ok(answerXml(row.version, "https://e.invalid/")));
        // The server is shared, so its count includes earlier rows and tests; only the difference
        // belongs to this check.
        const int before = server.connectionCount();
        int shown = 0;
        // Stays false if the function is never called, which is why it can be compared with
        // row.shows at the end.
        bool onGuiThread = false;
        AutomaticUpdateCheck check([&] {
            ++shown;
            onGuiThread = QThread::currentThread() == qApp->thread();
        });
        check.Start();
        ASSERT_TRUE(waitFor([&] { return check.IsFinished(); }, kWaitBound, "the automatic check"));
        if (row.shows) {
            // The end of the check and the call on the GUI thread are separate events, so the call
            // is waited for before Stop.
            ASSERT_TRUE(waitFor([&] { return shown == 1; }, kWaitBound, "the updates window"));
        }
        check.Stop();
        EXPECT_EQ(server.connectionCount() - before, row.asks ? 1 : 0);
        EXPECT_EQ(shown, row.shows ? 1 : 0);
        EXPECT_EQ(onGuiThread, row.shows);
    }
}

// Without a function of the caller's, the window is shown modeless: no modal run at all.
TEST_F(UpdatesWindow, AutomaticCheckShowsTheWindowModeless)
{
    ASSERT_TRUE(DialogUpdates::SetReminderInterval(0));
    sharedServer().enqueue(LocalHttpServer::ok(answerXml("2.0", "https://e.invalid/", kNotes)));
    // No answers are scripted: it is here to record any modal run, and the empty list below shows
    // there was none.
    ModalScript script;
    AutomaticUpdateCheck check;
    check.Start();
    // Waits for the dialog itself and not for IsFinished, since the window can appear later than
    // the end of the check.
    ASSERT_TRUE(waitFor([&] { return check.GetShownDialog() != nullptr; }, kWaitBound, "the updates window"));
    EXPECT_TRUE(check.GetShownDialog()->IsWindowVisible());
    EXPECT_TRUE(check.GetShownDialog()->GetBrowser()->toPlainText().contains(QStringLiteral("Version 2.0 has been")));
    EXPECT_TRUE(script.asked().empty());
    check.Stop();
}

// A check still waiting for its answer at close is abandoned and joined at once.
TEST_F(UpdatesWindow, StopAbandonsAWaitingCheck)
{
    ASSERT_TRUE(DialogUpdates::SetReminderInterval(0));
    LocalHttpServer::Answer held = LocalHttpServer::ok(answerXml("2.0", "https://e.invalid/"));
    // The server keeps this answer back until release(), so the check cannot end by itself before
    // Stop.
    held.hold = true;
    sharedServer().enqueue(held);
    const int before = sharedServer().connectionCount();
    // Declared outside the block, because the check's function refers to it and the check must be
    // gone before the last comparison.
    int shown = 0;
    {
        AutomaticUpdateCheck check([&] { ++shown; });
        check.Start();
        // Without this wait, Stop could come before the request was made, and the test would not
        // cover a check that is really waiting.
        ASSERT_TRUE(waitFor([&] { return sharedServer().connectionCount() > before; }, kWaitBound, "the request"));
        check.Stop();
        // The answer is still held here, so the check can only have ended because Stop gave it up.
        EXPECT_TRUE(check.IsFinished());
    }
    // Released after the check is destroyed: even an answer that is now free to go out must not
    // lead to a shown window.
    sharedServer().release();
    EXPECT_EQ(shown, 0);
}

// The window reads the last result at once, also while another check waits for its answer.
TEST_F(UpdatesWindow, OpensWhileACheckWaitsForItsAnswer)
{
    // This finished result is the one the window must show. The held answer below has another
    // version and address, so a mix-up would be noticed.
    answer("1.6", "https://e.invalid/get", 1);
    ASSERT_TRUE(DialogUpdates::SetReminderInterval(0));
    LocalHttpServer::Answer held = LocalHttpServer::ok(answerXml("3.0", "https://e.invalid/late"));
    held.hold = true;
    sharedServer().enqueue(held);
    // Requests are counted here, not connections, so the wait below ends once the server has
    // received the request itself.
    const auto before = sharedServer().requests().size();
    AutomaticUpdateCheck check([] {});
    check.Start();
    ASSERT_TRUE(waitFor([&] { return sharedServer().requests().size() > before; }, kWaitBound, "the request"));

    QElapsedTimer clock;
    clock.start();
    ModalScript script;
    QString shown;
    script.answerDialog(DialogUpdates::kTemplateId, [&](Dialog &dialog) {
        shown = static_cast<DialogUpdates &>(dialog).GetBrowser()->toPlainText();
        return IDCANCEL;
    });
    DialogUpdates dialog;
    dialog.DoModal();
    // A wide bound for slow machines. The held answer is released only at the end of the test, so
    // a window that waited for it could not open in the normal way.
    EXPECT_LT(clock.elapsed(), 10'000);
    EXPECT_TRUE(shown.contains(QStringLiteral("Version 1.6 has been released."))) << shown.toStdString();
    EXPECT_EQ(dialog.GetDownloadUrl(), QStringLiteral("https://e.invalid/get"));
    // Shows that the other check was still waiting the whole time the window was open.
    EXPECT_FALSE(check.IsFinished());
    // Stopped before the release, so no running check is left to take over the late 3.0 answer.
    check.Stop();
    sharedServer().release();
}
