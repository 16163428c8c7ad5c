/*
 * Reads and writes the two waveform settings and shows them on a preferences page. The store is
 * the one source of truth: the page holds no copy of a value, handlers write a change at once, and
 * the folder box is refilled through the same getter that other callers use. OnInitDialog makes
 * the controls, loads the values and then sets the texts. After that, WindowProc sends the
 * commands of the check box and the three buttons to their handlers, and a language change runs
 * the texts again.
 */
#include "prefs/CAudioCurveSettingsDlg.h"

#include "prefs/IPreferencesHost.h"

#include "prefs/PageLook.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinStatic.h"
#include "core/CSettingsStore.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/FileDialogs.h"
#include "mediaindex/IndexFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"

#include <QWidget>

#include <vector>

using namespace platform::ui;
namespace look = prefs::look;

namespace {

QString AudioCurveFollowSliderPath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\AudioCurveFollowSlider");
}

QString AudioCurvePeaksPathPath()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\AudioCurvePeaksPath");
}

} // namespace

bool GetAudioCurveFollowSlider()
{
    // The call's result is ignored; a value that cannot be read leaves the 1 in place.
    std::uint32_t value = 1;
    (void)globalSettingsStore().GetDWORD(AudioCurveFollowSliderPath(), &value);
    return value != 0;
}

QString GetAudioCurvePeaksFolder()
{
    // Length first, then the text.
    CSettingsStore &store = globalSettingsStore();
    std::uint32_t count = 0;
    // The count includes the terminating null: a four-character path gives 5, and 1 means there is
    // no text at all.
    if (store.GetString(AudioCurvePeaksPathPath(), nullptr, &count) && count > 1) {
        std::vector<char16_t> text(count);
        if (store.GetString(AudioCurvePeaksPathPath(), text.data(), &count)) {
            // Reads up to the terminating null, so the vector must have room for it; the count
            // from the first call provides that.
            const QString folder = QString::fromUtf16(text.data());
            if (!folder.isEmpty())
                return folder;
        }
    }
    // Reached when nothing is stored, when the stored text is empty and when the second read
    // fails.
    return mediaindex::GetIndexFolder();
}

CAudioCurveSettingsDlg::CAudioCurveSettingsDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

bool CAudioCurveSettingsDlg::OnInitDialog()
{
    // The base goes first; the controls below are made as children of the page's widget.
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = host() ? host()->GetMainTextColor() : look::kCaptionColor;
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    const LOGFONTW bold = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);

    m_follow = new controls::CSkinCheckButton(w);
    m_follow->Create(QString(), QRect(4, 11, 503, 19), kFollowSliderId);
    (void)m_follow->SetBitmap(414, true);
    // The size is set again after the bitmap, so the box keeps its 503 x 19 area, caption
    // included, whatever size the bitmap has.
    m_follow->resize(503, 19);
    m_follow->SetFont(&font);
    m_follow->SetTextAlign(TA_LEFT);
    m_follow->SetBkColor(look::kPageColor);
    m_follow->SetTextColor(textColor);
    m_follow->SetHoverTextColor(textColor);
    m_follow->SetPressedTextColor(textColor);
    m_follow->SetDisabledTextColor(look::kDisabledCaptionColor);

    m_label = new controls::CSkinStatic(w);
    m_label->Create(QString(), QRect(5, 50, 375, 22), kFolderLabelId);
    m_label->SetFont(&bold);
    m_label->SetBkColor(look::kPageColor, true);
    m_label->SetTextColor(textColor);
    m_label->SetSingleLine(true);

    m_folder = new controls::CSkinEditGeneral(w);
    Window::SetControlIdOf(m_folder, kFolderBoxId);
    m_folder->setGeometry(6, 73, 554, 22);
    m_folder->setReadOnly(true);
    m_folder->SetBkColor(look::kPageColor);
    m_folder->SetBorderColor(look::kEditFrameColor);
    m_folder->SetTextColor(textColor);
    m_folder->SetLogFont(font);
    m_folder->show();

    // A button takes its size from its bitmap, or the fallback size when the bitmap cannot be set.
    // It is moved afterwards, so its top left corner stays at the given point in both cases.
    const auto button = [&](int id, int bitmap, QPoint at, QSize fallback) {
        auto *b = new controls::CSkinButton(w);
        b->Create(QString(), QRect(at, fallback), id);
        if (!b->SetBitmap(bitmap, true))
            b->resize(fallback);
        b->move(at);
        b->SetFont(&font);
        b->SetTextColor(look::kCaptionColor);
        b->SetHoverTextColor(look::kCaptionColor);
        b->SetPressedTextColor(look::kCaptionColor);
        b->SetDisabledTextColor(look::kDisabledCaptionColor);
        return b;
    };
    m_reset = button(kResetId, 407, QPoint(6, 104), QSize(224, 32));
    m_change = button(kChangeId, 411, QPoint(317, 104), QSize(100, 26));
    m_open = button(kOpenId, 411, QPoint(439, 104), QSize(100, 26));

    // The stored state is put in by message, before the user can click; OnFollowSlider is not
    // called for it here.
    m_follow->SendMessage(BM_SETCHECK, GetAudioCurveFollowSlider() ? BST_CHECKED : BST_UNCHECKED);
    m_folder->SetText(GetAudioCurvePeaksFolder());
    SetTexts();
    return true;
}

// Also called on a language change, which can come before the page has a window. The check box is
// the first control made and the others follow in the same OnInitDialog, so its null test stands
// for all of them.
void CAudioCurveSettingsDlg::SetTexts()
{
    if (!m_follow)
        return;
    m_follow->SetWindowText(GetLocalizedString("spl_follow_slider_curve_constructed",
                                               "Follow the slider while the waveform is constructed"));
    m_label->SetText(GetLocalizedString("spl_peaks_file_path", "Peaks files path:"));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_peaks_file_path_reset", "Reset to default")));
    m_change->SetWindowText(ToUpperCase(GetLocalizedString("spl_peaks_file_path_change", "Change")));
    m_open->SetWindowText(ToUpperCase(GetLocalizedString("spl_peaks_file_path_open", "Open")));
    if (QWidget *w = GetWidget())
        w->update();
}

// Empty until the page's controls are made.
QString CAudioCurveSettingsDlg::GetFolderBoxText() const
{
    return m_folder ? m_folder->text() : QString();
}

// Writes the setting at once; the page has no separate apply step.
void CAudioCurveSettingsDlg::OnFollowSlider()
{
    // The box posts its command and then takes its new state: the state is the new one here.
    const bool on = m_follow->GetCheck() == BST_CHECKED;
    (void)globalSettingsStore().SetDWORD(AudioCurveFollowSliderPath(), on ? 1 : 0);
}

void CAudioCurveSettingsDlg::OnChange()
{
    BrowseFolderParams params;
    params.initialFolder = GetAudioCurvePeaksFolder();
    params.title = GetLocalizedString("spl_select_peak_files_path", "Select waveforms files path");
    params.invalidFolderMessage = GetLocalizedString("spl_invalid_peak_files_path", "Selected path is invalid!");
    params.owner = GetWidget();
    QString folder;
    // Cancelling, or a result without a folder, leaves both the stored path and the box as they
    // were.
    if (BrowseForFolder(params, folder, true) != 1 || folder.isEmpty())
        return;
    (void)globalSettingsStore().SetString(AudioCurvePeaksPathPath(), folder);
    // Read back through the getter instead of showing the chosen folder directly, so the box shows
    // the folder that is in force.
    m_folder->SetText(GetAudioCurvePeaksFolder());
}

// Opens the folder from the store, not the text of the box.
void CAudioCurveSettingsDlg::OnOpen()
{
    (void)OpenFolder(GetAudioCurvePeaksFolder());
}

void CAudioCurveSettingsDlg::OnReset()
{
    // Any answer but Yes keeps the stored folder.
    if (MessageBox(GetWidget(),
                   GetLocalizedString("spl_reset_path_question",
                                      "Are you sure you want to reset waveforms files path to default?"),
                   GetLocalizedString("spl_reset_path_question_title", "Reset waveforms files path to default"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    (void)globalSettingsStore().SetString(AudioCurvePeaksPathPath(), QString());
    // With an empty path stored, the getter falls back to the index folder, and the box shows
    // that.
    m_folder->SetText(GetAudioCurvePeaksFolder());
}

LRESULT CAudioCurveSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Commands that arrive before the controls exist go to the base, because the handlers use the
    // control pointers without testing them. The ids are compared by the low word alone, so the
    // notification code in the high word plays no part.
    if (message == WM_COMMAND && m_follow) {
        switch (LOWORD(wParam)) {
        case kFollowSliderId:
            OnFollowSlider();
            return 0;
        case kChangeId:
            OnChange();
            return 0;
        case kOpenId:
            OnOpen();
            return 0;
        case kResetId:
            OnReset();
            return 0;
        default:
            break;
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
