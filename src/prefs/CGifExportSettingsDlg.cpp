/*
 * Builds a preferences page of three exclusive options, three number boxes and a reset button, and
 * moves their values to and from a GifExportPreferences record. The chosen option is kept in
 * m_mode and mirrored to the radio buttons, while the numbers exist only as text in the boxes and
 * are parsed on each read. Fill has to come after OnInitDialog: until the boxes exist, setting a
 * number does nothing and reading one gives 0. Option clicks and the reset arrive as WM_COMMAND
 * and change the controls alone; a record gets the values when Write is called.
 */
#include "prefs/CGifExportSettingsDlg.h"

#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <limits>

using namespace platform::ui;
namespace look = prefs::look;

namespace {

constexpr COLORREF kGifTextColor = RGB(230, 230, 230);

// The position in this array is the mode value. The rectangles in OnInitDialog, m_modes, the
// captions in SetTexts and the id lookup in WindowProc follow the same order, so an entry can't be
// moved here alone.
constexpr int kGifModeIds[] = {CGifExportSettingsDlg::kEquidistantId, CGifExportSettingsDlg::kOverrideFpsId,
                               CGifExportSettingsDlg::kKeepFpsId};

} // namespace

CGifExportSettingsDlg::CGifExportSettingsDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

bool CGifExportSettingsDlg::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);

    const auto label = [&](int id, const QRect &rect, const LOGFONTW &labelFont) {
        auto *l = new controls::CSkinStatic(w);
        l->Create(QString(), rect, id);
        l->SetFont(&labelFont);
        l->SetBkColor(look::kPageColor, true);
        l->SetTextColor(kGifTextColor);
        l->SetSingleLine(true);
        return l;
    };
    const auto box = [&](int id, const QRect &rect) {
        auto *e = new controls::CSkinEditGeneral(w);
        Window::SetControlIdOf(e, id);
        e->setGeometry(rect);
        e->SetBkColor(look::kPageColor);
        e->SetBorderColor(look::kEditFrameColor);
        e->SetTextColor(kGifTextColor);
        e->SetLogFont(font);
        // The pattern also matches an empty text, so a box can be cleared while typing. The box is
        // the validator's parent and deletes it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->show();
        return e;
    };

    m_heading = label(kHeadingId, QRect(16, 11, 503, 19), bold);
    const QRect modeRects[] = {QRect(30, 33, 503, 19), QRect(30, 99, 500, 19), QRect(30, 143, 500, 19)};
    for (int i = 0; i < 3; ++i) {
        auto *r = new controls::CSkinRadioButton(w);
        r->Create(QString(), modeRects[i], kGifModeIds[i]);
        (void)r->SetBitmap(489, true);
        // Sized again after SetBitmap, so the button ends up with its full rectangle, caption
        // included, whatever the bitmap did to its size.
        r->resize(modeRects[i].size());
        r->SetFont(&font);
        r->SetTextAlign(TA_LEFT);
        r->SetBkColor(look::kPageColor);
        r->SetTextColor(kGifTextColor);
        r->SetHoverTextColor(kGifTextColor);
        r->SetPressedTextColor(kGifTextColor);
        r->SetDisabledTextColor(look::kDisabledCaptionColor);
        m_modes[i] = r;
    }
    m_maxFrames = box(kFramesCountId, QRect(64, 55, 55, 20));
    m_labels[0] = label(kFramesCountLabelId, QRect(130, 57, 130, 15), font);
    m_duration = box(kFrameDurationId, QRect(64, 77, 55, 20));
    m_labels[1] = label(kFrameDurationLabelId, QRect(130, 79, 200, 15), font);
    m_fps = box(kFpsId, QRect(64, 121, 55, 20));
    m_labels[2] = label(kFpsLabelId, QRect(130, 123, 130, 15), font);

    m_reset = new controls::CSkinButton(w);
    m_reset->Create(QString(), QRect(16, 209, 224, 32), kResetId);
    (void)m_reset->SetBitmap(407, true);
    m_reset->move(16, 209);
    m_reset->SetFont(&font);
    m_reset->SetTextColor(look::kCaptionColor);
    m_reset->SetHoverTextColor(look::kCaptionColor);
    m_reset->SetPressedTextColor(look::kCaptionColor);
    m_reset->SetDisabledTextColor(look::kDisabledCaptionColor);

    // Checks the button of a mode that was set before the buttons existed, or of the initial mode
    // 2.
    SetGifExportMode(m_mode);
    SetTexts();
    return true;
}

void CGifExportSettingsDlg::SetTexts()
{
    // OnLanguageChanged may come before OnInitDialog. The heading is the first control made there
    // and the rest follow in the same call, so its pointer stands for them all.
    if (!m_heading)
        return;
    m_heading->SetText(GetLocalizedString("spl_gif_frames_count_control", "Frames count control:"));
    m_modes[0]->SetWindowText(GetLocalizedString("spl_gif_save_equidistant_frames", "Save equidistant frames"));
    m_modes[1]->SetWindowText(GetLocalizedString("spl_gif_override_fps", "Override fps"));
    m_modes[2]->SetWindowText(GetLocalizedString("spl_gif_keep_original_fps", "Keep original fps"));
    m_labels[0]->SetText(GetLocalizedString("spl_gif_frames_count", "Frames count:"));
    m_labels[1]->SetText(GetLocalizedString("spl_gif_frame_duration", "Frame duration(1/100s):"));
    m_labels[2]->SetText(GetLocalizedString("spl_gif_fps", "Frames per second:"));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_reset_to_defaults", "Reset to defaults")));
    if (QWidget *w = GetWidget())
        w->update();
}

void CGifExportSettingsDlg::SetGifExportMode(int mode)
{
    // A record with an unexpected mode, such as 7 or -1, ends up as 1, so m_mode stays a valid
    // index into m_modes.
    m_mode = mode == 0 || mode == 2 ? mode : 1;
    for (int i = 0; i < 3; ++i)
        if (m_modes[i])
            m_modes[i]->SendMessage(BM_SETCHECK, i == m_mode ? BST_CHECKED : BST_UNCHECKED);
}

std::int32_t CGifExportSettingsDlg::BoxValue(const controls::CSkinEditGeneral *box) const
{
    if (!box)
        return 0;
    // The leading digits; a number too large for the setting stops at its largest value.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // 64 bits leave room for one more digit before the cap is applied. For "2147483648" the first
    // nine digits give 214748364, the last step gives 2147483648, and min brings it down to
    // 2147483647. "12a" stops at the letter and gives 12.
    std::int64_t value = 0;
    for (const QChar c : box->text()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = std::min(kMax, value * 10 + (c.unicode() - u'0'));
    }
    return static_cast<std::int32_t>(value);
}

// A negative value is written with its minus sign, which ends the scan in BoxValue at once, so
// such a text reads back as 0.
void CGifExportSettingsDlg::SetBoxValue(controls::CSkinEditGeneral *box, std::int32_t value)
{
    if (box)
        box->SetText(QString::number(value));
}

std::int32_t CGifExportSettingsDlg::GetMaxFrames() const
{
    return BoxValue(m_maxFrames);
}

std::int32_t CGifExportSettingsDlg::GetFrameDuration() const
{
    return BoxValue(m_duration);
}

std::int32_t CGifExportSettingsDlg::GetFps() const
{
    return BoxValue(m_fps);
}

void CGifExportSettingsDlg::SetMaxFrames(std::int32_t value)
{
    SetBoxValue(m_maxFrames, value);
}

void CGifExportSettingsDlg::SetFrameDuration(std::int32_t value)
{
    SetBoxValue(m_duration, value);
}

void CGifExportSettingsDlg::SetFps(std::int32_t value)
{
    SetBoxValue(m_fps, value);
}

void CGifExportSettingsDlg::Fill(const prefs::GifExportPreferences &record)
{
    SetFrameDuration(record.m_GifDelay);
    SetFps(record.m_GifFps);
    SetMaxFrames(record.m_GifMaxFrames);
    SetGifExportMode(record.m_GifExportMode);
}

void CGifExportSettingsDlg::Write(prefs::GifExportPreferences &record) const
{
    // The values are matched by position: delay, fps, frame limit, mode. Swapping two of them
    // would still compile and would silently exchange the settings.
    record = {GetFrameDuration(), GetFps(), GetMaxFrames(), GetGifExportMode()};
}

// Puts the defaults into the controls without touching a record: original fps kept, 10 fps, 200
// frames, and a duration of 100, which is one second in the 1/100 s unit of its label.
void CGifExportSettingsDlg::OnReset()
{
    SetGifExportMode(2);
    SetFps(10);
    SetFrameDuration(100);
    SetMaxFrames(200);
}

LRESULT CGifExportSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control id in the low word decides alone; the notification code in the high word is not
    // looked at. Ids that match nothing here go on to the base class.
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == kResetId) {
            OnReset();
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (id == kGifModeIds[i]) {
                SetGifExportMode(i);
                return 0;
            }
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
