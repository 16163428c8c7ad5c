/*
 * Turns the view's tool and help commands into calls on its host, the platform shell and the
 * component modules. A screenshot runs from a player and the timeline cursor through the thumbnail
 * module to a JPEG file, and the path it leaves behind is what the later browse command shows. The
 * commands that open a second copy of the program meet in one launcher, which passes the file path
 * as the only argument. Logging changes go through one switch that also updates the command state
 * and the components, and clearing the logs uses it to close the log around the deletion.
 */
#include "shell/panels/ToolsPanel.h"

#include "shell/CommandIds.h"
#include "shell/ViewOptions.h"
#include "shell/ViewControls.h"
#include "shell/panels/IEditTimelines.h"
#include "shell/panels/IToolsPanelHost.h"
#include "shell/panels/ITabHistory.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "components/slider/SliderApi.h"
#include "components/thumbnails/ThumbNailModule.h"
#include "controls/CSkinStatic.h"
#include "core/AppLogFolder.h"
#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/HelpLinks.h"
#include "core/InterfaceLanguage.h"
#include "core/TimeCodeText.h"
#include "core/VersionTexts.h"
#include "dialogs/CDialogCalc.h"
#include "dialogs/CDialogHistoryList.h"
#include "dialogs/CDialogScreenShotComplete.h"
#include "dialogs/CDialogShowFiltersInfo.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/JobBuilder.h"
#include "media/ProbeIds.h"
#include "player/CMpegPlayerAdv.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "timelineedit/CUndoRedoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace shell {

namespace {

// Log files the components write beside the program's own.
constexpr const char *kComponentLogs[] = {"KVN_EditEngine.log", "KVN_OCXSlider.log"};

// Tests by really opening the file, so a file that exists but cannot be opened counts as
// unreadable. An empty path gives false before an open is tried.
bool readable(const QString &path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly);
}

// The label's window handle; 0 without the label.
std::uintptr_t handleOf(const QWidget *label)
{
    // A widget that is not a CSkinStatic gives 0 just as a null pointer does, because the cast
    // yields null for both.
    const auto *skin = dynamic_cast<const controls::CSkinStatic *>(label);
    return skin ? static_cast<std::uintptr_t>(skin->GetSafeHwnd().value()) : 0;
}

} // namespace

// ---- screenshots ----

QString ToolsPanel::screenshotFolder() const
{
    const QString option = m_tools.m_ScreenshotFilePath;
    QString folder;
    if (option == QStringLiteral("user_pictures_dir")) {
        // This is the one case where the folder is made when missing. A failed mkpath() is ignored
        // here and shows up later, when the picture cannot be written.
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                 QStringLiteral("/Brindlecove/Clipwright");
        (void)QDir().mkpath(folder);
    } else if (option == QStringLiteral("use_output_dir")) {
        folder = GetFolderPart(m_save.GetOutputNaming().fileName);
    } else {
        folder = option;
    }
    // An empty folder stays empty, since a slash added to it would name the root. "D:/Shots"
    // becomes "D:/Shots/", and "D:/Shots/" is left as it is.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Builds a name from the mask, the source title and the counter, and moves the counter on with
// each name built, even one that is empty or passed over. With a numbered mask, the counter at 1
// and files 1 to 3 on disk, the loop tries 1, 2 and 3, returns the path for 4 and leaves the
// counter at 5.
QString ToolsPanel::nextScreenshotPath()
{
    const QString title = GetFileNamePart(m_source.MediaSourcePath(), true);
    const QString folder = screenshotFolder();
    const QString mask = m_tools.m_ScreenshotsFileNameMask;
    const auto build = [&] {
        const QString name = FormatOutputFileName(mask, {title, m_state.screenshotCounter});
        ++m_state.screenshotCounter;
        // A mask that gives no valid name gives no path.
        return name.isEmpty() ? QString() : folder + name + QStringLiteral(".jpeg");
    };
    QString path = build();
    if (path.isEmpty())
        return path;
    // A mask without a number returns its one path even when that file exists; screenshot() then
    // asks before replacing it.
    if (mask.contains(QStringLiteral("[n"))) {
        // Numbered names skip the files that exist; the bound only guards against a mask whose
        // number does not reach the name.
        for (int tries = 0; tries < 100000 && readable(path); ++tries)
            path = build();
    }
    return path;
}

// Takes the editing player first and the preview player otherwise. Without a CMpegPlayerAdv or a
// timeline control it ends with no message, although the project backup has been written by then.
// The thumbnail instance gets its source, index and modes before the picture is requested, and it
// is released before the outcome is reported.
void ToolsPanel::screenshot()
{
    m_host.writeProjectBackup();
    CPlayerAdvBase *player = m_host.editingPlayer();
    const bool editing = player != nullptr;
    if (!player)
        player = m_host.previewPlayer();
    auto *adv = dynamic_cast<CMpegPlayerAdv *>(player);
    ISliderControl *control = m_host.timelineControl();
    if (!adv || !control)
        return;

    QWidget *owner = m_host.widget();
    const ThumbNailModule module;
    const TNHandle h = module.TNCreateNewInstance();
    // The UTF-8 bytes are kept in named locals because the module is handed pointers into them; a
    // temporary would be gone at the end of its own statement.
    const QByteArray source = adv->GetSourceFileName().toUtf8();
    const QByteArray index = adv->GetIndexFileName().toUtf8();
    // With the preview player in use the file is passed as a timeline project, whatever type the
    // probe found for the source.
    const std::int32_t fileType = editing ? m_source.Source().probe.GetFileType() : media::FileType::TimelineProject;
    (void)module.TNSetSilentPathVars(h, reinterpret_cast<const char16_t *>(g_ComponentProfile.utf16()), 0, 0, 0, 0, 0);
    (void)module.TNSetFileName(h, source.constData(), fileType);
    if (m_streams.GetDialog() != nullptr)
        (void)module.TNSetActiveVStream(h, m_host.screenshotVideoStream());
    (void)module.TNSetIndexFileName(h, index.constData());
    (void)module.TNSetNavigateToInterlacedFieldsAVC(
        h, m_controls.m_NavigateToInterlacedFields != 0 && adv->GetInterlacedFields() != 0 ? 1 : 0);
    (void)module.TNRestoreScreenShootGraph(h);
    (void)module.TNSetMode(h, kTNModeJpeg);
    BITMAPINFOHEADER header{};
    std::uint32_t size = 0;
    // The module allocates the buffer, so a non-null result must go back through
    // TNFreeImageBuffer() on this same instance, whether or not the file gets written.
    std::uint8_t *buffer = module.TNScreenShot(h, control->GetPosition(), &header, &size);

    const bool taken = buffer != nullptr;
    bool written = false;
    bool declined = false; // the user kept the file of that name
    if (buffer) {
        const QString path = nextScreenshotPath();
        m_state.lastScreenshotPath = path;
        // An empty path, from a mask that gives no valid name, skips the question, the write and
        // the failure message alike.
        bool write = !path.isEmpty();
        if (write && !m_tools.m_ScreenshotsFileNameMask.contains(QStringLiteral("[n")) && QFileInfo::exists(path)) {
            CDlgYesNo ask(owner);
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
            // The chain stops at the first failure, and a short write counts as one. commit() is
            // then not reached, so QSaveFile drops its temporary file and an older picture of that
            // name survives.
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
        const QString sourcePath = m_source.MediaSourcePath();
        const QString from = sourcePath.isEmpty() ? adv->GetSourceFileName() : sourcePath;
        platform::ui::MessageBox(owner,
                                 QStringLiteral("The screenshot cannot be taken: no picture can be read at the "
                                                "cursor from\n\n") +
                                     QDir::toNativeSeparators(from),
                                 ProductCaption(), MB_OK | MB_ICONERROR);
    } else if (!written && !m_state.lastScreenshotPath.isEmpty() && !declined) {
        // Reached only after a write was tried and failed: an unusable mask leaves the path empty
        // and a refusal sets declined, and neither is an error to report.
        platform::ui::MessageBox(owner,
                                 QStringLiteral("The screenshot cannot be saved to\n\n") +
                                     QDir::toNativeSeparators(m_state.lastScreenshotPath),
                                 ProductCaption(), MB_OK | MB_ICONERROR);
    }
    if (written) {
        if (QWidget *browse = m_transport.m_btnBrowseScreenshot.get())
            browse->setEnabled(true);
        if (m_controls.m_ShowMessageAfterSavingScreenshot != 0) {
            // The "don't show again" choice is read whichever button closed the dialog, so
            // answering No with it set still stops later messages.
            CDialogScreenShotComplete done(owner);
            if (done.DoModal() == IDYES)
                showLastScreenshot();
            if (done.GetDontShowAgain() != 0)
                m_host.stopScreenshotMessages();
        }
    }
    // The player draws its picture again over whatever covered the video meanwhile.
    adv->RepaintVideo();
    m_host.finishOperation();
}

// The file is tested first because the path is stored before the write is tried, and the picture
// may have been moved or deleted since.
void ToolsPanel::showLastScreenshot()
{
    if (readable(m_state.lastScreenshotPath))
        (void)platform::ui::ShowInFileManager({m_state.lastScreenshotPath});
}

void ToolsPanel::showOutputFile()
{
    const QString path = m_save.GetOutputNaming().fileName;
    if (!path.isEmpty())
        (void)platform::ui::ShowInFileManager({path});
}

void ToolsPanel::showInputFile()
{
    const QString path = m_source.MediaSourcePath();
    if (!path.isEmpty())
        (void)platform::ui::ShowInFileManager({path});
}

// ---- a second instance ----

bool ToolsPanel::startSecondInstance(const QString &file)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString folder = QCoreApplication::applicationDirPath();
    g_Logger << u"CSheartailAppView::OpenInNewInstance program: " << program << u" command line: \"" << program
             << u"\" \"" << file << u"\" current directory: " << folder << u"\r\n";
    // The path is a list element of its own, so spaces in it need no quoting; the quotes in the
    // log line above are only for the reader.
    return platform::ui::StartProgram(program, {file}, folder);
}

// Hands the edit over through a temporary .pp project. The file is not deleted here, because the
// new instance still has to read it after this call returns. When no timelines can be built the
// method ends silently, while a failed name or save is logged.
void ToolsPanel::openInNewInstance()
{
    KVN_TimeLines root;
    // The edited timeline's kept clips each name their own file, at that file's times.
    if (!m_save.BuildTimelinesFromEditor(root))
        return;
    const QString path = MakeTempFileName(QStringLiteral(".pp"));
    CTimelinesXml writer;
    if (path.isEmpty() || FAILED(writer.Save(path, root, nullptr, true))) {
        g_Logger << u"CSheartailAppView::OpenInNewInstance Save FAILED\r\n";
        return;
    }
    (void)startSecondInstance(path);
}

void ToolsPanel::openFileInNewInstance(int which)
{
    const QString path = which == 1 ? m_source.MediaSourcePath() : m_save.GetOutputNaming().fileName;
    if (!path.isEmpty())
        (void)startSecondInstance(path);
}

// ---- logs ----

void ToolsPanel::setLogging(bool on)
{
    if (!on) {
        g_Logger.CloseLog();
        g_Logger.m_logging = 0;
    } else {
        g_Logger.m_logging = 1;
        // The flag ends up as the result of the open, so a log file that cannot be opened leaves
        // logging off.
        g_Logger.m_logging = OpenLogFile(GetAppLogFolder(), QStringLiteral("Clipwright"), g_Logger, false) ? 1 : 0;
        if (g_Logger.m_logging != 0)
            g_Logger << u"Installation Version: " << GetInstalledVersion() << u"\r\n";
    }
    // The command state follows the flag rather than the request, so a failed open shows as off.
    m_host.changeCommandState([](CommandContext &c) { c.logging = g_Logger.m_logging != 0; });
    m_host.applyLoggingToComponents();
}

// This is a toggle: with logging on, it switches logging off.
void ToolsPanel::enableLogs()
{
    setLogging(g_Logger.m_logging == 0);
}

void ToolsPanel::browseLogs()
{
    (void)platform::ui::OpenFolder(GetAppLogFolder());
}

// An open log would still be in use during the deletion, so logging is switched off first and on
// again at the end. Logging that was off stays off.
void ToolsPanel::clearLogs()
{
    const bool wasOn = g_Logger.m_logging != 0;
    if (wasOn)
        setLogging(false);
    // Only the logs the program and its components write: the log folder may hold anything else.
    const QString folder = GetAppLogFolder();
    (void)DeleteLogFiles(folder);
    for (const char *name : kComponentLogs) {
        const QFileInfo log(QDir(folder).filePath(QString::fromLatin1(name)));
        // A folder or a link that bears one of these names is left alone.
        if (log.isFile() && !log.isSymLink())
            (void)QFile::remove(log.filePath());
    }
    if (wasOn)
        setLogging(true);
}

// ---- calculator, history, filters, help ----

void ToolsPanel::timeCalculator()
{
    dialogs::CDialogCalc *calculator = m_host.calculator(true);
    if (!calculator)
        return;
    // The command state, not the widget's visibility, decides between showing and hiding. That is
    // why closeCalculator() must clear it when the window closes by itself.
    if (m_host.commandContext().calculatorShown) {
        m_host.changeCommandState([](CommandContext &c) { c.calculatorShown = false; });
        calculator->GetWidget()->hide();
        return;
    }
    m_host.changeCommandState([](CommandContext &c) { c.calculatorShown = true; });
    std::int64_t first = 0, second = 0;
    if (ISliderControl *control = m_host.timelineControl()) {
        std::int32_t a = -1, b = -1;
        control->GetCurrentMarkers(a, b);
        SliderMarkerInfo one, two;
        const std::int32_t count = control->GetMarkerCount();
        // A current marker pair is used first, by its source times. Both indexes start at -1, so a
        // control that sets neither falls through to the cases below.
        if (a >= 0 && b >= 0 && SUCCEEDED(control->GetMarker(a, one)) && SUCCEEDED(control->GetMarker(b, two))) {
            first = one.sourceTime;
            second = two.sourceTime;
        } else if (count > 0 && SUCCEEDED(control->GetMarker(0, one)) && one.timelineTime < control->GetPosition()) {
            SliderMarkerInfo last;
            // The cursor is past the first marker, so the span runs from the last marker to the
            // end of the timeline.
            first = SUCCEEDED(control->GetMarker(count - 1, last)) ? last.sourceTime : 0;
            second = control->GetLength();
        } else if (count > 0) {
            // The cursor is at or before the first marker, so the span runs from 0 to that marker.
            // With no markers at all both values stay 0.
            second = one.sourceTime;
        }
    }
    // The two values cross over here: for markers at 10 and 25 seconds the First field gets 25 and
    // the Second gets 10.
    calculator->Second().SetWindowText(FormatTimeCode(first));
    calculator->First().SetWindowText(FormatTimeCode(second));
    calculator->Calculate();
    calculator->GetWidget()->show();
}

void ToolsPanel::closeCalculator()
{
    m_host.changeCommandState([](CommandContext &c) { c.calculatorShown = false; });
    dialogs::CDialogCalc *calculator = m_host.calculator(false);
    if (calculator && calculator->GetWidget())
        calculator->GetWidget()->hide();
}

void ToolsPanel::historyList()
{
    dialogs::CDialogHistoryList *list = m_host.historyList();
    if (!list || !list->GetWidget())
        return;
    // A hidden list does not fill itself: it is shown first.
    list->GetWidget()->show();
    list->SetHistory(&m_tabs.undoManager(-1));
}

void ToolsPanel::showPreviewFilters()
{
    const CMpegPlayerAdv *player = m_source.GetEditingPlayer();
    if (!player)
        return;
    dialogs::CDialogShowFiltersInfo dialog(m_host.widget());
    const platform::ComPtr<platform::graph::IGraphBuilder> &graph = *player;
    // A failed fill is only logged, and the dialog opens all the same.
    if (FAILED(dialog.FillFromGraph(graph.get())))
        g_Logger << u"CSheartailAppView::OnShowPreviewFilters FillFromGraph FAILED\r\n";
    dialog.DoModal();
}

void ToolsPanel::userGuide()
{
    // toLocalFile() gives an empty string for an address that is not a local file, so such a guide
    // address opens nothing.
    const QString page = QUrl(GetUserGuideUrl()).toLocalFile();
    if (QFileInfo::exists(page))
        (void)platform::ui::OpenLocalFile(page);
}

// ---- Exit Program ----

void ToolsPanel::exitProgram()
{
    const QString caption = ProductCaption();
    if (platform::ui::MessageBox(m_host.widget(),
                                 GetLocalizedString(QStringLiteral("spl_question_exit"),
                                                    QStringLiteral("Exit confirmation.\nAre you sure?")),
                                 caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    m_host.addBatchLogLine(
        GetLocalizedString(QStringLiteral("spl_pressed_exit_button"), QStringLiteral("Pressed exit button")));
    // The engine removes its unfinished output when it stops: the program waits for that, within
    // a bound, before it ends.
    m_host.stopRunningJob(m_state.exitStopWaitMs);
    m_host.leaveTray(caption, GetLocalizedString(QStringLiteral("spl_exiting"), QStringLiteral("Exiting...")));
    // The handler is optional. Without one the event loop is asked to end with code 1, and exit()
    // returns here, so the callers of this method still run to their end.
    if (m_state.endProcess)
        m_state.endProcess(1);
    else
        QCoreApplication::exit(1);
}

void ToolsPanel::fieldPathCommand(std::uintptr_t window, std::intptr_t command)
{
    // Both labels send the same command numbers, so the sender is told apart by its window handle.
    // Zero is refused first, because a missing label also gives 0 and would otherwise match.
    const bool input = window != 0 && window == handleOf(m_info.m_lblInputFile.get());
    const bool output = window != 0 && window == handleOf(m_info.m_lblOutputFile.get());
    if (!input && !output)
        return;
    if (command == controls::ID_OPEN_IN_PROGRAM)
        openFileInNewInstance(input ? 1 : 0);
    else if (command == controls::ID_BROWSE_FILE)
        input ? showInputFile() : showOutputFile();
}

} // namespace shell
