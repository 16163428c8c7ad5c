#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"

#include "platform/ui/FrameWindow.h"

#include <QWidget>

// The view's side of its frame: the frame's menu, relays, component table, busy state and the
// answers to the frame's questions.

namespace {

// The frame window the view lives in: the main frame, or any frame window a test puts it in.
platform::ui::FrameWindow *holdingFrame(const QWidget *view)
{
    if (!view)
        return nullptr;
    return dynamic_cast<platform::ui::FrameWindow *>(view->window());
}

} // namespace

platform::ui::Menu *CSheartailAppView::frameMenu() const
{
    platform::ui::FrameWindow *frame = m_pMainFrame ? m_pMainFrame : holdingFrame(GetWidget());
    return frame ? frame->GetMenu() : nullptr;
}

platform::ui::Menu *CSheartailAppView::frameSubMenu(int position) const
{
    platform::ui::Menu *menu = frameMenu();
    return menu ? menu->GetSubMenu(position) : nullptr;
}

void CSheartailAppView::frameSetRelayWindow()
{
    if (m_pMainFrame)
        m_pMainFrame->SetRelayWindow(GetSafeHwnd());
}

void CSheartailAppView::frameSetComponentInfo(int index, const QString &name, const QString &version,
                                              const QString &path)
{
    if (m_pMainFrame)
        m_pMainFrame->SetComponentInfo(index, name, version, path);
}

void CSheartailAppView::frameShowComponentInfo()
{
    if (m_pMainFrame)
        m_pMainFrame->ShowComponentInfo();
}

void CSheartailAppView::frameShow()
{
    if (QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr)
        frame->show();
}

void CSheartailAppView::frameSetBusy(bool busy)
{
    if (!m_pMainFrame)
        return;
    m_pMainFrame->SetBusy(busy);
    m_pMainFrame->SetDragByClientArea(busy);
}

void CSheartailAppView::EnableMenuDrawing(bool on)
{
    if (m_pMainFrame)
        m_pMainFrame->EnableMenuDrawing(on);
}

void CSheartailAppView::CheckTimeFormatMenu(int mode)
{
    changeCommandState([mode](shell::CommandContext &c) { c.timeMode = mode; });
}

void CSheartailAppView::BuildLanguagesMenu()
{
    if (m_pMainFrame)
        m_pMainFrame->BuildLanguagesMenu();
}

// ---- what the frame asks of the view ----

int CSheartailAppView::GetMediaLibraryPaneWidth() const
{
    return m_options.m_ShowMediaLibrary ? layoutState()->mediaLibraryWidth : 0;
}

int CSheartailAppView::GetMapPanelWidth() const
{
    return m_options.m_MapExtentionBarWidth1;
}

int CSheartailAppView::GetRequiredClientHeight() const
{
    return GetMinimumViewHeight();
}
