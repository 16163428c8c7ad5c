#pragma once

#include "platform/base/ServiceSlot.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QSystemTrayIcon;

namespace platform::ui {

// What the desktop does for us; a member left empty is the real desktop's.
struct DesktopShell
{
    std::function<bool(const QUrl &)> openUrl;              // the desktop's opener
    std::function<bool(const QStringList &uris)> showItems; // the file manager's ShowItems
    // program, arguments, working folder (empty: the program's own)
    std::function<bool(const QString &, const QStringList &, const QString &)> startDetached;
};
// Holds the real desktop from the start; tests install one with members of their own.
platform::ServiceSlot<DesktopShell> &DesktopShellSlot();

// Shows files selected in the file manager (org.freedesktop.FileManager1.ShowItems over D-Bus),
// else opens the folder of the first one. GUI thread.
bool ShowInFileManager(const QStringList &paths);
bool OpenFolder(const QString &folder);
// Only http, https (with a host) and mailto addresses are opened; anything else is refused, so
// that a text from a file or a server can never start a program or open a local file.
bool IsOpenableUrl(const QString &url);
bool OpenUrl(const QString &url);
// Opens an existing local file (a help page, a log) with the desktop's application for its type.
bool OpenLocalFile(const QString &path);
// Starts a program detached with an argument list; no shell ever reads the arguments.
bool StartProgram(const QString &program, const QStringList &arguments);
// The same in the given working folder.
bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder);

// NIM-style notification codes posted for the balloon.
constexpr LPARAM NIN_BALLOONUSERCLICK = WM_USER + 5;

// The notification-area icon: its clicks reach the owner window as the callback message with
// wParam = icon id and lParam = the mouse message (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
// WM_MBUTTONUP) or NIN_BALLOONUSERCLICK, posted. GUI thread.
class TrayIcon : public QObject
{
public:
    TrayIcon(WindowHandle owner, UINT callbackMessage, UINT id = 1);
    ~TrayIcon() override;

    static bool IsAvailable();
    void Show(const QIcon &icon, const QString &tip);
    void Hide();
    bool IsVisible() const;
    void SetTip(const QString &tip);
    QString Tip() const;
    // infoFlags: the MB_ICON* kind of the balloon.
    void ShowBalloon(const QString &title, const QString &text, UINT infoFlags = 0, int timeoutMs = 10000);

    // What a click of the given kind posts (also used to test the mapping).
    void Notify(LPARAM mouseMessage);

private:
    QSystemTrayIcon *m_icon;
    WindowHandle m_owner;
    UINT m_message;
    UINT m_id;
};

} // namespace platform::ui
