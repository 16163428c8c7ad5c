#include "shell/CMainFrame.h"

#include "shell/CommandIds.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogFilterInformation.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>

namespace {

constexpr int kFrameWidth = 925;
constexpr int kFrameHeight = 572;

// Keys and mouse buttons that a busy frame drops.
bool isBusyInput(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

} // namespace

CMainFrame::CMainFrame(QWidget *parent) : CNewFrameExWnd(parent)
{
    RegisterMainFrameMenus();
    m_languagesPopup = std::make_shared<platform::ui::Menu>();
#ifndef QT_NO_SESSIONMANAGER
    // The desktop's log-out asks the frame first; only a refusal of the close preparation
    // cancels it.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (SendMessage(WM_QUERYENDSESSION, 0, 0) == 0)
                manager.cancel();
        });
    }
#endif
}

CMainFrame::~CMainFrame()
{
    if (InterfaceLanguage *language = GetApplicationLanguage())
        language->SetLanguageChangedHandler({});
}

QRect CMainFrame::InitialFrameRect(const QRect &desktop)
{
    // The desktop's right and bottom edges as exclusive coordinates.
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    return QRect(right / 2 - 462, bottom / 2 - 286, kFrameWidth, kFrameHeight);
}

bool CMainFrame::Create(const QStringList &arguments, const QRect &desktop)
{
    QRect screen = desktop;
    if (screen.isNull()) {
        if (QScreen *primary = QGuiApplication::primaryScreen())
            screen = primary->geometry();
    }
    if (OnCreate(arguments, screen) != 0)
        return false;
    if (InterfaceLanguage *language = GetApplicationLanguage())
        language->SetLanguageChangedHandler([this](const auto &) { OnLanguageChanged(1); });
    return true;
}

void CMainFrame::SetView(platform::ui::Window *viewWindow, IMainFrameView *view)
{
    m_viewWindow = viewWindow;
    m_view = view;
    SetActiveView(viewWindow);
}

int CMainFrame::OnCreate(const QStringList &arguments, const QRect &desktop)
{
    // The place on the desktop.
    g_Logger << u"\t\tOnCreate\r\n";
    g_Logger << u"\t\t  GetRect Succeeded\r\n";
    setGeometry(InitialFrameRect(desktop));
    update();
    g_Logger << u"\t\t  MoveWin Succeeded\r\n";

    // The frame's own creation: its menu.
    std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(kMenuId);
    if (!menu)
        return -1;
    AddRunTimeMenuItems(*menu);
    SetBarMenu(menu);

    // The system menu; the kit's drawing and the menu icons come once the menus are complete, and
    // the bar is drawn once then.
    m_menuBarHeld = true;
    attachSystemMenu();
    g_Logger << u"\t\t  BCCreate Succeeded\r\n";

    // The menus translated. The splash is the application's own (shown before the frame).
    LocalizeMenuBar();
    g_Logger << u"\t\t  SplashShow Succeeded\r\n";

    // "Info..." and the Languages entries.
    platform::ui::Menu *systemMenu = GetSystemMenu();
    g_Logger << u"\t\t  GetSMenu Succeeded: " << static_cast<long long>(reinterpret_cast<std::intptr_t>(systemMenu))
             << u"\r\n";
    if (systemMenu) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, kInfoCommand,
                               GetLocalizedString(QStringLiteral("spl_info"), QStringLiteral("Info...")));
        BuildLanguagesMenu();
    }

    // The menu icons of the bar.
    g_Logger << u"\t\t  MenuAppend Succeeded\r\n";
    m_menuBarHeld = false;
    EnableMenuDrawing(true);
    g_Logger << u"\t\t  LoadTB Succeeded\r\n";

    // The command line's arguments, without telling the view.
    for (int i = 1; i < arguments.size(); ++i)
        AddDroppedFile(arguments.at(i));
    g_Logger << u"\t\t~OnCreate\r\n";
    return 0;
}

void CMainFrame::attachSystemMenu()
{
    platform::ui::Menu *systemMenu = GetSystemMenu();
    systemMenu->RemoveAll();
    m_systemMenuBase = systemMenu->GetMenuItemCount();
    SetSystemMenuTitle(ProductCaption());
}

QString CMainFrame::GetDroppedFileName(int index) const
{
    if (index < 0 || index >= m_droppedFiles.size())
        return QString();
    return m_droppedFiles.at(index);
}

void CMainFrame::SetComponentInfo(int index, const QString &name, const QString &version, const QString &path)
{
    // Rows past the table are dropped rather than written beyond it.
    if (index < 0 || index >= kMaxComponents)
        return;
    m_components[static_cast<std::size_t>(index)] = {name, version, path};
    if (index > m_highestComponent)
        m_highestComponent = index;
}

CMainFrame::ComponentInfo CMainFrame::GetComponentInfo(int index) const
{
    if (index < 0 || index >= kMaxComponents)
        return {};
    return m_components[static_cast<std::size_t>(index)];
}

void CMainFrame::ShowComponentInfo()
{
    g_Logger << u"CMainFrame::ShowComponentInfo " << m_highestComponent + 1 << u"\r\n";
    dialogs::CDialogFilterInformation dialog;
    for (int i = 0; i <= m_highestComponent; ++i) {
        const ComponentInfo &row = m_components[static_cast<std::size_t>(i)];
        dialog.AddFilter(i, row.name, row.version, row.path);
    }
    (void)dialog.DoModal();
}

QSize CMainFrame::GetMinTrackSize() const
{
    const int border = qMax(0, (frameGeometry().width() - geometry().width()) / 2);
    // The information panel takes its width beside the library, so the video column keeps room
    // for its transport row and volume controls side by side.
    int width =
        (m_view ? m_view->GetMediaLibraryPaneWidth() + m_view->GetInformationPanelWidth() : 312) + 700 + 2 * border;
    if (m_view && m_view->IsMapPanelVisible())
        width += m_view->GetMapPanelWidth();
    // The menu bar is part of the non-client area of such a frame; the skin fixes its height.
    const QWidget *bar = menuWidget();
    const int barHeight = bar && !bar->isHidden() ? qMax(bar->sizeHint().height(), bar->minimumHeight()) : 0;
    const int nonClient = (frameGeometry().height() - geometry().height()) + barHeight;
    const int height = nonClient + (m_view ? m_view->GetRequiredClientHeight() : 630);
    return QSize(width, height);
}

void CMainFrame::ApplyMinTrackSize()
{
    // In full screen the frame is the strip of controls along the bottom of the screen.
    if (m_view && m_view->IsFullScreen()) {
        setMinimumSize(0, 0);
        return;
    }
    const QSize size = GetMinTrackSize();
    // The window's own frame is outside a widget's minimum size.
    const int frameWidth = frameGeometry().width() - geometry().width();
    const int frameHeight = frameGeometry().height() - geometry().height();
    setMinimumSize(qMax(0, size.width() - frameWidth), qMax(0, size.height() - frameHeight));
}

bool CMainFrame::viewUsable() const
{
    return m_view && m_viewWindow && m_viewWindow->IsWindow();
}

void CMainFrame::postToRelay(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (m_relayWindow)
        platform::ui::PostMessage(m_relayWindow, message, wParam, lParam);
}

bool CMainFrame::PreTranslateMessage(platform::ui::Msg &msg)
{
    // A language item switches the language and goes no further.
    if ((msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND) && msg.wParam >= kFirstLanguageCommand &&
        msg.wParam <= kLastLanguageCommand) {
        const int index = static_cast<int>(msg.wParam - kFirstLanguageCommand);
        if (InterfaceLanguage *language = GetApplicationLanguage()) {
            const QList<LanguageFileEntry> list = language->GetLanguageList();
            if (index < list.size())
                language->ChangeLanguage(list.at(index).filePath);
        }
        return true;
    }
    // "Info...".
    if (msg.message == WM_SYSCOMMAND && msg.wParam == kInfoCommand) {
        ShowComponentInfo();
        return true;
    }
    // Every other command also reaches the view as a copy.
    if (msg.message == WM_COMMAND)
        postToRelay(WM_APPVIEW_COMMAND, msg.wParam, msg.lParam);
    // The system menu: Alt+Space, or a right click on the menu bar.
    const QWidget *target = msg.hwnd.widget();
    const QWidget *bar = menuWidget();
    const bool onBar = bar && target && (target == bar || bar->isAncestorOf(target));
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == platform::ui::VK_SPACE) {
        trackSystemMenu(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    if (msg.message == WM_RBUTTONUP && onBar) {
        trackSystemMenu(bar->mapToGlobal(QPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam))));
        return true;
    }
    // A busy frame drops keys and mouse buttons, except on its menu bar.
    if (m_busy && isBusyInput(msg.message) && !onBar)
        return true;
    // Keys that passed no widget of the view went by its hotkeys too: they work wherever the
    // menu items they stand for are enabled.
    const QWidget *view = m_viewWindow ? m_viewWindow->GetWidget() : nullptr;
    const bool inView = view && target && (target == view || view->isAncestorOf(target));
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && m_view && !inView && !onBar &&
        m_view->TranslateFrameKey(msg))
        return true;
    return CNewFrameExWnd::PreTranslateMessage(msg);
}

bool CMainFrame::TranslateOwnedWindowKey(platform::ui::Msg &msg)
{
    // The view's hotkeys decide, as for keys that passed no widget of the view; a busy frame
    // leaves the tool windows their keys.
    return !m_busy && m_view && m_view->TranslateFrameKey(msg);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_HELP:
        if (m_relayWindow)
            platform::ui::SendMessage(m_relayWindow, WM_HELP, wParam, lParam);
        break;
    case WM_CLOSE:
        if (m_view && m_view->IsJoinRunning()) {
            const QString question = GetLocalizedString(
                QStringLiteral("spl_wr_joining_task_is_in_progress"),
                QStringLiteral(
                    "The joining task is in progress.\r\n Would you like to terminate joining process and exit program?"));
            if (platform::ui::MessageBox(this, question, ProductCaption(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                if (!m_view->IsJoinManagerVisible())
                    postToRelay(WM_COMMAND, shell::kCmdShowJoinManager, 0);
                return 0;
            }
        }
        if (m_view)
            m_view->ClearJoinResultPath();
        if (!OnClose())
            return 0;
        break;
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        if (wParam != 0)
            close();
        else
            m_closePrepared = false;
        return 0;
    case WM_MOVE:
        CNewFrameExWnd::WindowProc(message, wParam, lParam);
        OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SIZE:
        CNewFrameExWnd::WindowProc(message, wParam, lParam);
        OnSize(wParam);
        return 0;
    case WM_SHOWWINDOW:
        if (wParam != 0)
            ApplyMinTrackSize();
        break;
    case WM_DROPFILES:
        OnDropFiles(wParam);
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(CNewFrameExWnd::WindowProc(message, wParam, lParam));
    case WM_DWMCOMPOSITIONCHANGED:
        OnCompositionChanged(wParam != 0);
        break;
    default:
        if (m_busy && isBusyInput(message))
            return 0;
        break;
    }
    return CNewFrameExWnd::WindowProc(message, wParam, lParam);
}

bool CMainFrame::OnClose()
{
    if (!m_closePrepared && viewUsable() && !m_view->PrepareClose())
        return false;
    m_closePrepared = true;
    return true;
}

LRESULT CMainFrame::OnQueryEndSession()
{
    // The close preparation runs once here; the close that ends the session does not repeat it.
    if (viewUsable() && !m_view->PrepareClose())
        return 0;
    m_closePrepared = true;
    return 1;
}

LRESULT CMainFrame::OnNcHitTest(LRESULT defaultAnswer) const
{
    if (!m_dragByClient)
        return defaultAnswer;
    if (m_busy && defaultAnswer == HTMENU)
        return HTNOWHERE;
    if (defaultAnswer == HTCLIENT)
        return HTCAPTION;
    return defaultAnswer;
}

void CMainFrame::OnDropFiles(WPARAM drop)
{
    ClearDroppedFiles();
    activateWindow();
    // Paths are kept whole, whatever their length.
    for (const QString &path : platform::ui::DragQueryFiles(drop))
        AddDroppedFile(path);
    platform::ui::DragFinish(drop);
    postToRelay(WM_APPVIEW_FILES_DROPPED, 0, 0);
}

void CMainFrame::OnMove(int x, int y)
{
    if (!viewUsable() || m_view->IsFullScreen())
        return;
    m_view->KeepSecondCameraWindowInPlace();
    postToRelay(WM_APPVIEW_FRAME_MOVED, 0, MAKEPOINTLPARAM(x, y));
}

void CMainFrame::OnSize(WPARAM kind)
{
    if (m_view) {
        if (kind == SIZE_MAXIMIZED)
            m_view->OnFrameMaximized();
        else if (kind == SIZE_RESTORED)
            m_view->OnFrameRestored();
    }
    if (viewUsable() && !m_view->IsFullScreen())
        m_view->KeepSecondCameraWindowInPlace();
}

void CMainFrame::OnCompositionChanged(bool enabled)
{
    if (m_view)
        m_view->OnCompositionChanged(enabled);
}
