#include "prefs/CDialogBGColor.h"

#include "prefs/IPreferencesHost.h"

#include "platform/ui/Messages.h"

#include <QPainter>
#include <QWidget>

using namespace platform::ui;

namespace prefs {

bool IsHostFilledPage(int kind)
{
    // Smart mode, playback, view, control and GIF export; the hotkey, audio waveform and output
    // files pages keep their own values.
    return kind == 2 || kind == 3 || kind == 6 || kind == 7 || kind == 10;
}

} // namespace prefs

CDialogBGColor::CDialogBGColor(int templateId, int kind, IPreferencesHost *host, QWidget *parent)
    : Dialog(templateId, parent), m_kind(kind), m_host(host)
{}

void CDialogBGColor::SetBackgroundColor(COLORREF color)
{
    m_backgroundColor = color;
    if (QWidget *w = GetWidget())
        w->update();
}

bool CDialogBGColor::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetBackgroundColor(RGB(49, 49, 49));
    return true;
}

void CDialogBGColor::OnPaint(QPainter &painter)
{
    // Without a colour the page keeps the widget's own background.
    if (m_backgroundColor && GetWidget())
        painter.fillRect(GetWidget()->rect(), ColorFromRef(*m_backgroundColor));
}

LRESULT CDialogBGColor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW && m_host && prefs::IsHostFilledPage(m_kind)) {
        if (wParam != 0)
            m_host->FillPreferencesPage(m_kind, *this);
        else
            m_host->ApplyPreferencesPage(m_kind, *this);
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
