#include "prefs/CControlPreferencesDlg.h"

#include "prefs/PageLook.h"
#include "prefs/PrefsIds.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

#include <QWidget>

using namespace platform::ui;
namespace look = prefs::look;
using prefs::ControlPreferences;

namespace {

struct ControlOption
{
    int id;
    const char *key;
    const char *english;
    std::int32_t ControlPreferences::*value;
    bool reset;
    int top; // -1: carried in a hidden box
};

constexpr ControlOption kControlOptions[] = {
    {CControlPreferencesDlg::kAutoBackupProjectsId, "spl_autobackup_projects", "Automatically save project's backups",
     &ControlPreferences::AutoBackupProjects1, true, 3},
    {CControlPreferencesDlg::kShowMessageAfterScreenshotId, "spl_show_message_after_saving_screenshot",
     "Show message after saving screenshot", &ControlPreferences::ShowMessageAfterSavingScreenshot, true, 24},
    {prefs::controlPage::kCloseAppAfterTrimId, "spl_close_app_after_trimm", "Close application after trimming",
     &ControlPreferences::CloseAppAfterTrim, false, -1},
    {prefs::controlPage::kAskOutputFileNameId, "spl_ask_output_file_name", "Ask output file name if \"Trim\" pushed",
     &ControlPreferences::AskTrimmDestFileName, true, -1},
    {prefs::controlPage::kNavigateInterlacedFieldsId, "spl_navigate_to_interlaced_fields",
     "Navigate to interlaced fields on AVC video", &ControlPreferences::NavigateToInterlacedFields, true, -1},
    {prefs::controlPage::kPaddingOnMpegTsId, "spl_padding_on_mpeg_ts_files", "Padding on MPEG TS files",
     &ControlPreferences::PaddingOnMpegTS, false, -1},
    {prefs::controlPage::kIndexMpaId, "spl_index_mpa_files", "Index MPEG audio files", &ControlPreferences::IndexMPA,
     true, -1},
    {prefs::controlPage::kIndexMpegId, "spl_index_mpeg_files", "Index MPEG video files", &ControlPreferences::IndexMPEG,
     true, -1},
    {prefs::controlPage::kKeepProjectSettingsId, "spl_keep_proj_settings",
     "Keep project settings (intervals, selected streams) for all files within a session",
     &ControlPreferences::ApplyProjectSettingsOnOpenedFiles, false, -1},
    {prefs::controlPage::kWarnApplyProjectSettingsId, "spl_show_warning_apply_proj_settings",
     "Show warning when applying project settings", &ControlPreferences::ShowWarnOnApplyProjectSettingsOnOpenedFiles,
     true, -1},
    {prefs::controlPage::kDontSaveRecentFilesId, "spl_dont_save_recent_files", "Don't save \"Recent Files\"",
     &ControlPreferences::DontSaveRecentFileList, false, -1},
    {prefs::controlPage::kDontDuplicateMarkersId, "spl_dont_add_marker_same_pos",
     "Don't duplicate markers at the same position", &ControlPreferences::DontAddMarkerOnMarker, false, -1},
    {prefs::controlPage::kDisableFrameAlignmentId, "spl_disable_frame_alignment", "Disable frame alignment",
     &ControlPreferences::DisableVideoFrameAlignment, false, -1},
    {prefs::controlPage::kKeepMpegTsInfoId, "spl_keep_mpeg_ts_info", "Keep MPEG TS info",
     &ControlPreferences::KeepMPEGTSInfo, false, -1},
    {prefs::controlPage::kKeepClosedCaptionsId, "spl_keep_mpeg_closed_captions", "Keep MPEG closed captions",
     &ControlPreferences::KeepMPEGClosedCaptions, false, -1},
    {prefs::controlPage::kSingleThreadMpeg2EncoderId, "spl_singlethreadmode_mpeg2encoder",
     "Enable single thread mode for MPEG2 encoder", &ControlPreferences::SingleThreadModeMPEG2Encoder, false, -1},
    {CControlPreferencesDlg::kSyncMedialibraryAndTimelineId, "spl_sync_medialibrary_and_timeline",
     "Synchronize media library list with files on timeline", &ControlPreferences::SyncMedialibraryAndTimeline, true,
     -1},
    {prefs::controlPage::kConfirmDeleteFromTimelineId, "spl_confirm_delete_file_on_timeline_check",
     "Confirm deleting file if it is used on timeline", &ControlPreferences::ConfirmDeleteFileFromTimeline, true, -1},
};

} // namespace

CControlPreferencesDlg::CControlPreferencesDlg(IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kTemplateId, kKind, host, parent)
{}

bool CControlPreferencesDlg::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    for (const ControlOption &option : kControlOptions) {
        const bool shown = option.top >= 0;
        auto *b = new controls::CSkinCheckButton(w);
        b->Create(QString(), QRect(16, shown ? option.top : 0, 503, 19), option.id, shown);
        (void)b->SetBitmap(414, true);
        b->resize(503, 19);
        b->SetFont(&font);
        b->SetTextAlign(TA_LEFT);
        b->SetBkColor(look::kPageColor);
        b->SetTextColor(look::kCaptionColor);
        b->SetHoverTextColor(look::kCaptionColor);
        b->SetPressedTextColor(look::kCaptionColor);
        b->SetDisabledTextColor(look::kDisabledCaptionColor);
        // The shown boxes start marked; the owner's fill sets every box.
        if (shown)
            b->SendMessage(BM_SETCHECK, BST_CHECKED);
        else
            b->hide();
        m_boxes.push_back(b);
    }
    m_reset = new controls::CSkinButton(w);
    m_reset->Create(QString(), QRect(16, 58, 224, 32), kResetId);
    (void)m_reset->SetBitmap(407, true);
    m_reset->move(16, 58);
    m_reset->SetFont(&font);
    m_reset->SetTextColor(look::kCaptionColor);
    m_reset->SetHoverTextColor(look::kCaptionColor);
    m_reset->SetPressedTextColor(look::kCaptionColor);
    m_reset->SetDisabledTextColor(look::kDisabledCaptionColor);
    SetTexts();
    return true;
}

void CControlPreferencesDlg::SetTexts()
{
    if (m_boxes.empty())
        return;
    for (std::size_t i = 0; i < std::size(kControlOptions); ++i)
        m_boxes[i]->SetWindowText(GetLocalizedString(kControlOptions[i].key, kControlOptions[i].english));
    m_reset->SetWindowText(ToUpperCase(GetLocalizedString("spl_reset_to_defaults", "Reset to Defaults")));
    if (QWidget *w = GetWidget())
        w->update();
}

controls::CSkinCheckButton *CControlPreferencesDlg::Box(int id) const
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (kControlOptions[i].id == id)
            return m_boxes[i];
    return nullptr;
}

bool CControlPreferencesDlg::GetOption(int id) const
{
    const controls::CSkinCheckButton *b = Box(id);
    return b && b->GetCheck() == BST_CHECKED;
}

void CControlPreferencesDlg::SetOption(int id, bool on)
{
    if (controls::CSkinCheckButton *b = Box(id))
        b->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
}

void CControlPreferencesDlg::Fill(const ControlPreferences &values)
{
    for (const ControlOption &option : kControlOptions)
        SetOption(option.id, values.*option.value != 0);
}

ControlPreferences CControlPreferencesDlg::Read() const
{
    ControlPreferences values;
    for (const ControlOption &option : kControlOptions)
        values.*option.value = GetOption(option.id) ? 1 : 0;
    return values;
}

void CControlPreferencesDlg::OnResetToDefaults()
{
    for (const ControlOption &option : kControlOptions)
        SetOption(option.id, option.reset);
    if (QWidget *w = GetWidget())
        w->update();
}

LRESULT CControlPreferencesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kResetId) {
        OnResetToDefaults();
        return 0;
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}
