#pragma once

#include "dialogs/DialogIds.h"
#include "dialogs/PlacementRequests.h"

#include "observer/CObserved.h"
#include "media/IIndexProgress.h"
#include "platform/base/Unknown.h"
#include "platform/ui/Dialog.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace controls {
class CSkinButton;
class CSkinProgress;
class CSkinStatic;
} // namespace controls

// What the progress window's Cancel asks of an indexing run that is not an engine job.
class IWMIndexer : public platform::IUnknown
{
public:
    virtual HRESULT Cancel() = 0;
};

// The one progress window of every long operation: status line by operation code, overall bar,
// elapsed and remaining time, up to three detail lines, Cancel, Hide and a details toggle. Its
// owner polls the job and copies the values in. Widgets and timer 1 on the GUI thread; the count,
// index, percentage, name and stop setters and IsCancelled/IsStopped may be called from workers
// (values are atomics or guarded by m_lock; the refresh they cause is posted to the GUI thread).
class CDialogProgress : public platform::ui::Dialog, public HelperClasses::CObserved, public IIndexProgress
{
public:
    using Clock = std::function<std::uint32_t()>;

    explicit CDialogProgress(QWidget *owner = nullptr);
    CDialogProgress(int operation, QWidget *owner);
    ~CDialogProgress() override;

    // Attach(QWidget *) adopts a window, Attach(CObserver *) adds an observer.
    using platform::ui::Dialog::Attach;
    using HelperClasses::CObserved::Attach;

    // Millisecond tick count used for the times (tests step it by hand).
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    bool Create(int templateId, QWidget *owner);
    int DoModal();
    void BeginRun();
    void SetOperation(int operation);
    void Finish(int result);
    void SetStopped(int stopped);

    void SetEditEngineControl(IEditEngineControl *engine) override;
    void ReleaseEditEngineControl() { SetEditEngineControl(nullptr); }
    void SetWMIndexer(IWMIndexer *indexer);
    void ReleaseWMIndexer() { SetWMIndexer(nullptr); }

    void SetInputCount(int count) { m_nInputCount = count; }
    void SetOutputCount(int count) { m_nOutputCount = count; }
    void SetTaskCount(int count) { m_nTaskCount = count; }
    void SetCurrentInput(int index);
    void SetCurrentOutput(int index);
    void SetCurrentTask(int index);
    void SetPercent(int percent) override;
    void SetInputPercent(int percent);
    void SetOutputPercent(int percent);
    void SetInputFileName(const QString &name);
    void SetOutputFileName(const QString &name);
    void SetBatchTitle(const QString &title);
    void SetMoveParent(bool move) { m_bMoveParent = move; }
    // Puts the shown window back at its offset from its owner's window after the user moved the owner,
    // on the work area; the owner is not moved in turn. A report of a place this window asked for the
    // owner, late or repeated, leaves it where it is. Both positions are those of the windows' frames.
    void KeepBesideOwner();
    void SetMinimized(int minimized);
    // The Cancel, Hide and details buttons in the interface language.
    void RetranslateButtons();

    int GetOperation() const { return m_nOperation; }
    int GetCurrentInput() const { return m_nCurrentInput; }
    int GetCurrentOutput() const { return m_nCurrentOutput; }
    int GetCurrentTask() const { return m_nCurrentTask; }
    int GetPercent() const { return m_nPercent; }
    int GetInputPercent() const { return m_nInputPercent; }
    QString GetInputFileName() const;
    QString GetOutputFileName() const;
    bool IsStopped() override { return m_nStopped != 0; }
    bool IsCancelled() const { return m_nCancelled != 0; }
    std::uint32_t GetElapsedTime() const { return m_nElapsed; }
    bool IsMinimized() const { return m_nMinimized != 0; }
    bool IsRunFinished() const;
    QString GetProgressSummary() const;
    bool IsRunning() const { return m_bRunning; }

    // The buttons' handlers; Cancel returns the engine's failure when its Stop fails.
    HRESULT OnButtonCancel();
    void OnButtonHide();
    void OnButtonDetails();

    // Texts as shown (for the owner's tip and for tests).
    QString GetStatusText() const;
    QString GetLabelText(int id) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnPaint(QPainter &painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    void init(int operation, QWidget *owner);
    void UpdateStatusTexts();
    void UpdateTimes();
    void RecalcLayout();
    void UpdateVisibility();
    void UpdateDetailsButtonText();
    QWidget *ownerWindow() const;
    void OnMove();
    // Moves this window's frame to `frame`, as the program's own move: the owner does not follow it.
    void placeSelf(const QPoint &frame);
    // Asks the window system to put the owner's frame at `meant`, allowing for the learned skew.
    void askOwnerTo(const QPoint &meant);
    // Where the owner stands at the place a request asked rather than the one it meant, forgets the
    // skew and asks again.
    void reaskOwnerIfTakenAsAsked(const dialogs::PlacementRequests::Report &report);
    // The window system reported a window (this one or the owner) with its client area at `client`.
    void OnWindowSystemMove(const QWidget &window, const QPoint &client);
    // Where the owner's frame goes when it is to stand at `offset` from this window's: on the work area.
    QPoint ownerPlaceFor(const QPoint &offset) const;
    void OnShowWindow(bool show);
    void requestRefresh();
    static void raiseTo(std::atomic<int> &value, int percent);
    QString countCaption(const char *key, const char *text, int index, int count, bool colon) const;
    std::uint32_t now() const { return m_clock(); }

    // Written by the GUI thread (Cancel, BeginRun) and read by workers.
    std::atomic<int> m_nCancelled{0};
    std::atomic<int> m_nStopped{0};
    std::atomic<int> m_nOperation{ProgressOperation::Trim};
    std::atomic<int> m_nCurrentInput{0};
    std::atomic<int> m_nCurrentOutput{0};
    std::atomic<int> m_nInputCount{0};
    std::atomic<int> m_nOutputCount{0};
    std::atomic<int> m_nCurrentTask{0};
    std::atomic<int> m_nTaskCount{0};
    std::atomic<int> m_nPercent{0};
    std::atomic<int> m_nInputPercent{0};
    std::atomic<int> m_nOutputPercent{0};

    // Guards the names, the batch title and the held engine.
    mutable std::mutex m_lock;
    QString m_strInputFileName;
    QString m_strOutputFileName;
    QString m_strBatchTitle;
    platform::ComPtr<IEditEngineControl> m_pIEditEngineControl;

    // GUI thread only from here.
    platform::ComPtr<IWMIndexer> m_pWMIndexer;
    int m_nMinimized = 1;
    bool m_bMoveParent = true;
    bool m_bMovingOwner = false; // set while this window moves its owner
    // The places asked for this window and for its owner that the window system has yet to report:
    // any other place either is reported at is a move of the user's (by this window's surface or
    // through the window manager), which the other window follows.
    dialogs::PlacementRequests m_selfAsked;
    dialogs::PlacementRequests m_ownerAsked;
    QPoint m_ownerOffset; // from the owner window's frame to this window's frame
    QPoint m_shownAt;     // where this window was shown: moves before it is on the screen are the
                          // window system's placing, and the window goes back there
    bool m_bOnScreen = false; // exposed since it was last shown
    // Hears the window system's reports of both windows (their QWindow's moves) while shown.
    std::unique_ptr<QObject> m_reports;
    // How far the window system last put the owner from where it was asked (a frame it adds), taken
    // off the next request so that the owner lands where meant.
    QPoint m_ownerSkew;
    std::uint32_t m_nStart = 0;
    std::uint32_t m_nElapsed = 0;
    int m_nLastEstimate = -1;
    std::uint32_t m_nEstimateAt = 0; // the elapsed time the last estimate was made at
    int m_nHoldCount = 0;
    // (elapsed ms, percent) of the last few seconds' updates: the work's recent rate.
    std::deque<std::pair<std::uint32_t, int>> m_recent;
    bool m_bDetailsPresent = false;
    bool m_bRunning = false;
    QPointer<QWidget> m_owner;
    Clock m_clock;
    // The context of refreshes posted by workers: lives exactly as long as this object.
    std::unique_ptr<QObject> m_poster;

    controls::CSkinProgress *m_overall = nullptr;
    controls::CSkinProgress *m_inputBar = nullptr;
    controls::CSkinProgress *m_outputBar = nullptr;
    controls::CSkinButton *m_cancel = nullptr;
    controls::CSkinButton *m_hide = nullptr;
    controls::CSkinButton *m_details = nullptr;
    controls::CSkinStatic *m_status = nullptr;
    controls::CSkinStatic *m_percent = nullptr;
    controls::CSkinStatic *m_inputCaption = nullptr;
    controls::CSkinStatic *m_outputName = nullptr;
    controls::CSkinStatic *m_elapsed = nullptr;
    controls::CSkinStatic *m_remaining = nullptr;
    controls::CSkinStatic *m_batchCaption = nullptr;
    controls::CSkinStatic *m_batchTitle = nullptr;
    controls::CSkinStatic *m_outputCaption = nullptr;
    controls::CSkinStatic *m_inputName = nullptr;
    controls::CSkinStatic *m_taskLine = nullptr;
};

// The program's one progress window; its window is made on first use.
CDialogProgress &GlobalProgressDialog();
