/*
 * Passes files, folders, web addresses and programs to the desktop, and turns tray icon signals
 * into window messages. The free functions check their input first, then call through desktop(),
 * which looks up the installed DesktopShell on each call, so a replacement in the slot takes
 * effect at once. A false result means that the input was refused or the desktop call failed.
 * TrayIcon works apart from that slot, wrapping a QSystemTrayIcon and posting to its owner window.
 */
#include "platform/ui/Shell.h"

#include "platform/ui/MessageLoop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSystemTrayIcon>

#include <utility>

namespace platform::ui {

namespace {

// The file manager's ShowItems over the session bus.
bool showItemsOverDBus(const QStringList &uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a string array and then a single string, so both arguments are needed to
    // match its signature.
    call << uris << QString();
    // Blocks the caller for up to 3 seconds. An error or a timeout gives a reply of another type,
    // so the result is false and ShowInFileManager falls back to opening the folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

DesktopShell realDesktop()
{
    return DesktopShell{
        [](const QUrl &url) { return QDesktopServices::openUrl(url); },
        showItemsOverDBus,
        [](const QString &program, const QStringList &arguments, const QString &workingFolder) {
            return QProcess::startDetached(program, arguments, workingFolder);
        },
    };
}

// The installed desktop, each member left empty taken from the real one.
DesktopShell desktop()
{
    // A local object, so filling its empty members below leaves the slot's content as installed.
    DesktopShell shell = DesktopShellSlot().get();
    if (!shell.openUrl || !shell.showItems || !shell.startDetached) {
        DesktopShell real = realDesktop();
        if (!shell.openUrl)
            shell.openUrl = std::move(real.openUrl);
        if (!shell.showItems)
            shell.showItems = std::move(real.showItems);
        if (!shell.startDetached)
            shell.startDetached = std::move(real.startDetached);
    }
    return shell;
}

bool openUrl(const QUrl &url)
{
    return desktop().openUrl(url);
}

} // namespace

platform::ServiceSlot<DesktopShell> &DesktopShellSlot()
{
    static platform::ServiceSlot<DesktopShell> slot(realDesktop());
    return slot;
}

bool ShowInFileManager(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    QStringList uris;
    for (const QString &p : paths)
        uris << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()).toString();
    if (desktop().showItems(uris))
        return true;
    // Only the first path counts here: for /a/x.txt and /b/y.txt, just /a is opened.
    return OpenFolder(QFileInfo(paths.front()).absolutePath());
}

bool OpenFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

bool IsOpenableUrl(const QString &url)
{
    // Strict parsing rejects malformed text instead of repairing it, and trimming lets surrounding
    // blanks pass.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !u.host().isEmpty();
    // For mailto the address is the URL's path, so a bare "mailto:" is refused, as is every scheme
    // not named here, such as file.
    return scheme == QLatin1String("mailto") && !u.path().isEmpty();
}

bool OpenUrl(const QString &url)
{
    if (!IsOpenableUrl(url))
        return false;
    // Trimmed and parsed exactly as in IsOpenableUrl, so the URL opened is the one that was
    // checked.
    return openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

bool OpenLocalFile(const QString &path)
{
    // isFile() is false for a missing path and for a directory, so neither reaches the opener.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    return openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool StartProgram(const QString &program, const QStringList &arguments)
{
    return StartProgram(program, arguments, QString());
}

bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (program.isEmpty())
        return false;
    return desktop().startDetached(program, arguments, workingFolder);
}

TrayIcon::TrayIcon(WindowHandle owner, UINT callbackMessage, UINT id)
    : m_icon(new QSystemTrayIcon(this)), m_owner(owner), m_message(callbackMessage), m_id(id)
{
    // Each activation reason maps to one mouse message; other reasons post nothing. With this
    // object as context, the connection ends when it is destroyed.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            Notify(WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            Notify(WM_LBUTTONDBLCLK);
            break;
        case QSystemTrayIcon::Context:
            Notify(WM_RBUTTONUP);
            break;
        case QSystemTrayIcon::MiddleClick:
            Notify(WM_MBUTTONUP);
            break;
        default:
            break;
        }
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] { Notify(NIN_BALLOONUSERCLICK); });
}

TrayIcon::~TrayIcon()
{
    // The icon is a child of this object, so QObject's destructor deletes it after this.
    m_icon->hide();
}

bool TrayIcon::IsAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Show(const QIcon &icon, const QString &tip)
{
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
}

void TrayIcon::Hide()
{
    m_icon->hide();
}

bool TrayIcon::IsVisible() const
{
    return m_icon->isVisible();
}

void TrayIcon::SetTip(const QString &tip)
{
    m_icon->setToolTip(tip);
}

QString TrayIcon::Tip() const
{
    return m_icon->toolTip();
}

void TrayIcon::ShowBalloon(const QString &title, const QString &text, UINT infoFlags, int timeoutMs)
{
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    // Masking drops the other MB_ bits, so flags that combine an icon kind with them still match;
    // an unlisted kind shows no icon.
    switch (infoFlags & MB_ICONMASK) {
    case MB_ICONINFORMATION:
        icon = QSystemTrayIcon::Information;
        break;
    case MB_ICONWARNING:
        icon = QSystemTrayIcon::Warning;
        break;
    case MB_ICONERROR:
        icon = QSystemTrayIcon::Critical;
        break;
    default:
        break;
    }
    m_icon->showMessage(title, text, icon, timeoutMs);
}

// Both signal handlers end here, so a direct call posts the same message as a real click.
void TrayIcon::Notify(LPARAM mouseMessage)
{
    MessageLoop::Post(m_owner, m_message, m_id, mouseMessage);
}

} // namespace platform::ui
