#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class DialogUpdates;
class QWidget;

// The manual check: verifies on a worker while the GUI thread waits serving its events (so the
// window repaints), then shows the error box over the main window or the updates window. Returns 1.
// GUI thread.
// While one check waits, another call returns at once; when the main window is closed or hidden
// meanwhile, the check is abandoned and nothing is shown.
int CheckForUpdatesAndShow(const QString &installedVersion, QWidget *mainWindow = nullptr);
// True while the manual check waits for its answer. GUI thread.
bool IsManualUpdateCheckRunning();

// The automatic check of a run: a worker that checks when the reminder is due and, when a newer
// version is found, has the GUI thread show the updates window without blocking the main window.
// Made, started and stopped on the GUI thread.
class AutomaticUpdateCheck
{
public:
    // Called on the GUI thread when a newer version was found.
    using ShowUpdates = std::function<void()>;

    // Without a function the updates window is shown modeless.
    explicit AutomaticUpdateCheck(ShowUpdates show = {});
    ~AutomaticUpdateCheck();
    AutomaticUpdateCheck(const AutomaticUpdateCheck &) = delete;
    AutomaticUpdateCheck &operator=(const AutomaticUpdateCheck &) = delete;

    // Starts the worker once; later calls do nothing.
    void Start();
    // Abandons a running download and joins the worker (at most the time a download needs to
    // notice the stop). A result that was not shown yet is dropped.
    void Stop();
    // True once the worker has ended.
    bool IsFinished() const { return m_finished.load(); }
    // The window shown without a function of the caller's; null before.
    DialogUpdates *GetShownDialog() const { return m_dialog.get(); }

private:
    void Run();

    ShowUpdates m_show;
    std::unique_ptr<DialogUpdates> m_dialog;
    std::unique_ptr<QObject> m_receiver; // GUI thread: the target of the worker's result
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    bool m_started = false;
};
