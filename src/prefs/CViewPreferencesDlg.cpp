#include "prefs/CViewPreferencesDlg.h"

#include "prefs/IPreferencesHost.h"
#include "prefs/PageLook.h"
#include "prefs/PrefsIds.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

using namespace platform::ui;
using prefs::ViewPreferences;
namespace look = prefs::look;

namespace {

struct ViewOption
{
    int id;
    const char *key;
    const char *english;
    std::int32_t ViewPreferences::*value;
    int reset; // -1: Reset keeps the option
    int top;   // -1: carried in a hidden box
};

constexpr ViewOption kViewOptions[] = {
    {CViewPreferencesDlg::kCollapseCutOutIntervalsId, "spl_collapse_intervals_marked_as_cut_out",
     "Collapse intervals marked as cut out", &ViewPreferences::CollapseCutOutIntervals, 1, 11},
    {CViewPreferencesDlg::kShowMediaLibraryId, "spl_show_media_library", "Show media library",
     &ViewPreferences::ShowMediaLibrary, -1, 33},
    {prefs::viewPage::kShowInfoPanelId, "spl_show_info_panel", "Show info panel",
     &ViewPreferences::ShowInputOutputPanel1, 0, -1},
    {prefs::viewPage::kShowSplashId, "spl_show_splash", "Show splash screen", &ViewPreferences::ShowSplash, 1, -1},
    {prefs::viewPage::kShowInfoItemInSysMenuId, "spl_show_info_item_in_sysmenu", "Show info item in system menu",
     &ViewPreferences::ShowInfoItemSystemMenu, 1, -1},
    {prefs::viewPage::kShowLogoBackgroundId, "spl_show_logo_back_ground", "Show logo on video window background",
     &ViewPreferences::ShowLogoOnVideoWindowBackGround, 1, -1},
    {prefs::viewPage::kShowGpsDataPanelId, "spl_show_gps_data_panel", "Show GPS data panel",
     &ViewPreferences::MapEnabled, 1, -1},
    {prefs::viewPage::kShowGpsSensorsPanelId, "spl_show_gps_data_sensors_panel", "Show GPS data sensors panel",
     &ViewPreferences::SensorsEnabled, 1, -1},
    {prefs::viewPage::kShowExtraVideoWindowId, "spl_show_extra_video_wnd", "Show extra view video window on dvr files",
     &ViewPreferences::ExtraCamShow, 1, -1},
    {prefs::viewPage::kDisplayExtendedPlaylistId, "spl_display_extended_playlist", "Display extended playlist",
     &ViewPreferences::DisplayExtendedPlaylist1, 1, -1},
    {CViewPreferencesDlg::kShowTutorialId, "spl_show_tutorial_wizard", "Show tutorial wizard",
     &ViewPreferences::ShowTutorial1, 0, -1},
};

struct ViewColor
{
    const char *key;
    const char *english;
    COLORREF reset;
    int top;
};

constexpr ViewColor kViewColors[] = {
    {"spl_color_mb_main_text", "Message boxes' main", RGB(230, 230, 230), 85},
    {"spl_color_mb_hl_text", "Message boxes' highlighted", RGB(251, 164, 50), 105},
    {"spl_color_file_info_text", "Input/output information panel", RGB(126, 126, 126), 125},
};

// A colour swatch: a text-less label filled with its colour, the hand cursor over it; a click
// released inside tells the page.
class ViewColorSwatch : public QWidget
{
public:
    ViewColorSwatch(QWidget *parent, int id) : QWidget(parent)
    {
        Window::SetControlIdOf(this, id);
        setCursor(Qt::PointingHandCursor);
    }
    void setColor(COLORREF color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ColorFromRef(m_color));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Window::NotifyCommand(this, BN_CLICKED);
    }

private:
    COLORREF m_color = 0;
};

} // namespace

CViewPreferencesDlg::CViewPreferencesDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

bool CViewPreferencesDlg::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = host() ? host()->GetMainTextColor() : look::kCaptionColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);
    for (const ViewOption &option : kViewOptions) {
        const bool shown = option.top >= 0;
        auto *b = new controls::CSkinCheckButton(w);
        b->Create(QString(), QRect(16, shown ? option.top : 0, 503, 19), option.id, shown);
        (void)b->SetBitmap(414, true);
        b->resize(503, 19);
        b->SetFont(&font);
        b->SetTextAlign(TA_LEFT);
        b->SetBkColor(look::kPageColor);
        look::SetCaptionColours(*b);
        // The shown boxes start marked; the owner's fill sets every box.
        if (shown)
            b->SendMessage(BM_SETCHECK, BST_CHECKED);
        else
            b->hide();
        m_boxes.push_back(b);
    }

    const auto label = [&](int id, const QRect &rect, const LOGFONTW &labelFont) {
        auto *l = new controls::CSkinStatic(w);
        l->Create(QString(), rect, id);
        l->SetFont(&labelFont);
        l->SetBkColor(look::kPageColor, true);
        l->SetTextColor(textColor);
        l->SetSingleLine(true);
        return l;
    };
    m_colorHeading = label(kColorHeadingId, QRect(16, 65, 503, 19), bold);
    for (std::size_t i = 0; i < 3; ++i) {
        auto *swatch = new ViewColorSwatch(w, kSwatchIds[i]);
        swatch->setGeometry(16, kViewColors[i].top, 25, 15);
        swatch->setColor(m_colors[i]);
        swatch->show();
        m_swatches[i] = swatch;
        m_colorLabels[i] = label(prefs::viewPage::kSwatchLabelIds[i], QRect(45, kViewColors[i].top, 503, 19), font);
    }

    m_reset = new controls::CSkinButton(w);
    m_reset->Create(QString(), QRect(16, 165, 224, 32), kResetId);
    (void)m_reset->SetBitmap(407, true);
    m_reset->move(16, 165);
    m_reset->SetFont(&font);
    look::SetCaptionColours(*m_reset);
    SetTexts();
    return true;
}

void CViewPreferencesDlg::SetTexts()
{
    if (m_boxes.empty())
        return;
    for (std::size_t i = 0; i < std::size(kViewOptions); ++i)
        m_boxes[i]->SetWindowText(GetLocalizedString(kViewOptions[i].key, kViewOptions[i].english));
    m_colorHeading->SetText(GetLocalizedString("spl_color_settings", "Text color settings:"));
    for (std::size_t i = 0; i < 3; ++i)
        m_colorLabels[i]->SetText(GetLocalizedString(kViewColors[i].key, kViewColors[i].english));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_reset_to_defaults", "Reset to Defaults")));
    if (QWidget *w = GetWidget())
        w->update();
}

void CViewPreferencesDlg::OnPaint(QPainter &painter)
{
    CDialogBGColor::OnPaint(painter);
    // A one-pixel black frame just outside each swatch.
    painter.setPen(Qt::black);
    for (const QWidget *swatch : m_swatches)
        if (swatch)
            painter.drawRect(swatch->geometry().adjusted(-1, -1, 0, 0));
}

controls::CSkinCheckButton *CViewPreferencesDlg::Box(int id) const
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (kViewOptions[i].id == id)
            return m_boxes[i];
    return nullptr;
}

bool CViewPreferencesDlg::GetOption(int id) const
{
    const controls::CSkinCheckButton *b = Box(id);
    return b && b->GetCheck() == BST_CHECKED;
}

void CViewPreferencesDlg::SetOption(int id, bool on)
{
    if (controls::CSkinCheckButton *b = Box(id))
        b->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

void CViewPreferencesDlg::SetTextColors(COLORREF main, COLORREF highlighted, COLORREF informationPanel)
{
    m_colors = {main, highlighted, informationPanel};
    for (std::size_t i = 0; i < 3; ++i)
        if (auto *swatch = static_cast<ViewColorSwatch *>(m_swatches[i]))
            swatch->setColor(m_colors[i]);
}

void CViewPreferencesDlg::Fill(const ViewPreferences &values)
{
    for (const ViewOption &option : kViewOptions) {
        const std::int32_t value = values.*option.value;
        // The extra camera window shows on only for exactly 1.
        SetOption(option.id, option.value == &ViewPreferences::ExtraCamShow ? value == 1 : value != 0);
    }
    SetTextColors(values.colours[0], values.colours[1], values.colours[2]);
}

ViewPreferences CViewPreferencesDlg::Read() const
{
    ViewPreferences values;
    for (const ViewOption &option : kViewOptions)
        values.*option.value = GetOption(option.id) ? 1 : 0;
    values.colours = m_colors;
    return values;
}

void CViewPreferencesDlg::OnResetToDefaults()
{
    for (const ViewOption &option : kViewOptions)
        if (option.reset >= 0)
            SetOption(option.id, option.reset != 0);
    SetTextColors(kViewColors[0].reset, kViewColors[1].reset, kViewColors[2].reset);
    if (QWidget *w = GetWidget())
        w->update();
}

void CViewPreferencesDlg::ChooseSwatchColor(int index)
{
    const auto i = static_cast<std::size_t>(index);
    COLORREF color = m_colors[i];
    std::array<COLORREF, 16> custom;
    custom.fill(RGB(255, 255, 255));
    custom[0] = color;
    if (!ChooseColor(GetWidget(), color, custom))
        return;
    std::array<COLORREF, 3> colors = m_colors;
    colors[i] = color;
    SetTextColors(colors[0], colors[1], colors[2]);
}

LRESULT CViewPreferencesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == kResetId) {
            OnResetToDefaults();
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (id == kSwatchIds[i]) {
                ChooseSwatchColor(i);
                return 0;
            }
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
