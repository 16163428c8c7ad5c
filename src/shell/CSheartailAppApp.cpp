#include "shell/CSheartailAppApp.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppView.h"
#include "shell/CSplashWnd.h"
#include "shell/CommandIds.h"

#include "about/CAboutDlg.h"
#include "about/UpdateCheckRun.h"
#include "contracts/EditEngineApi.h"
#include "mediaindex/MediaIndexApi.h"
#include "contracts/SmartComponentsApi.h"
#include "components/filters/FiltersModule.h"
#include "core/AppLogFolder.h"
#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/SettingsImport.h"
#include "core/VersionTexts.h"

#include "media/IndexFiles.h"
#include "media/IndexReader.h"
#include "media/IndexUi.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Look.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThreadPool>
#include <QWidget>

#include <cxxabi.h>
#include <cstring>
#include <string>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

CSheartailAppApp *g_app = nullptr;

// The name of one frame of backtrace_symbols ("module(name+0x1f) [0x...]"), demangled; empty
// when the frame has none.
QString procedureName(const char *symbol)
{
    const char *open = std::strchr(symbol, '(');
    if (!open)
        return QString();
    const char *end = open + 1;
    while (*end && *end != '+' && *end != ')')
        ++end;
    const std::string mangled(open + 1, end);
    if (mangled.empty())
        return QString();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled.c_str());
    std::free(demangled);
    return name;
}

} // namespace

CSheartailAppApp::CSheartailAppApp(const QString &programFolder)
    : m_programFolder(programFolder), m_mainWindowFactory(MakeMainWindows)
{
    g_app = this;
    std::set_terminate(FatalErrorHandler);
    MapCommand(shell::kCmdAbout, [this] { OnAppAbout(); });
    MapCommand(kExitCommand, [this] { OnAppExit(); });
    MapCommand(shell::kCmdCheckForUpdates, [this] { OnCheckForUpdates(); });
    MapUpdate(shell::kCmdCheckForUpdates, [this](platform::ui::CommandUI &) {
        const bool idle = !IsManualUpdateCheckRunning();
        if (m_changeCommandState)
            m_changeCommandState([idle](shell::CommandContext &c) { c.updateCheckIdle = idle; });
    });
    MapCommand(CRecentFileListAdv::kClearHistoryCommand, [this] { OnClearHistory(); });
    MapCommandRange(CRecentFileListAdv::kFirstFileCommand, CRecentFileListAdv::kFirstFileCommand + 15,
                    [this](UINT command) { OnOpenRecentFile(command); });
    MapUpdate(CRecentFileListAdv::kFirstFileCommand, [this](platform::ui::CommandUI &ui) {
        if (!ui.menu || ui.index != 0)
            return;
        // Before start-up there is neither a list nor the frame whose command table writes the item.
        if (!m_recentFiles) {
            ui.Enable(false);
            return;
        }
        CRecentFileListAdv::MenuUpdate update;
        update.menu = ui.menu;
        update.index = ui.index;
        update.indexMax = ui.indexMax;
        m_recentFiles->UpdateMenu(update);
        // The table greys the item while no file is listed, after the rebuild has made it.
        if (m_changeCommandState) {
            const bool listed = !(*m_recentFiles)[0].isEmpty();
            m_changeCommandState([listed](shell::CommandContext &c) { c.recentFiles = listed; });
        }
        ui.index = update.index;
        ui.indexMax = update.indexMax;
        ui.menuRebuilt = true;
        ui.handled = true;
    });
    g_Logger << u"CSheartailAppApp::CSheartailAppApp\r\n";
}

CSheartailAppApp::~CSheartailAppApp()
{
    // The font database's fill and the art drawn ahead run on the toolkit's pool and need the
    // application, which may go right after this object (a start that ends at once).
    QThreadPool::globalInstance()->waitForDone();
    releaseMainWindows();
    m_recentFiles.reset();
    g_Logger << u"CSheartailAppApp::~CSheartailAppApp\r\n";
    if (m_language && GetApplicationLanguage() == m_language.get())
        SetApplicationLanguage(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

InterfaceLanguage &CSheartailAppApp::GetInterfaceLanguage() const
{
    if (!m_language) {
        m_language = std::make_unique<InterfaceLanguage>(m_programFolder);
        SetApplicationLanguage(m_language.get());
    }
    return *m_language;
}

CSheartailAppApp *CSheartailAppApp::GetApp()
{
    return g_app;
}

void CSheartailAppApp::PrepareApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Clipwright"));
    // Widgets that draw no skin of their own (plain lists, file dialogs) take the dark look.
    platform::ui::ApplyProgramLook(app);
}

void CSheartailAppApp::ReadCommandLine()
{
    ReadCommandLine(GetArguments());
}

QStringList CSheartailAppApp::GetArguments() const
{
    return m_arguments ? *m_arguments : QCoreApplication::arguments();
}

void CSheartailAppApp::ReadCommandLine(const QStringList &arguments)
{
    m_commandLine = ParseCommandLine(arguments);
}

void CSheartailAppApp::SetCommandLineFlag(std::uint32_t bit, bool on)
{
    if (on)
        m_commandLine.actionFlags |= bit;
    else
        m_commandLine.actionFlags &= ~bit;
}

void CSheartailAppApp::ImportSettingsFile(const QString &path)
{
    ImportRegistryHive(path, QStringLiteral("HKEY_CURRENT_USER"));
    ImportRegistryHive(path, QStringLiteral("HKEY_LOCAL_MACHINE"));
    ImportPreferencesFiles(path);
}

bool CSheartailAppApp::InitInstance()
{
    // The font database and the splash bitmap are made beside the start, before they are needed.
    platform::ui::PrepareFontDatabase();
    PrepareSplashArt();

    // 1 to 4: command line, settings store, interface language, settings import.
    ReadCommandLine();
    if (!globalSettingsStore().Open())
        return false;
    ChooseInterfaceLanguage();
    if (!m_commandLine.settingsFile.isEmpty())
        ImportSettingsFile(m_commandLine.settingsFile);

    // The log, when the Log value of the Tools section asks for it.
    g_Logger.m_logging = 0;
    std::uint32_t logValue = 0;
    if (!globalSettingsStore().GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\Tools\\Log"),
                                        &logValue))
        logValue = 0;
    if (logValue != 0) {
        g_Logger.m_logging = 1;
        const QString folder = GetAppLogFolder();
        g_Logger.m_logging = OpenLogFile(folder, QStringLiteral("Clipwright"), g_Logger, false) ? 1 : 0;
    }

    // 6 to 11.
    g_Logger << u"Installation Version: " << GetInstalledVersion() << u"\r\n";
    g_Logger << u"CSheartailAppApp::InitInstance()-IN " << u"\r\n{\r\n";
    CSplashWnd::EnableSplashScreen(false);
    g_Logger << u"SetRK\r\n";
    g_Logger << u"~SetRK\r\n";
    g_Logger << u"Splash Show\r\n";
    StartSplashThread();
    g_Logger << u"~Splash\r\n" << u"\r\n";
    g_Logger << u"\tLoadSettings\r\n";
    g_Logger << u"\t~LoadSettings\r\n\r\n";

    InstallMediaComponents();

    // The program's recent-files list.
    m_recentFiles = std::make_unique<CRecentFileListAdv>();
    m_recentFiles->ReadList();

    // The main frame and view; the view's first update runs once the frame shows.
    g_Logger << u"\tCreate Template\r\n";
    g_Logger << u"\tres: " << static_cast<long long>(reinterpret_cast<std::intptr_t>(&m_mainWindowFactory)) << u"\r\n";
    g_Logger << u"\tAddTemplate\r\n";
    g_Logger << u"\t~Create Template\r\n\r\n";
    MainWindows windows = m_mainWindowFactory ? m_mainWindowFactory(*this) : MainWindows{};
    if (!windows.frame || !windows.view)
        return false;
    m_frame = std::move(windows.frame);
    m_ownedView = std::move(windows.ownedView);
    m_view = windows.view;
    m_changeCommandState = std::move(windows.changeCommandState);
    SetMainWindow(m_frame.get());
    // The first update runs on the hidden frame and shows it; a frame it left hidden shows now.
    m_view->OnInitialUpdate();
    if (!m_frame->isVisible())
        m_frame->show();

    // 15 to 18.
    UpdateMainWindowTitle(QString());
    platform::ui::DragAcceptFiles(m_frame.get(), true);
    m_frame->activateWindow();
    m_view->ShowTutorialWizard();
    m_view->RecoverProjects();
    if (m_view->IsAutoBackupEnabled())
        m_view->StartAutoBackupTimer();

    // The actions asked for on the command line.
    for (const auto &entry : kStartupCommands) {
        if (m_commandLine.actionFlags & entry.flag)
            m_view->GetMainViewWindow()->PostMessage(WM_COMMAND, entry.command, 0);
    }

    g_Logger << u"}\r\nCSheartailAppApp::InitInstance()-OUT\r\n";
    return true;
}

void CSheartailAppApp::InstallMediaComponents()
{
    // Graphs make the system's filters in-process and every other filter from its module.
    filters::registerSystemFilters();
    InstallFilterModuleLoader();

    // The engine is created for no application (the all-zero id): the built-in table finds its module
    // beside the program. The reader comes from the module file the codec profile names, else from
    // the application's Components key.
    media::EditEngineFactorySlot().set([](IEditEngineControl **engine) {
        ComponentLoadResult result(reinterpret_cast<void **>(engine));
        return CreateComponentInstance(ComponentRequest(GUID{}, CLSID_EditEngineControl, IID_IEditEngineControl),
                                       result);
    });
    media::IndexReaderFactorySlot().set([](const QString &modulePath, IMIxReader2 **reader) {
        ComponentLoadResult result(reinterpret_cast<void **>(reader));
        return CreateComponentInstance(
            modulePath.isEmpty() ? ComponentRequest(g_ApplicationId, CLSID_MIxReader, IID_IMIxReader2)
                                 : ComponentRequest::WithModulePath(modulePath, CLSID_MIxReader, IID_IMIxReader2),
            result);
    });
    media::InstallGuiRequests();
}

void CSheartailAppApp::releaseMainWindows()
{
    // The frame forgets the view before the view goes, and the view goes before the frame.
    m_view = nullptr;
    m_changeCommandState = nullptr;
    if (auto *frame = dynamic_cast<CMainFrame *>(m_frame.get()))
        frame->SetView(nullptr, nullptr);
    m_ownedView.reset();
    m_frame.reset();
}

CSheartailAppApp::MainWindows MakeMainWindows(CSheartailAppApp &app)
{
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->Create(app.GetArguments()))
        return {};
    auto view = std::make_unique<CSheartailAppView>(app);
    view->SetMainFrame(frame.get());
    if (!view->CreateView(frame.get()))
        return {};
    frame->setCentralWidget(view->GetWidget());
    frame->SetView(view.get(), view.get());
    CSheartailAppApp::MainWindows windows;
    windows.view = view.get();
    windows.changeCommandState = [target = view.get()](const shell::CommandStateChange &change) {
        target->changeCommandState(change);
    };
    windows.frame = std::move(frame);
    windows.ownedView = std::move(view);
    return windows;
}

void CSheartailAppApp::ShowMissingComponentsMessage(QWidget *owner)
{
    if (!AreComponentsMissing())
        return;
    QString text = GetLocalizedString(QStringLiteral("spl_wr_components_are_not_found"),
                                      QStringLiteral("The following components are required but not found:")) +
                   QStringLiteral("\n\n");
    for (const QString &name : m_missingComponents)
        text += name + u'\n';
    g_Logger << u"Components not found: " << m_missingComponents.join(QStringLiteral(", ")) << u"\r\n";
    text += u'\n' + GetLocalizedString(QStringLiteral("spl_reinstalling_fix_the_problem"),
                                       QStringLiteral("Reinstalling the application can fix the problem."));
    platform::ui::MessageBox(owner, text, ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
}

int CSheartailAppApp::ExitInstance()
{
    releaseMainWindows();
    SetMainWindow(nullptr);
    g_Logger.CloseLog();
    GetInterfaceLanguage().FreeLanguageTable();
    return 0;
}

void CSheartailAppApp::AddToRecentFileList(const QString &path)
{
    if (m_recentFiles)
        m_recentFiles->Add(path);
}

void CSheartailAppApp::SaveRecentFileList()
{
    if (m_recentFiles)
        m_recentFiles->WriteList();
}

void CSheartailAppApp::OnClearHistory()
{
    if (!m_recentFiles)
        return;
    const QString question =
        GetLocalizedString(QStringLiteral("spl_clear_recent_history_question"),
                           QStringLiteral("Are you sure you would like to clear recent file list?"));
    QWidget *owner = m_view && m_view->GetMainViewWindow() ? m_view->GetMainViewWindow()->GetWidget() : nullptr;
    if (platform::ui::MessageBox(owner, question, ProductCaption(), MB_YESNO) != IDYES)
        return;
    while (m_recentFiles->GetFileCount() > 0)
        m_recentFiles->Remove(0);
    m_recentFiles->WriteList();
}

void CSheartailAppApp::OnOpenRecentFile(unsigned command)
{
    const int index = static_cast<int>(command - CRecentFileListAdv::kFirstFileCommand);
    // Sixteen commands, ten entries: the others are refused and nothing is opened.
    if (!m_recentFiles || index >= m_recentFiles->GetSize() || !m_view) {
        g_Logger << u"CSheartailAppApp::OnOpenRecentFile invalid index " << index << u"\r\n";
        return;
    }
    const QString path = (*m_recentFiles)[index];
    if (!path.isEmpty())
        m_view->LoadFile(path, true, true);
}

bool CSheartailAppApp::PreTranslateMessage(platform::ui::Msg &msg)
{
    if (CSplashWnd::PreTranslateAppMessage(msg))
        return true;
    return ApplicationBase::PreTranslateMessage(msg);
}

void CSheartailAppApp::UpdateMainWindowTitle(const QString &)
{
    if (m_frame)
        m_frame->setWindowTitle(ProductCaption());
}

void CSheartailAppApp::ShowMenuIcons(bool on)
{
    if (m_view)
        m_view->EnableMenuDrawing(on);
}

void CSheartailAppApp::RebuildMainMenu()
{
    if (m_view)
        m_view->BuildLanguagesMenu();
}

void CSheartailAppApp::OnAppAbout()
{
    g_Logger << u"CSheartailAppApp::OnAppAbout\r\n";
    platform::ui::FrameWindow *frame = GetMainWnd();
    CAboutDlg about(frame ? frame->GetWidget() : nullptr);
    (void)about.DoModal();
}

void CSheartailAppApp::OnAppExit()
{
    // The road of the window's close box: the frame asks the view to prepare (a Cancel in its save
    // questions keeps the program open); once the frame has closed, the program's loop ends.
    g_Logger << u"CSheartailAppApp::OnAppExit\r\n";
    platform::ui::FrameWindow *frame = GetMainWnd();
    if (frame && frame->close())
        QCoreApplication::quit();
}

void CSheartailAppApp::OnCheckForUpdates()
{
    const QString installed = GetInstalledVersion();
    g_Logger << u"CSheartailAppApp::OnCheckForUpdates " << installed << u"\r\n";
    platform::ui::FrameWindow *frame = GetMainWnd();
    (void)CheckForUpdatesAndShow(installed, frame ? frame->GetWidget() : nullptr);
}

QString FormatStackTrace(const QStringList &procedures)
{
    constexpr qsizetype kCapacity = 65535 - 1; // the terminating zero of the box's text
    QByteArray text;
    const auto append = [&text](const QByteArray &piece) { text += piece.left(kCapacity - text.size()); };
    for (const QString &procedure : procedures) {
        append("Procedure: " + (procedure.isEmpty() ? QByteArray("<unknown>") : procedure.toUtf8().left(16383 - 11)));
        append(", File: <unknown>, Line: <unknown>\n");
    }
    return QString::fromUtf8(text);
}

void FatalErrorHandler()
{
    static std::atomic<bool> entered{false};
    if (entered.exchange(true))
        std::_Exit(EXIT_FAILURE);
    void *frames[128];
    const int count = backtrace(frames, 128);
    char **symbols = backtrace_symbols(frames, count);
    QStringList procedures;
    for (int i = 0; i < count; ++i)
        procedures.append(symbols ? procedureName(symbols[i]) : QString());
    std::free(symbols);
    const QString text = FormatStackTrace(procedures);
    std::fputs(text.toUtf8().constData(), stderr);
    g_Logger << text;
    if (QCoreApplication::instance() && platform::ui::MessageLoop::IsGuiThread())
        platform::ui::MessageBox(nullptr, text, QStringLiteral("StackTrace"), MB_OK);
    // A fatal error never reports success.
    std::exit(EXIT_FAILURE);
}
