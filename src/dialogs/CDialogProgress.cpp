/*
 * Shows how far a long operation has come, with bars, file names and times, and lets the user
 * cancel, hide or fold it. Setters store percents and indexes in atomics and names under m_lock; a
 * timer on the GUI thread copies them into the controls. BeginRun disables the owner and lays the
 * window out, SetOperation starts the figures afresh, and Finish undoes the run's hold on the
 * owner. Window and owner also travel together: OnMove and KeepBesideOwner compare each move with
 * the recorded requests to tell the user's moves from the program's own.
 */
#include "dialogs/CDialogProgress.h"

#include "controls/CMemDC.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinProgress.h"
#include "controls/CSkinStatic.h"
#include "core/CSettingsStore.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"
#include "platform/base/PostCall.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QScopedValueRollback>
#include <QThread>
#include <QList>
#include <QMetaObject>
#include <QMoveEvent>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <utility>

using namespace platform::ui;
using controls::CSkinButton;
using controls::CSkinProgress;
using controls::CSkinStatic;
using namespace dialogs::progress;

namespace {

constexpr int kWidth = 463;
// The height without detail rows. RecalcLayout adds 25 for the task line and 65 each for the input
// and output parts, so an unfolded batch is 174 + 25 + 65 + 65 = 329 high.
constexpr int kBaseHeight = 174;
constexpr COLORREF kFrameColor = RGB(128, 128, 128);
constexpr COLORREF kBandColor = RGB(49, 49, 49);
constexpr COLORREF kBackgroundColor = RGB(70, 70, 70);
constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
constexpr COLORREF kRemainingColor = RGB(128, 128, 128);
// Holds 1 while the details are folded away and 0 while they are shown. SetMinimized writes it on
// a change, and OnShowWindow reads it back when the window appears.
const QString kMinimizedPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\Progress\\Minimized");

// What each operation shows and how Cancel and IsRunFinished treat it.
struct Operation
{
    // Key of the translated status text; the field after it is the English text passed with it.
    const char *key;
    const char *text;
    bool task;
    bool input;
    // Kept apart from input because some operations, such as reading the files of a join, name the
    // current file but have no percent for it.
    bool inputBar;
    // Covers caption, file name and bar together; the output part has no variant without a bar.
    bool output;
    bool notifyOnly; // Cancel only notifies (no engine Stop)
};

// A code without a case of its own, such as Trim, gets the splitting text and no detail rows, so
// the details button is hidden for it as well.
Operation operationOf(int code)
{
    static const char *const splitKey = "spl_status_splitting";
    static const char *const splitText = "Now splitting the sequence...";
    switch (code) {
    case ProgressOperation::CalcFileSize:
        return {"spl_status_calc_file_size", "Now calculating the file size...", false, false, false, false, false};
    case ProgressOperation::IndexSource:
    case ProgressOperation::Mpeg2Index:
        return {"spl_status_indexing_source_file", "Now indexing the source file...", false, false, false, false, false};
    case ProgressOperation::RemuxSource:
        return {"spl_status_remuxing_source_file", "Now remuxing the source file...", false, false, false, false, false};
    case ProgressOperation::Batch:
        return {splitKey, splitText, true, true, true, true, false};
    case ProgressOperation::Join:
        return {"spl_status_joining_files", "Joining files progress...", false, true, true, false, false};
    case ProgressOperation::RepairAsf:
        return {"spl_status_repairing_source_file", "Now repairing the source file...", false, false, false, false,
                false};
    case ProgressOperation::CheckAsf:
        return {"spl_status_validating_source_file", "Now validating the source file...", false, false, false, false,
                true};
    case ProgressOperation::IndexFolder:
        return {"spl_status_indexing_sequence", "Now indexing the sequence...", false, true, true, false, false};
    case ProgressOperation::PrepareGps:
        return {"spl_status_prepare_gps_data", "Now preparing gps data...", false, false, false, false, true};
    case ProgressOperation::PrepareGpsPerFile:
        return {"spl_status_prepare_gps_data", "Now preparing gps data...", false, true, false, false, true};
    case ProgressOperation::SplitProject:
    case ProgressOperation::SplitFiles:
        return {"spl_status_split_into_fragments", "Now splitting into fragments...", false, true, true, true, false};
    case ProgressOperation::FragmentJob:
        return {"spl_status_split_into_fragments", "Now splitting into fragments...", false, false, false, true, false};
    case ProgressOperation::ReadJoinFiles:
    case ProgressOperation::ReadSplitFiles:
    case ProgressOperation::AddToMediaLibrary:
        return {"spl_status_analyzing_source_file", "Now analyzing the source file...", false, true, false, false, true};
    default:
        return {splitKey, splitText, false, false, false, false, false};
    }
}

QString minutesSeconds(std::int64_t ms)
{
    // Minutes are not carried over into hours: 3,725,000 ms reads 62:05. Parts of a second are cut
    // off, so 999 ms reads 00:00.
    const std::int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The status line's band across the window's top; a batch line sits on its upper part.
QRect statusBand(int width)
{
    return QRect(2, 2, width - 4, 69);
}

std::uint32_t steadyMs()
{
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after about 49.7 days. Differences taken in unsigned 32-bit
    // arithmetic stay right across the wrap: from 4294967000 to 704 is 1000 ms.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Hands the window system's reports of a window's place (spontaneous moves of its QWindow, which
// come for every place the window system reports, asked for or not) and of its coming on the screen
// (an expose) to the progress window.
class WindowSystemReports : public QObject
{
public:
    using Handler = std::function<void(const QWidget &, const QPoint &)>;
    using ExposeHandler = std::function<void(const QWidget &)>;
    WindowSystemReports(Handler handler, ExposeHandler exposed)
        : m_handler(std::move(handler)), m_exposed(std::move(exposed))
    {
    }

    void watch(QWidget *window)
    {
        // A window that has no native handle yet is skipped without notice, so watch has to be
        // called once the window exists. A null window is accepted too.
        if (QWindow *handle = window ? window->windowHandle() : nullptr) {
            handle->installEventFilter(this);
            m_windows.append({handle, window});
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool moved = event->type() == QEvent::Move && event->spontaneous();
        if (!moved && event->type() != QEvent::Expose)
            return false;
        for (const auto &[handle, widget] : std::as_const(m_windows)) {
            // Both pointers are QPointers and turn null when their object is destroyed, so a
            // window that has gone is passed over.
            if (handle != watched || !widget)
                continue;
            if (moved)
                m_handler(*widget, static_cast<QMoveEvent *>(event)->pos());
            else if (handle->isExposed())
                m_exposed(*widget);
        }
        // The filter only listens: returning false lets the event go on to the window as usual.
        return false;
    }

private:
    Handler m_handler;
    ExposeHandler m_exposed;
    QList<QPair<QPointer<QWindow>, QPointer<QWidget>>> m_windows;
};

} // namespace

CDialogProgress::CDialogProgress(QWidget *owner) : Dialog(kTemplate, owner)
{
    init(ProgressOperation::Trim, owner);
}

CDialogProgress::CDialogProgress(int operation, QWidget *owner) : Dialog(kTemplate, owner)
{
    init(operation, owner);
}

void CDialogProgress::init(int operation, QWidget *owner)
{
    dialogs::RegisterDialogTemplates();
    m_nOperation = operation;
    m_owner = owner;
    m_clock = steadyMs;
    // SetStopped and requestRefresh hand this object to PostToGuiThread, so it is made with the
    // dialog, before there is any window.
    m_poster = std::make_unique<QObject>();
}

CDialogProgress::~CDialogProgress() = default;

// ---- life ----

bool CDialogProgress::Create(int templateId, QWidget *owner)
{
    // Replaces the owner given to the constructor: placing, disabling and activating all go by
    // m_owner.
    m_owner = owner;
    return Dialog::Create(templateId, owner);
}

int CDialogProgress::DoModal()
{
    m_ownerSkew = QPoint();
    m_nStart = now();
    m_nElapsed = 0;
    // The samples hold times counted from m_nStart, so they are worthless once the start moves;
    // SetOperation drops them for the same reason.
    m_recent.clear();
    m_nEstimateAt = 0;
    // Set before the window is made: OnInitDialog calls BeginRun, which would otherwise take this
    // for a new run. The skew that BeginRun would clear in that case has already been cleared
    // above.
    m_bRunning = true;
    return Dialog::DoModal();
}

bool CDialogProgress::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(kWidth, kBaseHeight);
    w->setCursor(Qt::SizeAllCursor);
    // The indexer of an earlier run is let go here, so SetWMIndexer has to be called after the
    // window is initialised for Cancel to reach the new one.
    m_pWMIndexer = nullptr;

    const LOGFONTW buttonFont = MakeLogFont(QStringLiteral("Verdana"), -11);
    const auto button = [&](int id, int bitmap, const QString &text) {
        auto *b = new CSkinButton(w);
        b->Create(text, QRect(0, 0, 114, 34), id);
        // Without its bitmap a button gets a fixed size, 114 x 34 for Cancel and Hide and 150 x 34
        // for the details button, because RecalcLayout places the buttons by their own width and
        // height.
        if (!b->SetBitmap(bitmap, true))
            b->resize(bitmap == 392 ? QSize(114, 34) : QSize(150, 34));
        b->SetFont(&buttonFont);
        b->SetTextColor(kCaptionColor);
        b->SetHoverTextColor(kCaptionColor);
        b->SetPressedTextColor(kCaptionColor);
        b->SetDisabledTextColor(kDisabledCaptionColor);
        b->setCursor(Qt::ArrowCursor);
        return b;
    };
    m_cancel = button(kCancel, 392, QStringLiteral("Cancel"));
    m_hide = button(kHide, 392, QStringLiteral("Hide"));
    // The same pair of bitmaps as in SetMinimized: 499 while the details are folded, 498 while
    // they are shown. The caption is left empty until BeginRun fills it in.
    m_details = button(kDetails, m_nMinimized ? 499 : 498, QString());
    m_details->SetTextMargins(43, -1, -1, -1);

    const auto bar = [&](int id) {
        auto *b = new CSkinProgress(w);
        // The rectangle is a placeholder. RecalcLayout later sets the place and width of a bar but
        // keeps the height it has by then.
        b->Create(QRect(0, 0, 10, 5), id);
        b->SetBitmap(179);
        b->SetPos(0);
        return b;
    };
    m_overall = bar(kOverallBar);
    m_inputBar = bar(kInputBar);
    m_outputBar = bar(kOutputBar);

    const COLORREF textColor = dialogs::ViewTextColor(0);
    const auto label = [&](int id, const LOGFONTW &font, COLORREF back) {
        auto *l = new CSkinStatic(w);
        l->Create(QString(), QRect(0, 0, 10, 10), id);
        l->SetFont(&font);
        l->SetBkColor(back, true);
        l->SetTextColor(textColor);
        return l;
    };
    const LOGFONTW statusFont = MakeLogFont(QStringLiteral("Calibri"), -18, FW_BOLD);
    const LOGFONTW timeFont = MakeLogFont(QStringLiteral("Calibri"), -14, FW_BOLD);
    const LOGFONTW textFont = MakeLogFont(QStringLiteral("Verdana"), -11);
    const LOGFONTW nameFont = MakeLogFont(QStringLiteral("Verdana"), -11, FW_BOLD);
    m_status = label(kStatus, statusFont, kBandColor);
    m_status->SetCenter(true);
    m_status->SetSingleLine(true);
    m_percent = label(kPercent, timeFont, kBackgroundColor);
    m_percent->SetRightAlign(true);
    m_elapsed = label(kElapsed, timeFont, kBackgroundColor);
    m_remaining = label(kRemaining, timeFont, kBackgroundColor);
    m_remaining->SetTextColor(kRemainingColor);
    // The bar's row reaches into the frame: its labels let the frame show through.
    for (CSkinStatic *l : {m_percent, m_elapsed, m_remaining})
        l->SetBkColor(kBackgroundColor, false);
    m_taskLine = label(kTaskLine, textFont, kBackgroundColor);
    m_batchCaption = label(kBatchCaption, textFont, kBackgroundColor);
    m_inputCaption = label(kInputCaption, textFont, kBackgroundColor);
    m_outputCaption = label(kOutputCaption, textFont, kBackgroundColor);
    m_batchTitle = label(kBatchTitle, nameFont, kBackgroundColor);
    m_inputName = label(kInputName, nameFont, kBackgroundColor);
    m_outputName = label(kOutputName, nameFont, kBackgroundColor);
    for (CSkinStatic *l : {m_taskLine, m_batchCaption, m_batchTitle})
        l->SetCut(false);
    // The batch line sits on the status band: it takes the band's colour so that it reads as part of it.
    m_batchCaption->SetBkColor(kBandColor, true);
    m_batchTitle->SetBkColor(kBandColor, true);
    m_batchCaption->SetText(QStringLiteral("Batch:"));
    // Only the buttons take the mouse: a press anywhere else, on the texts and the bars too, drags
    // the window.
    for (QWidget *part : std::initializer_list<QWidget *>{
             m_overall, m_inputBar, m_outputBar, m_status, m_percent, m_elapsed, m_remaining, m_taskLine,
             m_batchCaption, m_inputCaption, m_outputCaption, m_batchTitle, m_inputName, m_outputName})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Comes last because it shows, hides and places the controls made above without checking their
    // pointers.
    BeginRun();
    return true;
}

void CDialogProgress::BeginRun()
{
    m_nCancelled = 0;
    // A run starts with nothing learned of the window system's placing (a details toggle begins
    // the run again while it goes on).
    if (!m_bRunning)
        m_ownerSkew = QPoint();
    m_bRunning = true;
    // The owner takes no input during the run. Finish enables it again, so a run begun here has to
    // end there.
    if (m_owner)
        if (Window *owner = Window::FromWidget(m_owner))
            owner->EnableWindow(false);
    // Without a window only the state is set; OnInitDialog calls this again when the controls
    // exist.
    if (!IsWindow())
        return;
    EnableWindow(true);
    // Visibility goes first: RecalcLayout asks whether the details button is shown before it
    // places the three buttons.
    UpdateVisibility();
    RecalcLayout();
    UpdateDetailsButtonText();
}

void CDialogProgress::SetOperation(int operation)
{
    m_nStopped = 0;
    m_nOperation = operation;
    m_nCurrentInput = 0;
    m_nCurrentOutput = 0;
    // The setters can only raise a percent, so a plain store is what takes it back to 0 for the
    // new operation.
    m_nPercent = 0;
    m_nInputPercent = 0;
    m_nOutputPercent = 0;
    for (CSkinProgress *b : {m_overall, m_inputBar, m_outputBar})
        if (b)
            b->SetPos(0);
    // -1 stands for no estimate yet; UpdateTimes shows dashes in place of the time left until
    // there is one.
    m_nLastEstimate = -1;
    m_nHoldCount = 0;
    if (IsWindow()) {
        UpdateVisibility();
        RecalcLayout();
    }
    m_nStart = now();
    // Zero also gets the next UpdateTimes past its once-a-second check, so the texts change at
    // once.
    m_nElapsed = 0;
    m_recent.clear();
    m_nEstimateAt = 0;
    if (IsWindow())
        UpdateTimes();
}

void CDialogProgress::Finish(int result)
{
    // A window that is not running has nothing to end: its elapsed time stays that of its run.
    if (!m_bRunning)
        return;
    // Cleared first, so that a second call arriving while the window is being closed returns at
    // once.
    m_bRunning = false;
    KillTimer(kTickTimer);
    m_ownerOffset = QPoint();
    m_ownerSkew = QPoint();
    m_selfAsked.clear();
    m_ownerAsked.clear();
    // Deleting the watcher ends the reports and also drops a check that OnWindowSystemMove has
    // queued on it, since Qt discards queued calls whose context object is gone.
    m_reports.reset();
    {
        // Held for the two strings alone: std::mutex cannot be taken twice by one thread, and
        // closing the window below may run handlers that take it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_strInputFileName.clear();
        m_strBatchTitle.clear();
    }
    m_nElapsed = now() - m_nStart;
    QWidget *w = GetWidget();
    // Asked before the window goes, because a hidden window is no longer active. The owner is
    // activated only if the user was in this window, so a run ending in the background does not
    // pull the program forward.
    const bool wasActive = w && w->isActiveWindow();
    if (IsModalRunning()) {
        EndDialog(result);
    } else if (w) {
        w->hide();
    }
    // The owner is enabled before it is activated, since a disabled window cannot take the user's
    // input.
    if (m_owner)
        if (Window *owner = Window::FromWidget(m_owner))
            owner->EnableWindow(true);
    if (wasActive && m_owner)
        m_owner->activateWindow();
}

void CDialogProgress::SetStopped(int stopped)
{
    // The flag is stored at once on the calling thread, but the timer belongs to the GUI thread
    // and is stopped there. After a call from a worker one more tick may therefore still arrive.
    m_nStopped = stopped;
    if (QThread::currentThread() == qApp->thread())
        KillTimer(kTickTimer);
    else
        platform::PostToGuiThread(m_poster.get(), [this] { KillTimer(kTickTimer); });
}

void CDialogProgress::SetEditEngineControl(IEditEngineControl *engine)
{
    // Pairs with the lock in OnButtonCancel, which copies the pointer on the GUI thread while a
    // worker may be setting it.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pIEditEngineControl.get() != engine)
        m_pIEditEngineControl = platform::ComPtr<IEditEngineControl>(engine);
}

void CDialogProgress::SetWMIndexer(IWMIndexer *indexer)
{
    // Takes no lock, unlike the engine's setter. OnButtonCancel reads this pointer unguarded on
    // the GUI thread, so it has to be set on that thread as well.
    if (m_pWMIndexer.get() != indexer)
        m_pWMIndexer = platform::ComPtr<IWMIndexer>(indexer);
}

// ---- setters ----

void CDialogProgress::raiseTo(std::atomic<int> &value, int percent)
{
    // A failed exchange loads the value another thread has stored into current, and the loop
    // decides again. If 45 and 50 arrive together over 40, the result is 50 whichever comes first;
    // a late lower value changes nothing.
    int current = value.load();
    while (percent > current && !value.compare_exchange_weak(current, percent)) {
    }
}

void CDialogProgress::SetPercent(int percent)
{
    raiseTo(m_nPercent, percent);
}

void CDialogProgress::SetInputPercent(int percent)
{
    raiseTo(m_nInputPercent, percent);
}

void CDialogProgress::SetOutputPercent(int percent)
{
    raiseTo(m_nOutputPercent, percent);
}

void CDialogProgress::SetCurrentInput(int index)
{
    // -1 means the next file: at index 2 it gives 3 and takes the file's percent back to 0, while
    // a repeated 3 leaves the percent alone. Reading and exchanging are two steps, so -1 counts
    // correctly only with one thread advancing.
    const int old = m_nCurrentInput.load();
    const int next = index == -1 ? old + 1 : index;
    if (m_nCurrentInput.exchange(next) != next)
        m_nInputPercent = 0;
}

void CDialogProgress::SetCurrentOutput(int index)
{
    const int old = m_nCurrentOutput.load();
    const int next = index == -1 ? old + 1 : index;
    if (m_nCurrentOutput.exchange(next) != next)
        m_nOutputPercent = 0;
}

void CDialogProgress::SetCurrentTask(int index)
{
    // A new task starts with both file bars empty. Unlike with the input and output indexes, -1 is
    // stored as it is here and does not mean the next one.
    if (m_nCurrentTask.exchange(index) != index) {
        m_nInputPercent = 0;
        m_nOutputPercent = 0;
    }
}

void CDialogProgress::SetInputFileName(const QString &name)
{
    {
        // The inner block ends the lock before the refresh: on the GUI thread UpdateStatusTexts
        // runs directly and takes the same mutex.
        std::lock_guard<std::mutex> lock(m_lock);
        m_strInputFileName = name;
    }
    requestRefresh();
}

void CDialogProgress::SetOutputFileName(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Merely stored; the name appears with the next tick or refresh.
    m_strOutputFileName = name;
}

void CDialogProgress::SetBatchTitle(const QString &title)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strBatchTitle = title;
    }
    // The controls are touched directly here, with no posting, so a title has to be set on the GUI
    // thread once the window exists. A new layout is needed because the title decides how much of
    // the band the status text gets.
    if (IsWindow()) {
        UpdateVisibility();
        RecalcLayout();
    }
}

QString CDialogProgress::GetInputFileName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strInputFileName;
}

QString CDialogProgress::GetOutputFileName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strOutputFileName;
}

void CDialogProgress::requestRefresh()
{
    if (QThread::currentThread() == qApp->thread()) {
        if (IsWindow())
            UpdateStatusTexts();
        return;
    }
    // The window is checked again when the posted call runs, because it may have been closed in
    // the meantime.
    platform::PostToGuiThread(m_poster.get(), [this] {
        if (IsWindow())
            UpdateStatusTexts();
    });
}

bool CDialogProgress::IsRunFinished() const
{
    // Indexes count from 0, so a batch of three tasks is finished at index 2. Operations without a
    // case count as one piece and are finished whenever this is asked; for the others a cancelled
    // run counts as finished too.
    switch (m_nOperation) {
    case ProgressOperation::Batch:
        if (m_nCurrentTask == m_nTaskCount - 1)
            return true;
        break;
    case ProgressOperation::IndexFolder:
    case ProgressOperation::SplitFiles:
        if (m_nCurrentInput == m_nInputCount - 1)
            return true;
        break;
    case ProgressOperation::FragmentJob:
        if (m_nCurrentOutput == m_nOutputCount - 1)
            return true;
        break;
    default:
        return true;
    }
    return m_nCancelled == 1;
}

// ---- texts ----

QString CDialogProgress::countCaption(const char *key, const char *text, int index, int count, bool colon) const
{
    const QString caption = GetLocalizedString(key, text);
    const QString tail = colon ? QStringLiteral(":") : QString();
    // -1 for the index or the count means it is not known, and the caption stands alone. Index 0
    // of 3 gives "Processing input file 1/3:" with the colon asked for.
    if (index + 1 == 0 || count == -1 || index == -1)
        return caption + tail;
    return QStringLiteral("%1 %2/%3").arg(caption).arg(index + 1).arg(count) + tail;
}

QString CDialogProgress::GetStatusText() const
{
    const Operation op = operationOf(m_nOperation);
    return GetLocalizedString(op.key, op.text);
}

QString CDialogProgress::GetLabelText(int id) const
{
    // Gives an empty text when the id belongs to something other than a label, or when there is no
    // such control.
    const auto *label = dynamic_cast<CSkinStatic *>(GetDlgItem(id));
    return label ? label->GetText() : QString();
}

void CDialogProgress::UpdateStatusTexts()
{
    const int operation = m_nOperation;
    const Operation op = operationOf(operation);
    // The controls are used unchecked from here on, which is why the callers ask IsWindow first.
    m_overall->SetPos(m_nPercent);
    m_status->SetText(GetStatusText());
    // For these operations the number shown is the stored percent itself; for the rest it is read
    // back from the bar after SetPos.
    const bool stored = operation == ProgressOperation::Batch || operation == ProgressOperation::IndexFolder ||
                        operation == ProgressOperation::SplitProject || operation == ProgressOperation::SplitFiles ||
                        operation == ProgressOperation::FragmentJob;
    m_percent->SetText(QStringLiteral("%1%").arg(stored ? m_nPercent.load() : m_overall->GetPercent()));
    QString input;
    QString output;
    {
        // Both names are copied under the lock and shown after it is released, so a worker setting
        // a name does not wait for the controls.
        std::lock_guard<std::mutex> lock(m_lock);
        input = m_strInputFileName;
        output = m_strOutputFileName;
    }
    if (op.task)
        m_taskLine->SetText(countCaption("spl_processing_task", "Processing task:", m_nCurrentTask, m_nTaskCount, false));
    if (op.input) {
        m_inputCaption->SetText(countCaption("spl_status_processing_input_file", "Processing input file",
                                             m_nCurrentInput, m_nInputCount, true));
        m_inputName->SetText(input);
        if (op.inputBar)
            m_inputBar->SetPos(m_nInputPercent);
    }
    if (op.output) {
        m_outputCaption->SetText(countCaption("spl_status_processing_output_file", "Processing output file",
                                              m_nCurrentOutput, m_nOutputCount, true));
        m_outputName->SetText(output);
        m_outputBar->SetPos(m_nOutputPercent);
    }
    // Last, because the estimate is worked out from the percent of the overall bar set above.
    UpdateTimes();
}

void CDialogProgress::UpdateTimes()
{
    const std::uint32_t elapsed = now() - m_nStart;
    // The texts change once per whole second although the timer ticks more often: after an update
    // at 2300 ms a call at 2900 returns here, and one at 3010 goes on.
    if (m_nElapsed != 0 && m_nElapsed / 1000 == elapsed / 1000)
        return;
    const int p = m_overall ? m_overall->GetPercent() : 0;
    // The rate of the last few seconds' work where it moved on, else the whole run's: work that
    // slows towards its end is not promised to end at the earlier pace.
    constexpr std::uint32_t kRateWindowMs = 5000;
    // Leaves the samples of the last five seconds, with the oldest of them at the front as the
    // base for the recent rate.
    while (!m_recent.empty() && elapsed - m_recent.front().first > kRateWindowMs)
        m_recent.pop_front();
    // If the front sample is 40 percent at 10000 ms and now it is 50 percent at 15000, the
    // estimate is 5000 * 50 / 10 = 25000 ms. Without a gain in the window, 25 percent after 20000
    // ms gives 20000 * 75 / 25 = 60000. The product is taken in double because it would outgrow 32
    // bits in a long run. -1 stays when neither way applies.
    int estimate = -1;
    if (!m_recent.empty() && p < 100 && p > m_recent.front().second)
        estimate = static_cast<int>(static_cast<double>(elapsed - m_recent.front().first) * (100 - p)
                                    / (p - m_recent.front().second));
    else if (p != 0 && elapsed != 0)
        estimate = static_cast<int>(static_cast<double>(elapsed) * (100 - p) / p);
    // Added after the estimate, as the present sample compared with itself would show neither time
    // nor progress.
    m_recent.emplace_back(elapsed, p);
    // A larger estimate is held back for a while, but not past the time the held one promised:
    // meanwhile the time left is what remains of the held one.
    const std::int64_t held = std::int64_t{m_nLastEstimate} - (std::int64_t{elapsed} - m_nEstimateAt);
    int left = m_nLastEstimate;
    // An estimate of 30000 made at 10000 ms has 26000 left at 14000. A new one of 40000 is then
    // held back and 00:26 is shown, while one of 20000 is taken at once. After eleven updates held
    // in a row the larger one is accepted.
    if (m_nHoldCount <= 10 && m_nLastEstimate > 0 && held > 0 && estimate > held) {
        left = static_cast<int>(held);
        ++m_nHoldCount;
    } else {
        m_nHoldCount = 0;
        if (estimate > 0) {
            m_nLastEstimate = left = estimate;
            m_nEstimateAt = elapsed;
        }
    }
    if (m_elapsed)
        m_elapsed->SetText(minutesSeconds(elapsed));
    // While work remains the time left is never shown as none: below a second it reads as one.
    const int shown = p < 100 ? std::max(left, 1000) : left;
    if (m_remaining)
        m_remaining->SetText(QStringLiteral(" / ")
                             + (m_nLastEstimate > 0 ? minutesSeconds(shown) : QStringLiteral("--:--")));
    m_nElapsed = elapsed;
}

void CDialogProgress::UpdateDetailsButtonText()
{
    if (!m_details)
        return;
    m_details->SetWindowText(m_nMinimized ? GetLocalizedString("spl_status_more_details", "More details")
                                          : GetLocalizedString("spl_status_fewer_details", "Fewer details"));
    m_details->update();
}

QString CDialogProgress::GetProgressSummary() const
{
    // Reads stored values and no controls, so the summary can be had without a window. It lists
    // the same parts as the details do, whether or not they are folded.
    const Operation op = operationOf(m_nOperation);
    QString text = GetLocalizedString("spl_progress_information", "Progress information:") + QStringLiteral("\n\n")
                   + GetLocalizedString("spl_total_progress", "Total progress:") + QLatin1Char(' ')
                   + QString::number(m_nPercent.load()) + QStringLiteral("%\n");
    if (op.task)
        text += countCaption("spl_processing_task", "Processing task:", m_nCurrentTask, m_nTaskCount, false)
                + QLatin1Char('\n');
    if (op.input)
        text += countCaption("spl_status_processing_input_file", "Processing input file", m_nCurrentInput,
                             m_nInputCount, true)
                + QLatin1Char('\n');
    if (op.output)
        text += countCaption("spl_status_processing_output_file", "Processing output file", m_nCurrentOutput,
                             m_nOutputCount, true)
                + QLatin1Char('\n');
    return text;
}

// ---- layout ----

void CDialogProgress::UpdateVisibility()
{
    const Operation op = operationOf(m_nOperation);
    const bool shown = !m_nMinimized;
    m_taskLine->setVisible(op.task && shown);
    m_inputCaption->setVisible(op.input && shown);
    m_inputName->setVisible(op.input && shown);
    m_inputBar->setVisible(op.inputBar && shown);
    m_outputCaption->setVisible(op.output && shown);
    m_outputName->setVisible(op.output && shown);
    m_outputBar->setVisible(op.output && shown);
    // Tells whether this operation has details at all, folded or not: the button goes by it here
    // and the upper separator in OnPaint.
    m_bDetailsPresent = op.input || op.output;
    m_details->setVisible(m_bDetailsPresent);
    QString title;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        title = m_strBatchTitle;
    }
    // The batch line is not part of the details and stays visible when they are folded.
    m_batchCaption->setVisible(!title.isEmpty());
    m_batchTitle->setVisible(!title.isEmpty());
}

void CDialogProgress::RecalcLayout()
{
    QWidget *w = GetWidget();
    const Operation op = operationOf(m_nOperation);
    int height = kBaseHeight;
    if (!m_nMinimized)
        height += (op.task ? 25 : 0) + (op.input ? 65 : 0) + (op.output ? 65 : 0);
    const int width = kWidth;
    w->resize(width, height);
    const QPoint before = w->frameGeometry().topLeft();
    // While this is false OnMove ignores the moves made below, which would otherwise drag the
    // owner along. The former value is put back, not plain true, since a caller may have switched
    // it off itself.
    const bool move = m_bMoveParent;
    m_bMoveParent = false;
    CenterWindow(m_owner);
    // Centred on its owner within the owner's screen: never off the work area. Each place the
    // program gives the window is its own when the window system reports it.
    const QRect centred = w->frameGeometry();
    // Recorded only where the place really changed, so that no request is left waiting for a move
    // that does not come.
    if (centred.topLeft() != before)
        m_selfAsked.moved(*w, centred.topLeft());
    // Moves by the difference between the wanted and the present frame, which works whatever
    // margins the window system puts around the window.
    w->move(w->pos() + (OnWorkArea(centred) - centred.topLeft()));
    m_bMoveParent = move;
    const QPoint pos = w->frameGeometry().topLeft();
    if (pos != centred.topLeft())
        m_selfAsked.moved(*w, pos);
    const QWidget *owner = ownerWindow();
    // The distance from the owner's corner to this window's, kept for both directions of
    // following. An owner at (100, 100) and a window at (368, 263) give (268, 163).
    m_ownerOffset = owner ? pos - owner->frameGeometry().topLeft() : pos;

    const int y = height - m_cancel->height() - 8;
    // Asks whether the button would show within its window: isVisible would say no while the
    // window itself is still hidden, and the layout is also made then. With the button, Cancel and
    // Hide stand at the right; without it they flank the middle.
    if (m_details->isVisibleTo(w)) {
        m_cancel->move(width - 24 - m_cancel->width(), y);
        m_hide->move(m_cancel->x() - 2 - m_hide->width(), y);
        m_details->move(24, y);
    } else {
        m_cancel->move(width / 2 + 1, y);
        m_hide->move(width / 2 - 1 - m_hide->width(), y);
    }

    QString title;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        title = m_strBatchTitle;
    }
    const QFontMetrics captionMetrics(m_batchCaption->LabelFont());
    const QFontMetrics titleMetrics(m_batchTitle->LabelFont());
    const int captionWidth = captionMetrics.horizontalAdvance(m_batchCaption->GetText()) + 4;
    QString shown = title;
    // A title that is too long loses its beginning and keeps its end: the first character becomes
    // an ellipsis, then the one after it is removed until the line fits. "holiday.mp4" becomes
    // "…oliday.mp4", then "…liday.mp4". The 58 is the margin of 29 on both sides.
    if (captionWidth + titleMetrics.horizontalAdvance(shown) > width - 58 && !shown.isEmpty()) {
        shown = QChar(0x2026) + shown.mid(1);
        while (shown.size() > 1 && captionWidth + titleMetrics.horizontalAdvance(shown) > width - 58)
            shown.remove(1, 1);
    }
    m_batchTitle->SetText(shown);
    const int titleWidth = titleMetrics.horizontalAdvance(shown) + 4;
    // Caption and title are centred as a pair: widths of 50 and 150 in 463 start at (463 - 200) /
    // 2 = 131. The left margin of 29 is the least.
    const int pairLeft = std::max(29, (width - captionWidth - titleWidth) / 2);
    m_batchCaption->setGeometry(pairLeft, 18, captionWidth, 14);
    m_batchTitle->setGeometry(pairLeft + captionWidth, 18, width - 29 - (pairLeft + captionWidth), 14);

    // The status text is centred in its band; with a batch line on the band it is centred in the
    // part below that line, which it would otherwise overprint, and the window paints the band's
    // upper part behind the batch line.
    const QRect band = statusBand(width);
    m_status->setGeometry(title.isEmpty() ? band : band.adjusted(0, 32, 0, 0));
    const int barHeight = m_overall->height();
    // At a width of 463 the percent label takes x from 2 to 46, the bar from 52 to 367, and the
    // times begin at 373.
    m_overall->setGeometry(52, 94, width - 147, barHeight);
    m_percent->setGeometry(2, 87, 45, barHeight + 8);
    // Measured on a sample text, so that the time left follows directly after the elapsed time and
    // does not shift with the digits shown.
    const int elapsedWidth = QFontMetrics(m_elapsed->LabelFont()).horizontalAdvance(QStringLiteral("00:00")) + 2;
    m_elapsed->setGeometry(width - 90, 87, elapsedWidth, barHeight + 8);
    m_remaining->setGeometry(width - 90 + elapsedWidth, 87, 90 - elapsedWidth - 2, barHeight + 8);

    // The top of the next detail row. With a task line at 133 the input part starts at 158 and the
    // output part at 222; without one they start at 133 and 197, and an output part alone takes
    // 133.
    int line = 133;
    if (op.task) {
        m_taskLine->setGeometry(29, line, width - 58, 14);
        line = 158;
    }
    if (op.input) {
        m_inputCaption->setGeometry(29, line, width - 58, 14);
        m_inputName->setGeometry(29, line + 20, width - 58, 14);
        m_inputBar->setGeometry(29, line + 40, width - 58, m_inputBar->height());
        line += 64;
    }
    if (op.output) {
        m_outputCaption->setGeometry(29, line, width - 58, 14);
        m_outputName->setGeometry(29, line + 20, width - 58, 14);
        m_outputBar->setGeometry(29, line + 40, width - 58, m_outputBar->height());
    }
    w->update();
}

void CDialogProgress::SetMinimized(int minimized)
{
    const int state = minimized ? 1 : 0;
    // Written only on a change, so reading the setting back at each show does not store it again.
    if (state != m_nMinimized) {
        m_nMinimized = state;
        globalSettingsStore().SetDWORD(kMinimizedPath, static_cast<std::uint32_t>(state));
    }
    if (!IsWindow())
        return;
    m_details->SetBitmap(m_nMinimized ? 499 : 498, true);
    // Repeats visibility, layout and button caption for the new height, which also centres the
    // window on its owner again.
    BeginRun();
    GetWidget()->update();
}

// ---- messages ----

void CDialogProgress::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    controls::CMemDC mem(painter, &client, false);
    QPainter &dc = mem.painter();
    dc.fillRect(client, ColorFromRef(kBackgroundColor));
    const QColor separator = ColorFromRef(kBandColor);
    // At the base height of 174 this line lies at 121, exactly where the upper separator is drawn
    // once the details unfold and push this one down.
    dc.fillRect(QRect(2, client.height() - 53, client.width() - 4, 1), separator);
    if (m_bDetailsPresent && !m_nMinimized)
        dc.fillRect(QRect(2, 121, client.width() - 4, 1), separator);
    // The frame after the separators: their ends reach into it.
    QPen pen(ColorFromRef(kFrameColor), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRectF(client).adjusted(2, 2, -2, -2));
    // The band over the frame's inner edge, as the status line covers it: where a batch line takes
    // the band's upper part, the status line covers only the part below.
    dc.fillRect(statusBand(client.width()), ColorFromRef(kBandColor));
}

LRESULT CDialogProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTickTimer) {
            // Observers hear of the tick first, so figures they set in answer are shown in the
            // same pass. One of them may also end the window, hence the check after the call.
            HelperClasses::ObserverEvent event;
            event.code = HelperClasses::ObserverEvent::kProgressTick;
            Notify(&event);
            if (IsWindow())
                UpdateStatusTexts();
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        OnShowWindow(wParam != 0);
        break;
    case WM_MOVE:
        OnMove();
        break;
    case WM_NCHITTEST: {
        const LRESULT hit = Dialog::WindowProc(message, wParam, lParam);
        // The client area passes for a title bar, so the window system itself drags the window by
        // any part that is not a button.
        return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_CLOSE:
        // A request to close is dropped without reaching the base class, so it does not end the
        // run.
        return 0;
    case WM_DESTROY:
        KillTimer(kTickTimer);
        // The indexes and the two file percents start again for the next window. The overall
        // percent is not among them; it goes back to 0 in SetOperation.
        m_nCurrentInput = 0;
        m_nCurrentOutput = 0;
        m_nCurrentTask = 0;
        m_nTaskCount = 0;
        m_nInputPercent = 0;
        m_nOutputPercent = 0;
        break;
    default:
        break;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

// Uses up key presses and releases whatever the key, so Space and Tab do not reach the buttons
// either: the window is worked with the mouse.
bool CDialogProgress::PreTranslateMessage(Msg &msg)
{
    // Neither Escape, Enter nor Alt+F4 ends a run.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN
        || msg.message == WM_SYSKEYUP)
        return true;
    return Dialog::PreTranslateMessage(msg);
}

void CDialogProgress::RetranslateButtons()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    // With no language loaded the captions stay as OnInitDialog made them, "Cancel" and "Hide";
    // only translated ones are put into capitals.
    if (language && language->IsLanguageLoaded() && m_cancel && m_hide) {
        m_cancel->SetWindowText(ToUpperCase(GetLocalizedString("spl_cancel", "Cancel")));
        m_hide->SetWindowText(ToUpperCase(GetLocalizedString("spl_hide", "Hide")));
    }
    UpdateDetailsButtonText();
}

void CDialogProgress::OnShowWindow(bool show)
{
    RetranslateButtons();
    UpdateTimes();
    m_bOnScreen = false;
    if (!show) {
        // A hidden window gets no ticks and hears no reports; both are set up again at the next
        // show.
        KillTimer(kTickTimer);
        m_reports.reset();
        return;
    }
    // Ten ticks a second keep the bars moving, while UpdateTimes limits itself to one change a
    // second.
    SetTimer(kTickTimer, 100);
    if (QWidget *w = GetWidget()) {
        // Remembered as the place to return to, should the window system move the window before it
        // is on the screen.
        m_shownAt = w->frameGeometry().topLeft();
        auto reports = std::make_unique<WindowSystemReports>(
            [this](const QWidget &window, const QPoint &client) { OnWindowSystemMove(window, client); },
            [this](const QWidget &window) {
                // The owner is watched by the same object, so its expose has to be told apart from
                // this window's.
                if (&window == GetWidget())
                    m_bOnScreen = true;
            });
        reports->watch(w);
        reports->watch(ownerWindow());
        m_reports = std::move(reports);
    }
    // Called even if the stored state equals the present one, since SetMinimized also begins the
    // run's layout anew. With nothing stored the present state stays.
    std::uint32_t stored = 0;
    if (globalSettingsStore().GetDWORD(kMinimizedPath, &stored))
        SetMinimized(static_cast<int>(stored));
}

QWidget *CDialogProgress::ownerWindow() const
{
    // The owner may be a view inside its frame: the window that moves is the frame.
    return m_owner ? m_owner->window() : nullptr;
}

void CDialogProgress::OnMove()
{
    // A full-screen main view is not dragged about by its progress window.
    if (g_pMainView && g_pMainView->IsFullScreen())
        return;
    QWidget *owner = ownerWindow();
    // Cleared while the program places this window itself; set while this window moves its owner.
    if (!m_bMoveParent || m_bMovingOwner || !owner || !IsWindow() || !GetWidget()->isVisible())
        return;
    QWidget *w = GetWidget();
    if (const QWindow *handle = w->windowHandle()) {
        // Asks the handle too, because the first expose may have come before the watcher was
        // installed. Once set, the flag lasts until the window is next shown or hidden.
        m_bOnScreen = m_bOnScreen || handle->isExposed();
        if (!m_bOnScreen) {
            // Not on the screen yet, so not the user's: the window system's placing of the window it
            // is showing (first at the screen's origin, say). The window goes where it was shown. A
            // window taken off the screen later (iconified, on another desktop) is moved by the user.
            placeSelf(m_shownAt);
            return;
        }
    }
    // A move that answers a request of the program ends here; what follows is for moves made by
    // the user.
    if (m_selfAsked.report(*w).origin != dialogs::PlacementRequests::Origin::User)
        return;
    g_Logger << u"CDialogProgress::OnMove x " << m_ownerOffset.x() << u"y " << m_ownerOffset.y() << u"\r\n";
    const QPoint pos = w->frameGeometry().topLeft();
    // An offset below 1 means that the window starts level with or beyond the owner's left or top
    // edge.
    if (m_ownerOffset.x() < 1 || m_ownerOffset.y() < 1) {
        // The owner stays; the window keeps its new place beside it when the owner moves later.
        m_ownerOffset = pos - owner->frameGeometry().topLeft();
        return;
    }
    // With an offset of (200, 150) a window dragged to (500, 400) wants its owner at (300, 250).
    // If the work area stops the owner at x = 320, the offset becomes (180, 150).
    const QPoint target = ownerPlaceFor(m_ownerOffset);
    // Where the work area stops the owner, the offset the user leaves between the windows is kept.
    m_ownerOffset = pos - target;
    if (owner->frameGeometry().topLeft() == target)
        return;
    askOwnerTo(target);
}

void CDialogProgress::askOwnerTo(const QPoint &meant)
{
    QWidget *owner = ownerWindow();
    // The skew is how far from the asked place the window system has put the owner before. With a
    // skew of (0, 8), an owner meant for (300, 250) is asked to (300, 242).
    const QPoint asked = meant - m_ownerSkew;
    // Recorded before the move, because the report may arrive while move is still running. The
    // flag set next keeps OnMove and KeepBesideOwner from answering it.
    m_ownerAsked.ask(*owner, asked, meant);
    const QScopedValueRollback movingOwner(m_bMovingOwner, true);
    owner->move(owner->pos() + (asked - owner->frameGeometry().topLeft()));
}

void CDialogProgress::reaskOwnerIfTakenAsAsked(const dialogs::PlacementRequests::Report &report)
{
    const QWidget *owner = ownerWindow();
    if (report.origin != dialogs::PlacementRequests::Origin::Program || report.asked == report.meant || !owner
        || owner->frameGeometry().topLeft() != report.asked)
        return;
    // The window system put the owner where it was asked, not a learned skew away from it: that skew
    // was wrong. The owner goes where it was meant to, asked as it is.
    m_ownerSkew = QPoint();
    // This cannot go on in circles: with the skew at zero the place asked equals the place meant,
    // and the check above then returns.
    askOwnerTo(report.meant);
}

void CDialogProgress::OnWindowSystemMove(const QWidget &window, const QPoint &client)
{
    // The report gives the client area's place; the frame stands by the margins the widget knows.
    const QPoint frame = client + (window.frameGeometry().topLeft() - window.geometry().topLeft());
    // A report on this window needs no more than being matched with its request; OnMove does the
    // rest.
    if (&window == GetWidget()) {
        (void)m_selfAsked.answered(frame, client);
        return;
    }
    const dialogs::PlacementRequests::Report report = m_ownerAsked.answered(frame, client);
    if (report.origin != dialogs::PlacementRequests::Origin::Program || report.asked == report.meant
        || frame != report.asked)
        return;
    // The widget has yet to take the reported place: the check waits until it has.
    QMetaObject::invokeMethod(
        m_reports.get(),
        [this, report] {
            // The call has waited in the queue, so the window may have been hidden or closed
            // since, or the owner may be moving again.
            if (!m_bMovingOwner && IsWindow() && GetWidget()->isVisible())
                reaskOwnerIfTakenAsAsked(report);
        },
        Qt::QueuedConnection);
}

QPoint CDialogProgress::ownerPlaceFor(const QPoint &offset) const
{
    const QWidget *owner = ownerWindow();
    // The owner is used unchecked here, because OnMove has already made sure that there is one.
    QRect frame = owner->frameGeometry();
    frame.moveTopLeft(GetWidget()->frameGeometry().topLeft() - offset);
    return OnWorkArea(frame);
}

void CDialogProgress::KeepBesideOwner()
{
    const QWidget *owner = ownerWindow();
    QWidget *w = GetWidget();
    if (m_bMovingOwner || !owner || !IsWindow() || !w->isVisible())
        return;
    // The origin decides who follows: after the program's own move nobody does, after a correction
    // by the window system the offset changes, and after a move by the user this window goes
    // along.
    const dialogs::PlacementRequests::Report report = m_ownerAsked.report(*owner);
    const QPoint ownerPos = owner->frameGeometry().topLeft();
    switch (report.origin) {
    case dialogs::PlacementRequests::Origin::Program:
        reaskOwnerIfTakenAsAsked(report);
        return;
    case dialogs::PlacementRequests::Origin::WindowSystem:
        // The window system put the owner elsewhere than asked (its decorations, its placement rules):
        // this window stays where the user put it and keeps its offset from the owner's place. The
        // next request allows for the difference where the window system reported it while the
        // request waited; a place the widget heard of first may be anybody's, and teaches nothing.
        if (report.reported)
            m_ownerSkew = ownerPos - report.asked;
        // If the owner was meant for (300, 250) and landed at (300, 258), an offset of (200, 150)
        // becomes (200, 142). The window at (500, 400) then fits its offset without moving.
        m_ownerOffset += report.meant - ownerPos;
        return;
    case dialogs::PlacementRequests::Origin::User:
        break;
    }
    // An owner moved to (350, 250) with an offset of (200, 150) takes the window to (550, 400).
    QRect frame = w->frameGeometry();
    frame.moveTopLeft(ownerPos + m_ownerOffset);
    // The offset is left as it is even when the work area holds the window back, so the window
    // regains its old place beside the owner once there is room.
    placeSelf(OnWorkArea(frame));
}

void CDialogProgress::placeSelf(const QPoint &frame)
{
    QWidget *w = GetWidget();
    if (w->frameGeometry().topLeft() == frame)
        return;
    // Recorded before the move, so that the report of it is recognised; the rollback below keeps
    // OnMove from passing the move on to the owner even while move is running.
    m_selfAsked.ask(*w, frame);
    const QScopedValueRollback moveParent(m_bMoveParent, false);
    w->move(w->pos() + (frame - w->frameGeometry().topLeft()));
}

bool CDialogProgress::RouteCommand(UINT id, std::uint16_t code)
{
    if (code != BN_CLICKED)
        return Dialog::RouteCommand(id, code);
    switch (id) {
    // The result is dropped because a failed stop has already been dealt with: the window stays
    // open and the run goes on.
    case kCancel:
        (void)OnButtonCancel();
        return true;
    case kHide:
        OnButtonHide();
        return true;
    case kDetails:
        OnButtonDetails();
        return true;
    default:
        return Dialog::RouteCommand(id, code);
    }
}

HRESULT CDialogProgress::OnButtonCancel()
{
    const int operation = m_nOperation;
    // An indexer is stopped directly. This way sends no cancel event, asks no engine and ends with
    // 0, where the ordinary cancel below ends with 2.
    if (operation == ProgressOperation::IndexSource && m_pWMIndexer) {
        m_nCancelled = 1;
        m_pWMIndexer->Cancel();
        Finish(0);
        return S_OK;
    }
    if (!operationOf(operation).notifyOnly) {
        // The pointer is copied and the lock released before Stop is called. Workers may need the
        // same lock to set a file name while the engine is waiting for them to end, and holding it
        // would leave both sides stuck.
        platform::ComPtr<IEditEngineControl> engine;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            engine = m_pIEditEngineControl;
        }
        if (engine) {
            g_Logger << u" CDialogProgress::OnButtonCancel m_pIEditEngineControl->Stop begin \r\n";
            const HRESULT hr = engine->Stop();
            // The run goes on: workers must not see it cancelled.
            if (FAILED(hr))
                return hr;
            g_Logger << u" CDialogProgress::OnButtonCancel m_pIEditEngineControl->Stop end \r\n";
        }
    }
    // Set once the engine has stopped, and before the event goes out, so that an observer asking
    // IsRunFinished already gets true.
    m_nCancelled = 1;
    HelperClasses::ObserverEvent event;
    event.code = HelperClasses::ObserverEvent::kProgressCancel;
    Notify(&event);
    m_nStopped = 1;
    // Comes after the notification, so observers are told while the file name and batch title are
    // still there; Finish clears both.
    Finish(2);
    return S_OK;
}

void CDialogProgress::OnButtonHide()
{
    // Without a main view there is neither a tray command nor a join manager bar to hand over to,
    // so the window stays.
    if (!g_pMainView)
        return;
    QWidget *view = g_pMainView->GetViewWindow();
    const int operation = m_nOperation;
    // Hiding does not end the run. Join operations hide this window and its owner and leave the
    // display to a toolbar; the others ask the main view to go to the tray.
    if (operation == ProgressOperation::Join || operation == ProgressOperation::ReadJoinFiles) {
        if (m_owner)
            m_owner->hide();
        ShowWindow(false);
        // A toolbar already on show is posted an update, which does not wait for it. Otherwise the
        // main view is told to show the bar, and that call returns when it has been handled.
        const WindowHandle toolbar = FindTopLevelWindow(QStringLiteral("Join Manager Toolbar"));
        if (toolbar && toolbar.widget() && toolbar.widget()->isVisible())
            MessageLoop::Post(toolbar, WM_JOINER_CMD, 0, dialogs::joinerOp::UpdateBar);
        else if (view)
            MessageLoop::Send(WindowHandle::of(view), WM_COMMAND, kMainViewShowJoinManagerBar, 0);
        return;
    }
    if (view)
        MessageLoop::Send(WindowHandle::of(view), kMainViewMinimizeToTray, 0, 0);
}

void CDialogProgress::OnButtonDetails()
{
    SetMinimized(m_nMinimized ? 0 : 1);
}

CDialogProgress &GlobalProgressDialog()
{
    // Made at the first call, with no owner and the Trim operation; Create and SetOperation give
    // it both for the run at hand.
    static CDialogProgress *dialog = new CDialogProgress(); // never destroyed: its window may outlive main
    return *dialog;
}
