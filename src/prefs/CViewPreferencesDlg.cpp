/*
 * Adds three text colours to the check boxes that the base page builds from kViewOptions. m_colors
 * is the page's working copy of the colours: Fill loads it from the record, Write stores it back,
 * and changes go through SetTextColors so that the swatches follow. A click on a swatch reaches
 * WindowProc as a WM_COMMAND with the swatch's id, which leads to ChooseSwatchColor. Index 0, 1 or
 * 2 means the same colour in kViewColors, m_colors, the swatch arrays and the record's
 * m_clrSettings, so their order must change together.
 */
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

// Reset keeps the media library option.
constexpr prefs::CheckBoxRow<ViewPreferences> kViewOptions[] = {
    {CViewPreferencesDlg::kCollapseCutOutIntervalsId, "spl_collapse_intervals_marked_as_cut_out",
     "Collapse intervals marked as cut out", &ViewPreferences::m_CollapseCutOutIntervals, 1, 11},
    {CViewPreferencesDlg::kShowMediaLibraryId, "spl_show_media_library", "Show media library",
     &ViewPreferences::m_ShowMediaLibrary, -1, 33},
    {prefs::viewPage::kShowInfoPanelId, "spl_show_info_panel", "Show info panel",
     &ViewPreferences::m_ShowInputOutputPanel1, 0, -1},
    {prefs::viewPage::kShowSplashId, "spl_show_splash", "Show splash screen", &ViewPreferences::m_ShowSplash, 1, -1},
    {prefs::viewPage::kShowInfoItemInSysMenuId, "spl_show_info_item_in_sysmenu", "Show info item in system menu",
     &ViewPreferences::m_ShowInfoItemSystemMenu, 1, -1},
    {prefs::viewPage::kShowLogoBackgroundId, "spl_show_logo_back_ground", "Show logo on video window background",
     &ViewPreferences::m_ShowLogoOnVideoWindowBackGround, 1, -1},
    {prefs::viewPage::kShowGpsDataPanelId, "spl_show_gps_data_panel", "Show GPS data panel",
     &ViewPreferences::m_MapEnabled, 1, -1},
    {prefs::viewPage::kShowGpsSensorsPanelId, "spl_show_gps_data_sensors_panel", "Show GPS data sensors panel",
     &ViewPreferences::m_SensorsEnabled, 1, -1},
    {prefs::viewPage::kShowExtraVideoWindowId, "spl_show_extra_video_wnd", "Show extra view video window on dvr files",
     &ViewPreferences::m_ExtraCamShow, 1, -1, true},
    {prefs::viewPage::kDisplayExtendedPlaylistId, "spl_display_extended_playlist", "Display extended playlist",
     &ViewPreferences::m_DisplayExtendedPlaylist1, 1, -1},
    {CViewPreferencesDlg::kShowTutorialId, "spl_show_tutorial_wizard", "Show tutorial wizard",
     &ViewPreferences::m_ShowTutorial1, 0, -1},
};

// One colour row: the text key with its English text, the colour Reset restores, and the y
// position shared by the swatch and its label.
struct ViewColor
{
    const char *key;
    const char *english;
    // A COLORREF holds red in its low byte, so RGB(251, 164, 50) is 0x32A4FB, the form in which
    // the class writes its initial m_colors.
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
        // WindowProc recognises the swatch by this id, so it has to be one of kSwatchIds.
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
        // Qt sends the release to the widget that got the press even if the pointer has since left
        // it, so the position is tested to let the user cancel by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Window::NotifyCommand(this, BN_CLICKED);
    }

private:
    COLORREF m_color = 0;
};

} // namespace

// 165 is the Reset button's top; the last colour label ends at 125 + 19 = 144, so a new colour row
// would need this moved down.
CViewPreferencesDlg::CViewPreferencesDlg(IPreferencesHost *host, QWidget *parent)
    : CheckBoxPage(kTemplateId, kKind, host, kViewOptions, kResetId, 165, parent)
{}

// The base call comes first because it creates the boxes. It also calls the virtual SetTexts,
// which lands in this class while m_colorHeading is still null.
bool CViewPreferencesDlg::OnInitDialog()
{
    CheckBoxPage::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = host() ? host()->GetMainTextColor() : look::kCaptionColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);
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
        // Takes the colour from m_colors rather than from the table, so colours set before the
        // controls existed are shown too.
        swatch->setColor(m_colors[i]);
        swatch->show();
        m_swatches[i] = swatch;
        m_colorLabels[i] = label(prefs::viewPage::kSwatchLabelIds[i], QRect(45, kViewColors[i].top, 503, 19), font);
    }
    // The second call in this method: only now do the heading and the three labels, created with
    // empty texts, get their words.
    SetTexts();
    return true;
}

void CViewPreferencesDlg::SetTexts()
{
    // The boxes' texts are set before the colour labels exist.
    CheckBoxPage::SetTexts();
    // The heading stands for the labels as well: OnInitDialog creates all four together, with no
    // call to SetTexts in between.
    if (!m_colorHeading)
        return;
    m_colorHeading->SetText(GetLocalizedString("spl_color_settings", "Text color settings:"));
    for (std::size_t i = 0; i < 3; ++i)
        m_colorLabels[i]->SetText(GetLocalizedString(kViewColors[i].key, kViewColors[i].english));
}

void CViewPreferencesDlg::OnPaint(QPainter &painter)
{
    CDialogBGColor::OnPaint(painter);
    // A one-pixel black frame just outside each swatch.
    painter.setPen(Qt::black);
    // The frame is drawn on the page because a swatch paints over its own area. A swatch at (16,
    // 85) of 25 by 15 gives the rectangle (15, 84) of 26 by 16; drawRect with a one-pixel pen also
    // covers the right and bottom edge, so the lines lie at x 15 and 41 and y 84 and 100, around
    // the swatch's pixels 16 to 40 and 85 to 99.
    for (const QWidget *swatch : m_swatches)
        if (swatch)
            painter.drawRect(swatch->geometry().adjusted(-1, -1, 0, 0));
}

// May run before OnInitDialog: null swatches are skipped and the values wait in m_colors. The cast
// holds because OnInitDialog puts nothing but ViewColorSwatch objects into m_swatches.
void CViewPreferencesDlg::SetTextColors(COLORREF main, COLORREF highlighted, COLORREF informationPanel)
{
    m_colors = {main, highlighted, informationPanel};
    for (std::size_t i = 0; i < 3; ++i)
        if (auto *swatch = static_cast<ViewColorSwatch *>(m_swatches[i]))
            swatch->setColor(m_colors[i]);
}

void CViewPreferencesDlg::Fill(const ViewPreferences &record)
{
    CheckBoxPage::Fill(record);
    SetTextColors(record.m_clrSettings[0], record.m_clrSettings[1], record.m_clrSettings[2]);
}

void CViewPreferencesDlg::Write(ViewPreferences &record) const
{
    CheckBoxPage::Write(record);
    record.m_clrSettings = m_colors;
}

// Reached through the virtual call in the base WindowProc. The record stays as it is until Write;
// the base part resets the boxes and repaints the page.
void CViewPreferencesDlg::OnResetToDefaults()
{
    SetTextColors(kViewColors[0].reset, kViewColors[1].reset, kViewColors[2].reset);
    CheckBoxPage::OnResetToDefaults();
}

// index must be 0 to 2, which the loop in WindowProc ensures; it is not checked here.
void CViewPreferencesDlg::ChooseSwatchColor(int index)
{
    const auto i = static_cast<std::size_t>(index);
    COLORREF color = m_colors[i];
    // The array is local, so each opening of the chooser starts with the present colour in the
    // first custom slot and white in the other fifteen.
    std::array<COLORREF, 16> custom;
    custom.fill(RGB(255, 255, 255));
    custom[0] = color;
    if (!ChooseColor(GetWidget(), color, custom))
        return;
    // Works on a copy with one entry replaced, so the other two colours pass through SetTextColors
    // unchanged.
    std::array<COLORREF, 3> colors = m_colors;
    colors[i] = color;
    SetTextColors(colors[0], colors[1], colors[2]);
}

// The low word of wParam is the control id. Commands that match no swatch, the Reset button's
// among them, must go on to the base class, which handles Reset.
LRESULT CViewPreferencesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        for (int i = 0; i < 3; ++i) {
            if (id == kSwatchIds[i]) {
                ChooseSwatchColor(i);
                return 0;
            }
        }
    }
    return CheckBoxPage::WindowProc(message, wParam, lParam);
}
