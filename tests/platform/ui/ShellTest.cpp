/*
 * Checks how addresses, files and programs are handed to the desktop, how tray clicks come back as
 * messages, and how screens and popups report themselves. The desktop tests install callbacks in
 * the slot that the free functions go through, then compare both the returned value and the
 * recorded lists. Installation is scoped, so each recorder must outlive the calls made in its
 * test. The tray test needs a running message loop, because the clicks are collected by a window
 * procedure.
 */
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Popups.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Window.h"

#include "common/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

using namespace platform::ui;

namespace {

// Records what would have reached the desktop, and puts the real desktop back afterwards.
struct RecordingShell
{
    std::vector<QUrl> opened;
    std::vector<QStringList> started;
    std::vector<QStringList> shown;
    bool fileManagerAnswers = true;
    // Declared last on purpose: its initialiser calls recording(), whose callbacks write to the
    // members above. Those must exist before the callbacks are installed, and destruction in
    // reverse order removes the callbacks first.
    platform::ScopedService<DesktopShell> installed{DesktopShellSlot(), recording()};

    // The callbacks capture this, so the recorder must stay where it was built. Each call returns
    // a fresh set that writes to the same lists.
    DesktopShell recording()
    {
        DesktopShell h;
        h.openUrl = [this](const QUrl &u) {
            opened.push_back(u);
            return true;
        };
        h.startDetached = [this](const QString &program, const QStringList &args, const QString &) {
            // The program goes in front of its arguments, so entry 0 is what was started. The
            // third argument is not recorded.
            started.push_back(QStringList{program} + args);
            return true;
        };
        h.showItems = [this](const QStringList &uris) {
            shown.push_back(uris);
            // Read at call time, so a test can change the answer after installation.
            return fileManagerAnswers;
        };
        return h;
    }
};

} // namespace

TEST(Shell, OnlyWebAndMailAddressesAreOpened)
{
    RecordingShell shell;
    struct Row
    {
        const char *url;
        bool opens;
    };
    const Row rows[] = {
        {"https://www.example.com/download?v=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:support@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"smb://host/share", false},
        {"http:///no-host", false},
        {"", false},
        {"  https://example.com  ", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(OpenUrl(QString::fromUtf8(row.url)), row.opens);
    }
    // A refused address must not reach the desktop at all: the five rows marked true account for
    // every recorded entry.
    EXPECT_EQ(shell.opened.size(), 5u);
}

TEST(Shell, FilesAreShownByTheFileManagerElseTheirFolderOpens)
{
    RecordingShell shell;
    EXPECT_TRUE(ShowInFileManager({QStringLiteral("/data/out one.mp4")}));
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0], QStringList{QStringLiteral("file:///data/out one.mp4")});
    EXPECT_TRUE(shell.opened.empty());
    shell.fileManagerAnswers = false;
    EXPECT_TRUE(ShowInFileManager({QStringLiteral("/data/out.mp4"), QStringLiteral("/data/b.mp4")}));
    // Two files in the same folder lead to one opening of /data, not two.
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(QStringLiteral("/data")));
    EXPECT_FALSE(ShowInFileManager({}));

    // Arguments stay a list: a name with shell characters is one argument.
    const QString tricky = QStringLiteral("/data/a; rm -rf ~ $(x).mp4");
    EXPECT_TRUE(StartProgram(QStringLiteral("/usr/bin/clipwright"), {tricky}));
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0], (QStringList{QStringLiteral("/usr/bin/clipwright"), tricky}));
    EXPECT_FALSE(StartProgram(QString(), {}));

    const QString page = clipwright::test::TestEnv::makeTempDir(QStringLiteral("help")) + QStringLiteral("/index.html");
    EXPECT_FALSE(OpenLocalFile(page)); // not there
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Drops the /data folder recorded earlier, so the count below covers the page alone.
    shell.opened.clear();
    EXPECT_TRUE(OpenLocalFile(page));
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(page));
    EXPECT_FALSE(OpenLocalFile(QFileInfo(page).path())); // a folder is not a file
}

TEST(Shell, AMemberLeftEmptyIsTheRealDesktops)
{
    RecordingShell shell;
    DesktopShell partial = shell.recording();
    partial.startDetached = nullptr;
    // Installed over the recorder's own set and removed before it, being declared later. Its
    // remaining callbacks still record into shell.
    platform::ScopedService<DesktopShell> installed(DesktopShellSlot(), partial);
    // The real start of a program that does not exist fails; the recorded members still answer.
    const QString missing = clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/no-such-program");
    EXPECT_FALSE(StartProgram(missing, {}));
    EXPECT_TRUE(shell.started.empty());
    EXPECT_TRUE(OpenUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(shell.opened.size(), 1u);
}

TEST(Shell, TrayClicksReachTheOwnerAsItsCallbackMessage)
{
    struct View : QWidget, Window
    {
        View() { Attach(this); }
        std::vector<std::pair<WPARAM, LPARAM>> got;
        UINT message = RegisterWindowMessage(QStringLiteral("WM_TRAYICON_NOTIFY"));
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == message)
                got.emplace_back(w, l);
            // Recorded messages also go on to the base class, so its own handling is kept.
            return Window::WindowProc(m, w, l);
        }
    } view;
    // The 7 is the icon's id: it returns as the WPARAM, with the click or balloon code as the
    // LPARAM.
    TrayIcon tray(view.GetSafeHwnd(), view.message, 7);
    tray.SetTip(QStringLiteral("Progress information:"));
    EXPECT_EQ(tray.Tip(), QStringLiteral("Progress information:"));
    tray.Notify(WM_LBUTTONDBLCLK);
    tray.Notify(NIN_BALLOONUSERCLICK);
    ASSERT_TRUE(MessageLoop::WaitPumping([&] { return view.got.size() == 2; }, 2000));
    EXPECT_EQ(view.got[0], (std::pair<WPARAM, LPARAM>{7, WM_LBUTTONDBLCLK}));
    EXPECT_EQ(view.got[1], (std::pair<WPARAM, LPARAM>{7, NIN_BALLOONUSERCLICK}));
}

TEST(Screen, GeometryAndScale)
{
    EXPECT_GE(MonitorCount(), 1);
    EXPECT_FALSE(PrimaryScreenRect().isEmpty());
    EXPECT_TRUE(VirtualScreenRect().contains(PrimaryScreenRect()));
    EXPECT_TRUE(PrimaryScreenRect().contains(WorkArea()));
    // The primary screen's centre selects the same work area as the call without a point.
    EXPECT_EQ(WorkArea(PrimaryScreenRect().center()), WorkArea());
    EXPECT_GT(DpiScale(), 0.0);
}

TEST(Popups, ConstantAndPerPixelAlpha)
{
    // A QWidget deletes its remaining children, so the owner is declared before the popups on the
    // stack; they are destroyed first and detach from it.
    QWidget owner;
    QWidget hint;
    MakeConstantAlphaPopup(&hint, &owner, 150);
    // 150 of 255 is about 0.588; the tolerance leaves room for rounding.
    EXPECT_NEAR(hint.windowOpacity(), 150 / 255.0, 0.01);
    EXPECT_TRUE(hint.isWindow());
    EXPECT_EQ(hint.parentWidget(), &owner);

    LayeredPopup overlay(&owner, true);
    QImage art(40, 10, QImage::Format_ARGB32);
    art.fill(qRgba(49, 49, 49, 240));
    overlay.SetImage(art);
    EXPECT_EQ(overlay.size(), QSize(40, 10));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(qAlpha(overlay.Image().pixel(0, 0)), 240);
    LayeredPopup clickable(&owner, false);
    EXPECT_FALSE(clickable.testAttribute(Qt::WA_TransparentForMouseEvents));
}
