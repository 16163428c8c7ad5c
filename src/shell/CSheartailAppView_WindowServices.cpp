/*
 * Brings windows back from the tray, lifts the block that indexing put on menus and windows, and
 * switches single interface features on or off. Menu changes go through changeCommandState as
 * edits of the command context, not to menu items directly.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"

#include "core/CLogger.h"
#include "core/Globals.h"

#include "platform/ui/Menu.h"

#include <QCursor>
#include <QWidget>

void CSheartailAppView::OnTrayIconNotify(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    // The tray icon's mouse message arrives in lParam itself: a double click restores the windows,
    // a right click opens the menu.
    if (lParam == WM_LBUTTONDBLCLK) {
        RemoveTrayIcon();
        m_toolWindows->restoreJoinManagerFromTray();
        if (m_progress && m_progress->IsWindow() && !m_progress->IsWindowVisible())
            m_progress->ShowWindow(true);
        if (QWidget *top = GetWidget() ? GetWidget()->window() : nullptr)
            top->show();
        m_toolWindows->restoreBatchManagerFromTray();
    } else if (lParam == WM_RBUTTONUP) {
        const std::shared_ptr<platform::ui::Menu> tray = LoadTrayMenu();
        if (platform::ui::Menu *popup = tray ? tray->GetSubMenu(0) : nullptr)
            platform::ui::TrackPopupMenu(*popup, QCursor::pos(), GetSafeHwnd(), false);
    }
}

void CSheartailAppView::RestoreUiAfterIndexing()
{
    changeCommandState([](shell::CommandContext &c) { c.menusBlocked = false; });
    // Each window gets back the state kept with it, so one that was already disabled stays
    // disabled. A window that has gone meanwhile is skipped.
    for (const auto &[window, enabled] : m_windowsBlockedByIndexing) {
        if (window)
            window->setEnabled(enabled);
    }
    // Emptied so that a later call cannot apply these old states again.
    m_windowsBlockedByIndexing.clear();
}

void CSheartailAppView::EnableIndexMPEG2Item(bool enable)
{
    g_Logger << u"\r\nCSheartailAppView::EnableIndexMPEG2Item-IN\r\n{\r\n";
    changeCommandState([enable](shell::CommandContext &c) { c.indexMpegFromPlaylist = enable; });
    g_Logger << u"}\r\nCSheartailAppView::EnableIndexMPEG2Item-OUT\r\n\r\n";
}

void CSheartailAppView::EnableKFrameAccuracyItems(bool enable)
{
    g_Logger << u"\r\nCSheartailAppView::EnableKFrameAccuracyItems-IN\r\n{\r\n";
    changeCommandState([enable](shell::CommandContext &c) { c.keyFrameInterface = enable; });
    g_Logger << u"}\r\nCSheartailAppView::EnableKFrameAccuracyItems-OUT\r\n\r\n";
}

void CSheartailAppView::EnableViewWindow(bool enable)
{
    EnableWindow(enable);
    frameSetBusy(!enable);
}

// Returns S_OK in every case, even without a slider or its configuration, so a caller cannot tell
// whether the value was taken.
HRESULT CSheartailAppView::SetTimelineKeyFrameSnap(std::int32_t value)
{
    ISliderControl *slider = TimelineControl();
    const platform::ComPtr<platform::graph::IModuleConfig> config = slider ? slider->GetConfig() : nullptr;
    if (!config)
        return S_OK;
    const platform::Variant snap(value);
    (void)config->SetValue(&slider::Config::KeyFrameSnapping, &snap);
    return S_OK;
}
