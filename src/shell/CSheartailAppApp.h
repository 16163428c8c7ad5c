#pragma once

#include "core/CommandLineOptions.h"

#include "shell/AppViewContract.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "core/InterfaceLanguage.h"

#include "timelineedit/CRecentFileListAdv.h"

#include "platform/ui/ApplicationBase.h"
#include "platform/ui/FrameWindow.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QApplication;

// The application object: runs the start-up (InitInstance) and the exit (ExitInstance) around the
// event loop, and owns the interface language, the parsed command line and the list of components
// that could not be created. One per process, made after the QApplication and destroyed before
// it (main() holds it); its constructor needs neither. GUI thread.
class CSheartailAppApp : public platform::ui::ApplicationBase, public shell::IViewApplication
{
public:
    using IMainView = shell::IAppMainView;

    // The document's main frame and its view. The view lives as long as the frame: either the
    // frame owns it, or ownedView holds it (destroyed before the frame).
    struct MainWindows
    {
        std::unique_ptr<platform::ui::FrameWindow> frame;
        IMainView *view = nullptr;
        std::unique_ptr<IMainView> ownedView;
        // Reports a change of the menus' command context to the view; empty for a view without
        // menus of its own.
        std::function<void(const shell::CommandStateChange &)> changeCommandState;
    };
    // Creates the main frame and view, hidden; an empty frame ends start-up.
    using MainWindowFactory = std::function<MainWindows(CSheartailAppApp &app)>;

    // Start-up commands posted to the view, in this order, for the action flags that are set.
    static constexpr struct
    {
        std::uint32_t flag;
        std::uint32_t command;
    } kStartupCommands[] = {
        {CommandLineOptions::kOpenJoinWindow, shell::kCmdShowJoinManager},
        {CommandLineOptions::kIndexMpegFolder, shell::kCmdIndexMpegFilesInFolder},
        {CommandLineOptions::kSaveProjectAs, shell::kCmdSaveProjectAs},
        {CommandLineOptions::kLoadJoinList, shell::kCmdLoadJoinList},
    };

    // File > Exit, also sent by the video window's menu.
    static constexpr unsigned kExitCommand = shell::kCmdExit;

    // programFolder: the folder holding Lang_Clipwright; empty for the program's folder.
    explicit CSheartailAppApp(const QString &programFolder = QString());
    ~CSheartailAppApp() override;

    static CSheartailAppApp *GetApp();
    // What the process sets up on its QApplication before the application object starts: the
    // program's name and the look of widgets that draw no skin of their own.
    static void PrepareApplication(QApplication &app);

    // Replaces the main frame and view that start-up makes (tests put doubles in their place).
    void SetMainWindowFactory(MainWindowFactory factory) { m_mainWindowFactory = std::move(factory); }

    // The start-up; false ends the program before the event loop.
    virtual bool InitInstance();
    // Part of the start-up: the media code creates the editing engine and the index reader through
    // the component loader, and its worker threads' questions reach this (GUI) thread.
    static void InstallMediaComponents();
    // Closes the log and frees the language table; the exit code.
    virtual int ExitInstance();
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

    // The process's arguments (QCoreApplication::arguments()), or those set before.
    void ReadCommandLine();
    void SetArguments(const QStringList &arguments) { m_arguments = arguments; }
    void ReadCommandLine(const QStringList &arguments);
    QStringList GetArguments() const;
    CommandLineOptions GetCommandLineOptions() const override { return m_commandLine; }
    void SetCommandLineFlag(std::uint32_t bit, bool on) override;
    void ImportSettingsFile(const QString &path);

    // The interface language; made on first use, since the program's folder is known only once
    // the QApplication exists.
    InterfaceLanguage &GetInterfaceLanguage() const;
    void ChooseInterfaceLanguage() { GetInterfaceLanguage().ChooseInterfaceLanguage(); }
    void ChangeLanguage(const QString &path) override { GetInterfaceLanguage().ChangeLanguage(path); }
    QString GetLocalizedString(const QString &key, const QString &defaultText = QString()) const override
    {
        return GetInterfaceLanguage().GetLocalizedString(key, defaultText);
    }
    std::shared_ptr<const CLanguageTable> GetLanguageTable() const { return GetInterfaceLanguage().GetLanguageTable(); }
    QString GetLanguageFilePath() const override { return GetInterfaceLanguage().GetLanguageFilePath(); }
    QString GetInterfaceLanguageName() const { return GetInterfaceLanguage().GetInterfaceLanguageName(); }

    // A creator of a component the program needs records its failure here; the view's first
    // update shows the list.
    void SetComponentsMissing() { m_componentsMissing = 1; }
    bool AreComponentsMissing() const override { return m_componentsMissing != 0; }
    QStringList &GetMissingComponents() { return m_missingComponents; }
    void AddMissingComponent(const QString &displayName) override
    {
        SetComponentsMissing();
        m_missingComponents.append(displayName);
    }
    // The main view's first update: when components are missing, one box (product name, exclamation
    // icon) that names them all and suggests reinstalling.
    void ShowMissingComponentsMessage(QWidget *owner) override;

    int GetAppMode() const { return m_appMode; }
    bool IsAppModeZero() const { return m_appMode == 0; }
    bool UsesSettingsFile() const { return m_usesSettingsFile != 0; }

    // The caption is always the product name.
    void UpdateMainWindowTitle(const QString &documentName) override;
    void ShowMenuIcons(bool on) override;
    void RebuildMainMenu() override;

    IMainView *GetMainView() const { return m_view; }

    // The recent-files list, made and read by start-up; null before.
    CRecentFileListAdv *GetRecentFileList() const { return m_recentFiles.get(); }
    void AddToRecentFileList(const QString &path) override;
    void SaveRecentFileList() override;

private:
    void releaseMainWindows();
    void OnAppAbout();
    // File > Exit: closes the main window as its close box does, then ends the program.
    void OnAppExit();
    void OnCheckForUpdates();
    void OnClearHistory();
    void OnOpenRecentFile(unsigned command);

    const QString m_programFolder;
    mutable std::unique_ptr<InterfaceLanguage> m_language;
    const int m_appMode = 2;
    int m_componentsMissing = 0;
    QStringList m_missingComponents;
    const std::uint8_t m_usesSettingsFile = 0;
    CommandLineOptions m_commandLine;
    std::optional<QStringList> m_arguments;

    std::unique_ptr<CRecentFileListAdv> m_recentFiles;
    MainWindowFactory m_mainWindowFactory;
    std::unique_ptr<platform::ui::FrameWindow> m_frame;
    std::unique_ptr<IMainView> m_ownedView;
    IMainView *m_view = nullptr;
    std::function<void(const shell::CommandStateChange &)> m_changeCommandState;
};

// The main frame with its view in it, hidden: the start-up's own factory.
CSheartailAppApp::MainWindows MakeMainWindows(CSheartailAppApp &app);

// The text of the fatal-error box: one line per frame, "Procedure: " and the frame's name (or
// "<unknown>") followed by ", File: <unknown>, Line: <unknown>\n", cut to 65,534 bytes.
QString FormatStackTrace(const QStringList &procedures);
// The fatal-error handler the application object installs (a call of a pure virtual function
// ends here): writes the stack trace to stderr and the log, shows it in a "StackTrace" box when
// on the GUI thread, and ends the process with exit code 1.
[[noreturn]] void FatalErrorHandler();
