#include "shell/CSheartailAppView.h"

#include "components/thumbnails/ThumbNailModule.h"
#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/HelpLinks.h"
#include "core/TimeCodeText.h"
#include "core/VersionTexts.h"
#include "dialogs/CDialogScreenShotComplete.h"
#include "dialogs/CDialogShowFiltersInfo.h"
#include "dialogs/CDlgSmallWnd.h"
#include "timeline/CTimelinesXml.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

// The tool and help commands: screenshots, showing files in the file manager, a second instance,
// the log switches, the calculator, the history list, the preview filters, the user guide and
// Exit Program.

namespace {

// Log files the components write beside the program's own.
constexpr const char *kComponentLogs[] = {"KVN_EditEngine.log", "KVN_OCXSlider.log"};

bool readable(const QString &path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly);
}

} // namespace

void CSheartailAppView::mapToolCommands()
{
    MapCommand(1229, [this] { OnScreenshot(); });
    MapCommand(1230, [this] { ShowLastScreenshot(); });
    MapCommand(32920, [this] { ShowOutputFile(); });
    MapCommand(1373, [this] { ShowOutputFile(); });
    MapCommand(32919, [this] { ShowInputFile(); });
    MapCommand(1354, [this] { OpenInNewInstance(); });
    MapCommand(33117, [this] { OnEnableLogs(); });
    MapCommand(33118, [this] { OnBrowseLogs(); });
    MapCommand(33119, [this] { OnClearLogs(); });
    MapCommand(32901, [this] { OnTimeCalculator(); });
    MapCommand(33057, [this] { OnHistoryList(); });
    MapCommand(32984, [this] { OnShowPreviewFilters(); });
    MapCommand(57666, [this] { OnUserGuide(); });
    MapCommand(32909, [this] { OnUserGuide(); });
    MapCommand(32872, [this] { OnExitProgram(); });
    // The product page and the web commands have no address in this build: they open nothing.
    for (const UINT id : {1140u, 33130u, 33131u, 33132u, 33133u})
        MapCommand(id, [] {});
    // Two cameras.
    MapCommand(1403, [this] { LinkSecondCameraFile(); });
    MapCommand(1394, [this] { LinkSecondCameraFile(); });
    MapCommand(33262, [this] { LinkSecondCameraFile(); });
    MapCommand(1248, [this] { SwitchCamera(GetCameraTabIndex()); });
}

// ---- screenshots ----

QString CSheartailAppView::GetScreenshotFolder() const
{
    QString folder;
    if (m_ScreenshotFilePath == QStringLiteral("user_pictures_dir")) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                 QStringLiteral("/Brindlecove/Clipwright");
        (void)QDir().mkpath(folder);
    } else if (m_ScreenshotFilePath == QStringLiteral("use_output_dir")) {
        folder = GetFolderPart(m_outputFileName);
    } else {
        folder = m_ScreenshotFilePath;
    }
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CSheartailAppView::nextScreenshotPath()
{
    const QString title = GetFileNamePart(mediaSourcePath(), true);
    const QString folder = GetScreenshotFolder();
    const auto build = [&] {
        const QString name = FormatOutputFileName(m_ScreenshotsFileNameMask, {title, m_tools->screenshotCounter});
        ++m_tools->screenshotCounter;
        // A mask that gives no valid name gives no path.
        return name.isEmpty() ? QString() : folder + name + QStringLiteral(".jpeg");
    };
    QString path = build();
    if (path.isEmpty())
        return path;
    if (m_ScreenshotsFileNameMask.contains(QStringLiteral("[n"))) {
        // Numbered names skip the files that exist; the bound only guards against a mask whose
        // number does not reach the name.
        for (int tries = 0; tries < 100000 && readable(path); ++tries)
            path = build();
    }
    return path;
}

void CSheartailAppView::OnScreenshot()
{
    WriteProjectBackup();
    CPlayerAdvBase *player = GetEditingPlayer();
    const bool editing = player != nullptr;
    if (!player)
        player = GetPreviewPlayer();
    auto *adv = dynamic_cast<CMpegPlayerAdv *>(player);
    ISliderControl *control = TimelineControl();
    if (!adv || !control)
        return;

    const ThumbNailModule module;
    const TNHandle h = module.TNCreateNewInstance();
    const QByteArray source = adv->GetSourceFileName().toUtf8();
    const QByteArray index = adv->GetIndexFileName().toUtf8();
    const std::int32_t fileType = editing ? m_sourceProbe.GetFileType() : 20;
    (void)module.TNSetSilentPathVars(h, reinterpret_cast<const char16_t *>(g_ComponentProfile.utf16()), 0, 0, 0, 0, 0);
    (void)module.TNSetFileName(h, source.constData(), fileType);
    if (m_streamSelection)
        (void)module.TNSetActiveVStream(h, HasTwoCameraItem() ? GetCameraTabIndex() : GetPreviewStreamIndex(0));
    (void)module.TNSetIndexFileName(h, index.constData());
    (void)module.TNSetNavigateToInterlacedFieldsAVC(
        h, m_NavigateToInterlacedFields != 0 && adv->GetInterlacedFields() != 0 ? 1 : 0);
    (void)module.TNRestoreScreenShootGraph(h);
    (void)module.TNSetMode(h, kTNModeJpeg);
    BITMAPINFOHEADER header{};
    std::uint32_t size = 0;
    std::uint8_t *buffer = module.TNScreenShot(h, control->GetPosition(), &header, &size);

    const bool taken = buffer != nullptr;
    bool written = false;
    bool declined = false; // the user kept the file of that name
    if (buffer) {
        const QString path = nextScreenshotPath();
        m_tools->lastScreenshotPath = path;
        bool write = !path.isEmpty();
        if (write && !m_ScreenshotsFileNameMask.contains(QStringLiteral("[n")) && QFileInfo::exists(path)) {
            CDlgYesNo ask(GetWidget());
            ask.m_bCenterText = true;
            ask.m_strMessage = QFileInfo(path).fileName() + u' ' +
                               GetLocalizedString(QStringLiteral("spl_wr_already_exists"),
                                                  QStringLiteral("already exists!")) +
                               QStringLiteral("\n ") +
                               GetLocalizedString(QStringLiteral("spl_question_replace"),
                                                  QStringLiteral("Do you want to replace it?"));
            write = ask.DoModal() == IDYES;
            declined = !write;
        }
        if (write) {
            // The picture reaches its name whole or not at all.
            QSaveFile file(path);
            written = file.open(QIODevice::WriteOnly) &&
                      file.write(reinterpret_cast<const char *>(buffer), size) == static_cast<qint64>(size) &&
                      file.commit();
            if (!written)
                g_Logger << u"CSheartailAppView::OnScreenshot cannot write " << path << u"\r\n";
        }
        (void)module.TNFreeImageBuffer(h, buffer);
    }
    (void)module.TNReleaseInstance(h);

    // Only a picture that was written is offered afterwards; a missing one is said.
    if (!taken) {
        const QString from = mediaSourcePath().isEmpty() ? adv->GetSourceFileName() : mediaSourcePath();
        platform::ui::MessageBox(GetWidget(),
                                 QStringLiteral("The screenshot cannot be taken: no picture can be read at the "
                                                "cursor from\n\n") +
                                     QDir::toNativeSeparators(from),
                                 QStringLiteral("Clipwright"), MB_OK | MB_ICONERROR);
    } else if (!written && !m_tools->lastScreenshotPath.isEmpty() && !declined) {
        platform::ui::MessageBox(GetWidget(),
                                 QStringLiteral("The screenshot cannot be saved to\n\n") +
                                     QDir::toNativeSeparators(m_tools->lastScreenshotPath),
                                 QStringLiteral("Clipwright"), MB_OK | MB_ICONERROR);
    }
    if (written) {
        if (QWidget *browse = GetDlgItem(1230))
            browse->setEnabled(true);
        if (m_ShowMessageAfterSavingScreenshot != 0) {
            CDialogScreenShotComplete done(GetWidget());
            if (done.DoModal() == IDYES)
                ShowLastScreenshot();
            if (done.GetDontShowAgain() != 0) {
                m_ShowMessageAfterSavingScreenshot = 0;
                SaveSettings();
            }
        }
    }
    // The player draws its picture again over whatever covered the video meanwhile.
    adv->RepaintVideo();
    OnFinishOperation(GetWidget(), true);
}

void CSheartailAppView::ShowLastScreenshot()
{
    if (readable(m_tools->lastScreenshotPath))
        (void)platform::ui::ShowInFileManager({m_tools->lastScreenshotPath});
}

void CSheartailAppView::ShowOutputFile()
{
    if (!m_outputFileName.isEmpty())
        (void)platform::ui::ShowInFileManager({m_outputFileName});
}

void CSheartailAppView::ShowInputFile()
{
    const QString path = mediaSourcePath();
    if (!path.isEmpty())
        (void)platform::ui::ShowInFileManager({path});
}

const QString &CSheartailAppView::GetLastScreenshotPath() const
{
    return m_tools->lastScreenshotPath;
}

// ---- a second instance ----

bool CSheartailAppView::startSecondInstance(const QString &file)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString folder = QCoreApplication::applicationDirPath();
    g_Logger << u"CSheartailAppView::OpenInNewInstance program: " << program << u" command line: \"" << program
             << u"\" \"" << file << u"\" current directory: " << folder << u"\r\n";
    return platform::ui::StartProgram(program, {file}, folder);
}

void CSheartailAppView::OpenInNewInstance()
{
    KVN_TimeLines root;
    if (!BuildTimelinesFromEditor(root))
        return;
    std::vector<editing::TimelineFile> files;
    GetTimelineClips(files);
    ExpandClipsOfTasks(root, files);
    const QString path = MakeTempFileName(QStringLiteral(".pp"));
    CTimelinesXml writer;
    if (path.isEmpty() || FAILED(writer.Save(path, root, nullptr, true))) {
        g_Logger << u"CSheartailAppView::OpenInNewInstance Save FAILED\r\n";
        return;
    }
    (void)startSecondInstance(path);
}

void CSheartailAppView::OpenFileInNewInstance(int which)
{
    const QString path = which == 1 ? mediaSourcePath() : m_outputFileName;
    if (!path.isEmpty())
        (void)startSecondInstance(path);
}

// ---- logs ----

void CSheartailAppView::setLogging(bool on)
{
    if (!on) {
        g_Logger.CloseLog();
        g_Logger.m_logging = 0;
    } else {
        g_Logger.m_logging = 1;
        g_Logger.m_logging = OpenLogFile(GetAppLogFolder(), QStringLiteral("Clipwright"), g_Logger, false) ? 1 : 0;
        if (g_Logger.m_logging != 0)
            g_Logger << u"Installation Version: " << GetInstalledVersion() << u"\r\n";
    }
    if (platform::ui::Menu *menu = frameMenu())
        menu->CheckMenuItem(33117, MF_BYCOMMAND | (g_Logger.m_logging != 0 ? MF_CHECKED : MF_UNCHECKED));
    ApplyLoggingToComponents();
}

void CSheartailAppView::OnEnableLogs()
{
    setLogging(g_Logger.m_logging == 0);
}

void CSheartailAppView::OnBrowseLogs()
{
    (void)platform::ui::OpenFolder(GetAppLogFolder());
}

void CSheartailAppView::OnClearLogs()
{
    const bool wasOn = g_Logger.m_logging != 0;
    if (wasOn)
        setLogging(false);
    // Only the logs the program and its components write: the log folder may hold anything else.
    const QString folder = GetAppLogFolder();
    (void)DeleteLogFiles(folder);
    for (const char *name : kComponentLogs) {
        const QFileInfo log(QDir(folder).filePath(QString::fromLatin1(name)));
        if (log.isFile() && !log.isSymLink())
            (void)QFile::remove(log.filePath());
    }
    if (wasOn)
        setLogging(true);
}

// ---- calculator, history, filters, help ----

void CSheartailAppView::OnTimeCalculator()
{
    platform::ui::Menu *menu = frameMenu();
    if (!m_calculator) {
        m_calculator = std::make_unique<dialogs::CDialogCalc>(GetWidget());
        m_calculator->SetNotifyWindow(this);
        if (!m_calculator->Create(dialogs::kCalcTemplate, GetWidget())) {
            m_calculator.reset();
            return;
        }
    }
    const bool checked = menu && (menu->GetMenuState(32901, MF_BYCOMMAND) & MF_CHECKED) != 0;
    if (checked) {
        menu->CheckMenuItem(32901, MF_BYCOMMAND | MF_UNCHECKED);
        m_calculator->GetWidget()->hide();
        return;
    }
    if (menu)
        menu->CheckMenuItem(32901, MF_BYCOMMAND | MF_CHECKED);
    std::int64_t first = 0, second = 0;
    if (ISliderControl *control = TimelineControl()) {
        std::int32_t a = -1, b = -1;
        control->GetCurrentMarkers(a, b);
        SliderMarkerInfo one, two;
        const std::int32_t count = control->GetMarkerCount();
        if (a >= 0 && b >= 0 && SUCCEEDED(control->GetMarker(a, one)) && SUCCEEDED(control->GetMarker(b, two))) {
            first = one.sourceTime;
            second = two.sourceTime;
        } else if (count > 0 && SUCCEEDED(control->GetMarker(0, one)) && one.timelineTime < control->GetPosition()) {
            SliderMarkerInfo last;
            first = SUCCEEDED(control->GetMarker(count - 1, last)) ? last.sourceTime : 0;
            second = control->GetLength();
        } else if (count > 0) {
            second = one.sourceTime;
        }
    }
    m_calculator->Second().SetWindowText(FormatTimeCode(first));
    m_calculator->First().SetWindowText(FormatTimeCode(second));
    m_calculator->Calculate();
    m_calculator->GetWidget()->show();
}

void CSheartailAppView::OnCalculatorCmd(WPARAM, LPARAM)
{
    if (platform::ui::Menu *menu = frameMenu())
        menu->CheckMenuItem(32901, MF_BYCOMMAND | MF_UNCHECKED);
    if (m_calculator && m_calculator->GetWidget())
        m_calculator->GetWidget()->hide();
}

void CSheartailAppView::OnHistoryList()
{
    if (!m_historyList || !m_historyList->GetWidget())
        return;
    m_historyList->SetHistory(GetUndoManager(m_activeEditingTabId));
    m_historyList->GetWidget()->show();
}

void CSheartailAppView::OnShowPreviewFilters()
{
    if (!m_pMpegPlayerAdv)
        return;
    dialogs::CDialogShowFiltersInfo dialog(GetWidget());
    const platform::ComPtr<platform::graph::IGraphBuilder> &graph = *m_pMpegPlayerAdv;
    if (FAILED(dialog.FillFromGraph(graph.get())))
        g_Logger << u"CSheartailAppView::OnShowPreviewFilters FillFromGraph FAILED\r\n";
    dialog.DoModal();
}

void CSheartailAppView::OnUserGuide()
{
    const QString page = QUrl(GetUserGuideUrl()).toLocalFile();
    if (QFileInfo::exists(page))
        (void)platform::ui::OpenLocalFile(page);
}

// ---- Exit Program ----

void CSheartailAppView::OnExitProgram()
{
    const QString caption = QStringLiteral("Clipwright");
    if (platform::ui::MessageBox(GetWidget(),
                                 GetLocalizedString(QStringLiteral("spl_question_exit"),
                                                    QStringLiteral("Exit confirmation.\nAre you sure?")),
                                 caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (m_batchManager)
        m_batchManager->AddLogLine(
            GetLocalizedString(QStringLiteral("spl_pressed_exit_button"), QStringLiteral("Pressed exit button")), 4);
    if (m_pIEditEngineControl) {
        (void)m_pIEditEngineControl->Stop();
        // The engine removes its unfinished output when it stops: the program waits for that,
        // within a bound, before it ends.
        if (m_run)
            (void)platform::ui::MessageLoop::WaitPumping([this] { return m_run->IsRunFinished(); },
                                                         m_tools->exitStopWaitMs);
    }
    if (m_trayIcon) {
        m_trayIcon->ShowBalloon(caption, GetLocalizedString(QStringLiteral("spl_exiting"), QStringLiteral("Exiting...")));
        m_trayIcon->SetTip(caption);
        RemoveTrayIcon();
    }
    if (m_tools->endProcess)
        m_tools->endProcess(1);
    else
        QCoreApplication::exit(1);
}

void CSheartailAppView::OnFieldPathCommand(WPARAM window, LPARAM command)
{
    const auto handleOf = [](const QWidget *label) -> WPARAM {
        const auto *skin = dynamic_cast<const controls::CSkinStatic *>(label);
        return skin ? static_cast<WPARAM>(skin->GetSafeHwnd().value()) : 0;
    };
    const bool input = window != 0 && window == handleOf(m_lblInputFile.get());
    const bool output = window != 0 && window == handleOf(m_lblOutputFile.get());
    if (!input && !output)
        return;
    if (command == controls::ID_OPEN_IN_PROGRAM)
        OpenFileInNewInstance(input ? 1 : 0);
    else if (command == controls::ID_BROWSE_FILE)
        input ? ShowInputFile() : ShowOutputFile();
}
