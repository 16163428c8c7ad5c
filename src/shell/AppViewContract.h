#pragma once

#include "core/CommandLineOptions.h"

#include <QString>

#include <cstdint>

class QWidget;
namespace platform::ui {
class Window;
}

namespace shell {

// What start-up asks of the main view and its frame.
class IAppMainView
{
public:
    virtual ~IAppMainView() = default;
    // The window that receives the start-up commands.
    virtual platform::ui::Window *GetMainViewWindow() = 0;
    // The first update, on the hidden frame: opens the command line's file, reads the view's
    // settings, shows the frame and names the missing components.
    virtual void OnInitialUpdate() = 0;
    virtual void ShowTutorialWizard() = 0;
    virtual void RecoverProjects() = 0;
    virtual bool IsAutoBackupEnabled() = 0;
    virtual void StartAutoBackupTimer() = 0;
    // Opens a file as the File menu does.
    virtual void LoadFile(const QString &path, bool askAboutUnsavedChanges, bool addToRecentFiles) = 0;
    // The frame's menu services.
    virtual void EnableMenuDrawing(bool on) = 0;
    virtual void BuildLanguagesMenu() = 0;
};

// What the main view asks of the application object, which makes it: the command line, the recent
// files, the caption, the menus, the language and the components that could not be created.
class IViewApplication
{
public:
    virtual CommandLineOptions GetCommandLineOptions() const = 0;
    virtual void SetCommandLineFlag(std::uint32_t bit, bool on) = 0;
    virtual void AddToRecentFileList(const QString &path) = 0;
    virtual void SaveRecentFileList() = 0;
    virtual void UpdateMainWindowTitle(const QString &documentName) = 0;
    virtual void ShowMenuIcons(bool on) = 0;
    virtual void RebuildMainMenu() = 0;
    virtual QString GetLocalizedString(const QString &key, const QString &defaultText) const = 0;
    virtual QString GetLanguageFilePath() const = 0;
    virtual void ChangeLanguage(const QString &path) = 0;
    // A component the program needs could not be made: named in the first update's message.
    virtual void AddMissingComponent(const QString &displayName) = 0;
    virtual bool AreComponentsMissing() const = 0;
    virtual void ShowMissingComponentsMessage(QWidget *owner) = 0;

protected:
    ~IViewApplication() = default;
};

} // namespace shell
