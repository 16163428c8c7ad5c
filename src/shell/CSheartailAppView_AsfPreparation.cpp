#include "shell/CSheartailAppView.h"

#include "components/asf/AsfCodes.h"
#include "components/asf/CAsfIndexer.h"
#include "core/CLogger.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "dialogs/DialogIds.h"
#include "media/CASFFileRepairier.h"
#include "media/IProgressCB.h"

#include "platform/base/Unknown.h"
#include "shell/EditingTabs.h"
#include "shell/panels/EditingTabsPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QString>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Windows Media sources before editing: the damage check and the repair offer, the question for a
// file without an index, the indexing in place, and the Tools command that repairs the loaded file.

namespace {

QString asfErrorCaption()
{
    return ::GetLocalizedString("spl_err_error", "Error");
}

// The repair's failure, with its cause when the disk filled.
void showRepairFailure(QWidget *owner, std::uint32_t code)
{
    QString text = ::GetLocalizedString("spl_err_unable_repair_file", "Unable to repair file");
    if (code == asf::kAsfDiskFull)
        text += u'\n' + ::GetLocalizedString("spl_err_no_disk_space", "There is not enough space on the disk!");
    platform::ui::MessageBox(owner, text, asfErrorCaption(), MB_OK | MB_ICONERROR);
}

// The check's and the repair's progress into the progress window; its Cancel stops them.
class ProgressToWindow : public IProgressCB
{
public:
    explicit ProgressToWindow(CDialogProgress &window) : m_window(window) {}
    int Progress(int percent) override
    {
        m_window.SetPercent(std::clamp(percent, 0, 100));
        return m_window.IsCancelled() ? 1 : 0;
    }

private:
    CDialogProgress &m_window;
};

// What the progress window's Cancel asks of the ASF indexer.
class AsfIndexerCancel : public platform::RefCounted<IWMIndexer>
{
public:
    explicit AsfIndexerCancel(CAsfIndexer &indexer) : m_indexer(indexer) {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {});
    }
    HRESULT Cancel() override
    {
        m_indexer.Cancel();
        return S_OK;
    }

private:
    CAsfIndexer &m_indexer;
};

// Waits, serving the window, until `done`.
template <class Done>
void waitServing(Done done, std::uint32_t sliceMs)
{
    while (!platform::ui::WaitPumping(done, sliceMs)) {
    }
}

// One check or repair of a Windows Media file with its progress in the progress window.
class AsfRepairRun
{
public:
    explicit AsfRepairRun(CDialogProgress &progress) : m_progress(progress), m_sink(progress) {}

    bool open(const QString &path) { return m_repairier.Open(path, &m_sink); }

    // Shows the window, starts the work with `start` and serves the window until it ends.
    template <class Start>
    void run(Start start)
    {
        m_progress.BeginRun();
        if (QWidget *window = m_progress.GetWidget())
            window->show();
        m_progress.SetPercent(0);
        start(m_repairier);
        waitServing([this] { return m_repairier.IsDone(); }, 1000);
        m_progress.Finish(0);
    }

    CASFFileRepairier &repairier() { return m_repairier; }

private:
    CDialogProgress &m_progress;
    ProgressToWindow m_sink;
    CASFFileRepairier m_repairier; // declared after the sink it reports to, so it goes first
};

} // namespace

// The indexer's statuses, on its thread: only stores them, shows the percentage and ends the wait.
// The first failure is the one kept.
class CSheartailAppView::CWMStatusCallback : public IAsfIndexStatus
{
public:
    explicit CWMStatusCallback(CDialogProgress &progress) : m_progress(progress) {}

    void OnStatus(std::uint32_t status, HRESULT hr, std::uint32_t percent) override
    {
        if (FAILED(hr)) {
            bool expected = false;
            if (m_failed.compare_exchange_strong(expected, true))
                m_done = true;
            return;
        }
        if (m_failed)
            return;
        if (status == CAsfIndexer::kStatusIndexProgress) {
            m_percent = percent;
            if (percent <= 100)
                m_progress.SetPercent(static_cast<int>(percent));
        } else if (status == CAsfIndexer::kStatusStopped) {
            m_cancelled = hr == S_FALSE;
            m_done = true;
        }
    }

    bool done() const { return m_done; }
    bool failed() const { return m_failed; }
    bool cancelled() const { return m_cancelled; }

private:
    CDialogProgress &m_progress;
    std::atomic<std::uint32_t> m_percent{0};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_done{false};
};

CDialogProgress &CSheartailAppView::asfProgressWindow(int operation)
{
    if (!m_progress)
        m_progress = std::make_unique<CDialogProgress>(GetWidget());
    if (!m_progress->IsWindow())
        (void)m_progress->Create(dialogs::progress::kTemplate, GetWidget());
    // Cancel here stops the check, the repair or the indexer, never an engine held from a run.
    m_progress->ReleaseEditEngineControl();
    m_progress->ReleaseWMIndexer();
    m_progress->SetOperation(operation);
    return *m_progress;
}

void CSheartailAppView::PreprocessASF(QString &path, bool &again, bool &abort)
{
    // Protected content can be neither cut nor repaired: refused with its own message.
    if (IsContentProtected(path)) {
        g_Logger << u"CSheartailAppView::PreprocessASF protected content refused: " << path << u"\r\n";
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_err_drm_protection",
                                                      "Windows Media File is DRM-protected and is "
                                                      "not supported by the current version"),
                                 asfErrorCaption(), MB_OK | MB_ICONINFORMATION);
        abort = true;
        return;
    }
    bool damaged = false;
    if (FAILED(CheckAsfDamage(path, damaged)))
        return;
    if (damaged) {
        if (!m_asfRepairedPath.isEmpty() && IsSameFile(path, m_asfRepairedPath)) {
            // Its repair is what it is: offering another would come back every pass.
            g_Logger << u"CSheartailAppView::PreprocessASF repaired file still damaged, loaded as it is: " << path
                     << u"\r\n";
            return;
        }
        QString target;
        if (AskRepairCorruptedFile(path, target) == IDYES) {
            if (const std::uint32_t code = RepairAsfFile(path, target); code != 0) {
                // Said once; the file then loads as it is rather than being offered again.
                showRepairFailure(GetWidget(), code);
                return;
            }
            path = target;
            m_asfRepairedPath = target;
            again = true;
        }
        return;
    }
    bool seekable = true;
    if (FAILED(CheckIndexNeeded(path, seekable)) || seekable)
        return;
    QString chosen = path;
    switch (AskIndexOrRemux(chosen, QString())) {
    case CIndexerWindow::kResultIndex:
        (void)IndexAsfFile(path);
        again = true;
        break;
    case CIndexerWindow::kResultRemux:
        if (RemuxSourceFile(path, chosen))
            path = chosen;
        again = true;
        break;
    default:
        for (controls::CSkinEditFramesEx *field :
             {m_controls.m_editBegin.get(), m_controls.m_editEnd.get(), m_controls.m_editPosition.get()})
            if (field)
                field->update();
        SetFocus();
        abort = true;
        break;
    }
}

HRESULT CSheartailAppView::CheckAsfDamage(const QString &path, bool &damaged)
{
    damaged = false;
    AsfRepairRun check(asfProgressWindow(ProgressOperation::CheckAsf));
    if (!check.open(path))
        return E_FAIL;
    check.run([](CASFFileRepairier &repairier) { (void)repairier.Check(true); });
    damaged = check.repairier().NeedsRepair();
    g_Logger << u"CSheartailAppView::CheckAsfDamage " << path << u" code "
             << QString::number(check.repairier().GetCheckCode(), 16) << u"\r\n";
    return S_OK;
}

std::uint32_t CSheartailAppView::RepairAsfFile(const QString &sourcePath, const QString &targetPath)
{
    AsfRepairRun repair(asfProgressWindow(ProgressOperation::RepairAsf));
    if (!repair.open(sourcePath))
        return asf::kAsfNotOpen;
    repair.run([&targetPath](CASFFileRepairier &repairier) { (void)repairier.Repair(targetPath, true); });
    const std::uint32_t code = repair.repairier().GetRepairResult();
    g_Logger << u"CSheartailAppView::RepairAsfFile " << sourcePath << u" -> " << targetPath << u" code "
             << QString::number(code, 16) << u"\r\n";
    return code;
}

int CSheartailAppView::AskIndexOrRemux(QString &path, const QString &text)
{
    CIndexerWindow window(GetWidget());
    window.SetInfoText(text);
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    window.SetInitialFolder(path.left(slash + 1));
    const int result = window.DoModal();
    if (result == CIndexerWindow::kResultRemux)
        path = window.GetRemuxFolder();
    return result;
}

HRESULT CSheartailAppView::IndexAsfFile(const QString &path)
{
    if (!m_asfIndexer)
        m_asfIndexer = std::make_shared<CAsfIndexer>();
    CDialogProgress &progress = asfProgressWindow(ProgressOperation::IndexSource);
    CWMStatusCallback sink(progress);
    const auto hide = [&progress] {
        progress.ReleaseWMIndexer();
        progress.Finish(0);
        if (QWidget *window = progress.GetWidget())
            window->hide();
    };
    const auto fail = [this](const char *key, const char *text) {
        platform::ui::MessageBox(GetWidget(), ::GetLocalizedString(key, text), asfErrorCaption(), MB_OK | MB_ICONERROR);
        return E_FAIL;
    };
    try {
        const platform::ComPtr<AsfIndexerCancel> cancel = platform::makeCom<AsfIndexerCancel>(*m_asfIndexer);
        progress.SetWMIndexer(cancel.get());
        progress.BeginRun();
        progress.SetPercent(0);
        if (QWidget *window = progress.GetWidget())
            window->show();
        if (FAILED(m_asfIndexer->StartIndexing(path, &sink))) {
            hide();
            return fail("spl_err_create_indexer", "Unable to create indexer");
        }
        waitServing([&sink] { return sink.done(); }, 100);
        m_asfIndexer->Join();
        if (!sink.failed())
            progress.Finish(1);
        hide();
    } catch (...) {
        m_asfIndexer->Cancel();
        m_asfIndexer->Join();
        hide();
        return fail("spl_err_unknown_exception", "Unknown exception detected");
    }
    if (sink.cancelled())
        return S_OK;
    bool seekable = true;
    const bool indexed = !sink.failed() && (FAILED(CheckIndexNeeded(path, seekable)) || seekable);
    if (!indexed) {
        g_Logger << u"CSheartailAppView::IndexAsfFile " << path << u" has no usable index (indexer code "
                 << QString::number(m_asfIndexer->LastCode(), 16) << u")\r\n";
        return fail("spl_err_indexing_process_cant_be_completed", "Indexing failed because media file is corrupted!");
    }
    return S_OK;
}

QString CSheartailAppView::RepairableWindowsMediaFile()
{
    const std::int32_t type = source().probe.GetFileType();
    if (type == media::FileType::Asf)
        return source().path;
    if (type != media::FileType::TimelineProject)
        return QString();
    // With the library and the timeline in step, an opened file is edited as a timeline of its own.
    const std::vector<std::int32_t> *items = m_tabsPanel->tabs().FindItemIds(m_tabsPanel->tabs().ActiveTabId());
    if (!items || items->size() != 1)
        return QString();
    const MediaLibraryItemInfo *item = FindMediaFileById(items->front());
    return item && item->m_probe.GetFileType() == media::FileType::Asf ? item->m_path : QString();
}

void CSheartailAppView::OnRepairWindowsMediaFile()
{
    const QString source = RepairableWindowsMediaFile();
    if (source.isEmpty())
        return;
    CBrowseRepairDlg target(GetWidget(),
                            ::GetLocalizedString("spl_select_output_file", "Please, select repaired file name."), source);
    if (target.DoModal() != IDOK)
        return;
    const QString repaired = target.GetOutputPath();
    if (const std::uint32_t code = RepairAsfFile(source, repaired); code != 0) {
        showRepairFailure(GetWidget(), code);
        return;
    }
    CDlgYesNo open(GetWidget());
    open.m_strMessage = QStringLiteral("\nWould you like to open repaired file?");
    open.m_bCenterText = true;
    if (open.DoModal() == IDYES)
        (void)ReLoadFile(repaired, QString());
}
