// The About box: its texts, the copied version text, the button row and the update check it runs.
#include "about/CAboutDlg.h"
#include "about/DialogUpdates.h"

#include "AboutTestSupport.h"

#include "controls/CHyperlink.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include <QCursor>
#include <QScreen>
#include <QTimer>

using about_test::answerXml;
using about_test::click;
using about_test::HiveTest;
using about_test::saveReview;
using about_test::sharedServer;
using clipwright::test::LocalHttpServer;
using platform::ui::Dialog;
using platform::ui::ModalScript;

namespace {

// The skin root is a member, so it is set when the fixture is constructed, before SetUp and before
// a dialog exists, and is reset after the test's dialogs are gone.
class AboutBox : public HiveTest
{
    about_test::SkinRoot m_skin;
};

} // namespace

TEST_F(AboutBox, VersionLabelAndCopiedText)
{
    // A null version leaves the registry value out, while an empty one writes it with no text.
    // Both must give the label "Unknown".
    struct Row
    {
        QString version; // null: no value
        QString label;
    };
    const Row rows[] = {
        {QStringLiteral("1.2.3"), QStringLiteral("Installed version: 1.2.3")},
        {QString(), QStringLiteral("Installed version: Unknown")},
        {QStringLiteral(""), QStringLiteral("Installed version: Unknown")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        writeMachine(row.version, QString());
        // The clipboard is overwritten for each row. The last two rows expect the same text, so
        // without this the third would pass on what the second had copied.
        ASSERT_TRUE(platform::ui::SetClipboardText(QStringLiteral("before")));
        ModalScript script;
        // The answer is registered before DoModal, which blocks until the dialog closes; the
        // checks run inside the handler while the box is open, and its return value becomes
        // DoModal's result.
        script.answerDialog(CAboutDlg::kTemplateId, [&](Dialog &dialog) {
            auto &about = static_cast<CAboutDlg &>(dialog);
            EXPECT_EQ(about.GetVersionLabel()->GetText(), row.label);
            EXPECT_EQ(dialog.GetWidget()->windowTitle(), QStringLiteral("About  Clipwright"));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CAboutDlg::kCopyVersionId, BN_CLICKED));
            return IDOK;
        });
        CAboutDlg about;
        EXPECT_EQ(about.DoModal(), IDOK);
        // The copied text is the product name, a space, a CR LF pair and then the very label
        // shown, so the two cannot differ in how they word a missing version.
        EXPECT_EQ(platform::ui::GetClipboardText(), QStringLiteral("Clipwright \r\n") + row.label);
    }
}

// One row at y 390 centred on x 199, two pixels apart: CHECK UPDATE, COPY VERSION INFO, CLOSE.
TEST_F(AboutBox, ButtonRowAndReview)
{
    writeMachine(QStringLiteral("1.2.3"), QString());
    ModalScript script;
    script.answerDialog(CAboutDlg::kTemplateId, [&](Dialog &dialog) {
        std::vector<QRect> row;
        for (const int id : {CAboutDlg::kCheckUpdateId, CAboutDlg::kCopyVersionId, IDOK}) {
            QWidget *button = dialog.GetDlgItem(id);
            // EXPECT with an explicit return is used because the handler returns an int, and a
            // failing ASSERT would expand to a return without a value.
            EXPECT_NE(button, nullptr) << id;
            if (!button)
                return IDOK;
            EXPECT_EQ(button->geometry().top(), 390);
            row.push_back(button->geometry());
        }
        // QRect::right() is the last pixel inside the rectangle, so 1 leads to the first pixel
        // outside and 2 more is the gap. A button at left 10 with width 100 has right 109, and its
        // neighbour must start at 112.
        EXPECT_EQ(row[1].left(), row[0].right() + 1 + 2);
        EXPECT_EQ(row[2].left(), row[1].right() + 1 + 2);
        // The centre is taken from the outer edges of the whole row, which need not be the middle
        // of the second button. One pixel of tolerance covers the rounding of an odd total width.
        EXPECT_LE(std::abs((row[0].left() + row[2].right() + 1) / 2 - 199), 1);
        EXPECT_EQ(static_cast<controls::CSkinButton *>(dialog.GetDlgItem(CAboutDlg::kCopyVersionId))->ShownCaption(),
                  QStringLiteral("COPY VERSION INFO"));
        EXPECT_EQ(dialog.GetWidget()->size(), QSize(399, 431));
        saveReview(dialog.GetWidget(), QStringLiteral("about_box"));
        return IDOK;
    });
    CAboutDlg about;
    about.DoModal();
    EXPECT_TRUE(script.unanswered().empty());
}

// No web-site address ships: a click on the link opens nothing.
TEST_F(AboutBox, WebLinkOpensNothing)
{
    // Declared outside the block so that it outlives the replaced shell, whose openUrl writes to
    // it by reference.
    QStringList opened;
    {
        // Starts from a copy of the current shell, so only openUrl is replaced and the other
        // services stay as they were.
        platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
        shell.openUrl = [&](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        platform::ScopedService installed(platform::ui::DesktopShellSlot(), shell);
        ModalScript script;
        script.answerDialog(CAboutDlg::kTemplateId, [&](Dialog &dialog) {
            controls::CHyperlink *link = static_cast<CAboutDlg &>(dialog).GetWebLink();
            EXPECT_EQ(link->GetUrl(), QString());
            // The layout is computed first because the click is aimed at the centre of the text
            // rectangle it yields.
            link->CalcLayout();
            click(link, link->GetTextRect().center());
            return IDOK;
        });
        CAboutDlg about;
        about.DoModal();
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

// CHECK UPDATE is disabled while the server holds its answer, then the result is shown and the
// button is enabled again.
TEST_F(AboutBox, CheckUpdateDisabledWhileChecking)
{
    LocalHttpServer &server = sharedServer();
    LocalHttpServer::Answer held = LocalHttpServer::ok(answerXml("2.0", "https://e.invalid/"));
    // The server keeps this answer back until release() is called, which gives the test a moment
    // when the check is surely still running.
    held.hold = true;
    server.enqueue(held);
    // The server is shared with other tests and may already have logged requests, so the new one
    // is recognised by the count rising above this value.
    const auto before = server.requests().size();
    // The starting values are the failing ones: if the timer never sees the request, the
    // expectations after the dialog do not hold.
    bool enabledWhileWaiting = true;
    bool sawTheRequest = false;
    bool enabledAfter = false;
    ModalScript script;
    // The result window opens while the check command is still being handled, so its answer has to
    // be registered beforehand too.
    script.answerDialog(DialogUpdates::kTemplateId, IDCANCEL);
    script.answerDialog(CAboutDlg::kTemplateId, [&](Dialog &dialog) {
        auto &about = static_cast<CAboutDlg &>(dialog);
        QTimer poll;
        poll.setInterval(10);
        // Runs from the event loop that turns while the command below waits for the server. The
        // button's state must be read before release(), as the answer would let the check end and
        // enable it again; the flag makes this happen once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (server.requests().size() > before && !sawTheRequest) {
                sawTheRequest = true;
                enabledWhileWaiting = about.GetCheckUpdateButton()->isEnabled();
                server.release();
            }
        });
        poll.start();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CAboutDlg::kCheckUpdateId, BN_CLICKED));
        // SendMessage returns only when the command has been handled, the result window included,
        // so this is the state after the whole check.
        enabledAfter = about.GetCheckUpdateButton()->isEnabled();
        return IDOK;
    });
    CAboutDlg about;
    about.DoModal();
    EXPECT_TRUE(sawTheRequest);
    EXPECT_FALSE(enabledWhileWaiting);
    EXPECT_TRUE(enabledAfter);
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked().back().dialogId, DialogUpdates::kTemplateId);
}

// Both self-moved windows follow a drag by their body and stay put while the cursor is below the
// bottom of the work area.
TEST_F(AboutBox, DraggingByTheBody)
{
    writeMachine(QStringLiteral("1.2.3"), sharedServer().url(QStringLiteral("/version")));
    auto drag = [](Dialog &dialog) {
        QWidget *w = dialog.GetWidget();
        const QPoint start = w->pos();
        // The window is grabbed at (50, 60). Moving the cursor to (80, 80) in the window's
        // coordinates must shift it by the difference, (30, 20).
        dialog.SendMessage(WM_LBUTTONDOWN, 1, MAKEPOINTLPARAM(50, 60));
        QCursor::setPos(w->mapToGlobal(QPoint(80, 80)));
        dialog.SendMessage(WM_MOUSEMOVE, 1, MAKEPOINTLPARAM(80, 80));
        EXPECT_EQ(w->pos(), start + QPoint(30, 20));
        const QRect area = w->screen()->availableGeometry();
        QCursor::setPos(QPoint(area.center().x(), area.bottom() + 5));
        // Checked on its own, since a desktop that confines the cursor to the work area would
        // otherwise make the next check pass without testing anything.
        EXPECT_GT(QCursor::pos().y(), area.bottom()) << "the cursor could not be placed below the work area";
        if (QCursor::pos().y() > area.bottom()) {
            // The message carries the cursor's point, as the toolkit's own move would.
            const QPoint below = w->mapFromGlobal(QCursor::pos());
            dialog.SendMessage(WM_MOUSEMOVE, 1, MAKEPOINTLPARAM(below.x(), below.y()));
            EXPECT_EQ(w->pos(), start + QPoint(30, 20)) << "moved below the work area";
        }
        dialog.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(80, 80));
        // The button is up now. A window still held at (50, 60) would move on by (50, 40) for a
        // cursor at (100, 100).
        QCursor::setPos(w->mapToGlobal(QPoint(100, 100)));
        dialog.SendMessage(WM_MOUSEMOVE, 0, MAKEPOINTLPARAM(100, 100));
        EXPECT_EQ(w->pos(), start + QPoint(30, 20)) << "moved after the release";
        return IDCANCEL;
    };
    ModalScript script;
    script.answerDialog(CAboutDlg::kTemplateId, drag);
    script.answerDialog(DialogUpdates::kTemplateId, drag);
    CAboutDlg about;
    about.DoModal();
    DialogUpdates updates;
    updates.DoModal();
    EXPECT_EQ(script.asked().size(), 2u);
}
