/*
 * Runs the version check on a worker thread, either on the user's command or by itself when the
 * reminder is due, and brings the outcome back to the GUI thread. The manual way pumps events
 * until the worker is done, then shows a modal window or an error box. The automatic way posts its
 * result to a receiver object and stays silent unless a newer version was found. Both join their
 * worker before anything it refers to goes away.
 */
#include "about/UpdateCheckRun.h"

#include "about/DialogUpdates.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/VersionTexts.h"
#include "platform/base/PostCall.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <thread>

namespace {

// Longer than a download may take, so the wait ends with the download.
constexpr std::uint32_t kManualWaitMs = 40'000;

bool g_manualCheckRunning = false; // GUI thread

} // namespace

bool IsManualUpdateCheckRunning()
{
    return g_manualCheckRunning;
}

int CheckForUpdatesAndShow(const QString &installedVersion, QWidget *mainWindow)
{
    // The wait serves events, so the command can come again meanwhile: one check at a time.
    if (g_manualCheckRunning)
        return 1;
    g_manualCheckRunning = true;
    // The window may be closed while the check waits; its answer is then shown to nobody.
    const QPointer<QWidget> window(mainWindow);
    // A window that was hidden from the start does not count as closed; only one that was visible
    // and no longer is, or that was destroyed, ends the wait early.
    const bool shown = mainWindow && mainWindow->isVisible();
    const auto closed = [&] { return mainWindow && (!window || (shown && !window->isVisible())); };
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    // Needs no atomic: the worker writes it before it ends, and it is read only after the join.
    int result = -1;
    std::thread worker([&] {
        result = DialogUpdates::VerifyLatestVersion(installedVersion, &stop);
        done = true;
    });
    // False means the time ran out, so the download is told to give up; otherwise the join below
    // would go on waiting for it.
    if (!platform::ui::WaitPumping([&] { return done.load() || closed(); }, kManualWaitMs))
        stop = true;
    const bool abandoned = closed();
    if (abandoned)
        stop = true;
    worker.join();
    // Cleared before the box or window opens, so those do not count as a running check.
    g_manualCheckRunning = false;
    if (abandoned)
        return 1;
    if (result == -1) {
        platform::ui::MessageBox(window,
                                 GetLocalizedString("spl_err_update", "Error occured during checking updates"),
                                 QString::fromUtf16(kProductName), MB_OK | MB_ICONERROR);
    } else {
        DialogUpdates dialog;
        dialog.DoModal();
    }
    return 1;
}

// The receiver is made here, on the GUI thread, because a QObject belongs to the thread that
// creates it.
AutomaticUpdateCheck::AutomaticUpdateCheck(ShowUpdates show)
    : m_show(std::move(show)), m_receiver(std::make_unique<QObject>())
{}

AutomaticUpdateCheck::~AutomaticUpdateCheck()
{
    Stop();
}

void AutomaticUpdateCheck::Start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this] { Run(); });
}

void AutomaticUpdateCheck::Stop()
{
    // The flag goes first to shorten the join, and the receiver goes last because the worker still
    // uses its pointer until it has ended.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_receiver.reset(); // drops a result still queued for it
}

void AutomaticUpdateCheck::Run()
{
    const QString installed = GetInstalledVersion();
    if (DialogUpdates::IsReminderDue()) {
        // Both 0 and -1 end in the FALSE log line, so a failed automatic check shows no error.
        if (DialogUpdates::VerifyLatestVersion(installed, &m_stop) == 1) {
            g_Logger << u"DialogUpdates::VerifyLatestVersion TRUE \r\n";
            platform::PostToGuiThread(m_receiver.get(), [this] {
                if (m_show) {
                    m_show();
                } else {
                    m_dialog = std::make_unique<DialogUpdates>();
                    m_dialog->Create();
                    m_dialog->ShowWindow(true);
                }
            });
        } else {
            g_Logger << u"DialogUpdates::VerifyLatestVersion FALSE \r\n";
        }
    }
    // Also set when no check was due. A posted result may still be waiting for the GUI thread at
    // this point.
    m_finished = true;
}
