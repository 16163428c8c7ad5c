/*
 * Describes the Control page as data: each table row ties a check box id to a text key, its
 * English text and the ControlPreferences member that holds the value. The class adds no message
 * handling of its own; the constructor hands the table to CheckBoxPage, which works from it.
 * Values travel through the host: showing the page has it filled from the settings, hiding it has
 * them taken back. An option is reached by its control id, as GetSyncMedialibraryAndTimeline does
 * through GetOption, so the ids in the rows and those used by callers must stay the same.
 */
#include "prefs/CControlPreferencesDlg.h"

using prefs::ControlPreferences;

namespace {

// Reset puts every box back, hidden ones included.
constexpr prefs::CheckBoxRow<ControlPreferences> kControlOptions[] = {
    {CControlPreferencesDlg::kAutoBackupProjectsId, "spl_autobackup_projects", "Automatically save project's backups",
     &ControlPreferences::m_AutoBackupProjects1, 1, 3},
    {CControlPreferencesDlg::kShowMessageAfterScreenshotId, "spl_show_message_after_saving_screenshot",
     "Show message after saving screenshot", &ControlPreferences::m_ShowMessageAfterSavingScreenshot, 1, 24},
    {prefs::controlPage::kCloseAppAfterTrimId, "spl_close_app_after_trimm", "Close application after trimming",
     &ControlPreferences::m_CloseAppAfterTrim, 0, -1},
    {prefs::controlPage::kAskOutputFileNameId, "spl_ask_output_file_name", "Ask output file name if \"Trim\" pushed",
     &ControlPreferences::m_AskTrimmDestFileName, 1, -1},
    {prefs::controlPage::kNavigateInterlacedFieldsId, "spl_navigate_to_interlaced_fields",
     "Navigate to interlaced fields on AVC video", &ControlPreferences::m_NavigateToInterlacedFields, 1, -1},
    {prefs::controlPage::kPaddingOnMpegTsId, "spl_padding_on_mpeg_ts_files", "Padding on MPEG TS files",
     &ControlPreferences::m_PaddingOnMpegTS, 0, -1},
    {prefs::controlPage::kIndexMpaId, "spl_index_mpa_files", "Index MPEG audio files", &ControlPreferences::m_IndexMPA,
     1, -1},
    {prefs::controlPage::kIndexMpegId, "spl_index_mpeg_files", "Index MPEG video files",
     &ControlPreferences::m_IndexMPEG, 1, -1},
    {prefs::controlPage::kKeepProjectSettingsId, "spl_keep_proj_settings",
     "Keep project settings (intervals, selected streams) for all files within a session",
     &ControlPreferences::m_ApplyProjectSettingsOnOpenedFiles, 0, -1},
    {prefs::controlPage::kWarnApplyProjectSettingsId, "spl_show_warning_apply_proj_settings",
     "Show warning when applying project settings", &ControlPreferences::m_ShowWarnOnApplyProjectSettingsOnOpenedFiles,
     1, -1},
    {prefs::controlPage::kDontSaveRecentFilesId, "spl_dont_save_recent_files", "Don't save \"Recent Files\"",
     &ControlPreferences::m_DontSaveRecentFileList, 0, -1},
    {prefs::controlPage::kDontDuplicateMarkersId, "spl_dont_add_marker_same_pos",
     "Don't duplicate markers at the same position", &ControlPreferences::m_DontAddMarkerOnMarker, 0, -1},
    {prefs::controlPage::kDisableFrameAlignmentId, "spl_disable_frame_alignment", "Disable frame alignment",
     &ControlPreferences::m_DisableVideoFrameAlignment, 0, -1},
    {prefs::controlPage::kKeepMpegTsInfoId, "spl_keep_mpeg_ts_info", "Keep MPEG TS info",
     &ControlPreferences::m_KeepMPEGTSInfo, 0, -1},
    {prefs::controlPage::kKeepClosedCaptionsId, "spl_keep_mpeg_closed_captions", "Keep MPEG closed captions",
     &ControlPreferences::m_KeepMPEGClosedCaptions, 0, -1},
    {prefs::controlPage::kSingleThreadMpeg2EncoderId, "spl_singlethreadmode_mpeg2encoder",
     "Enable single thread mode for MPEG2 encoder", &ControlPreferences::m_SingleThreadModeMPEG2Encoder, 0, -1},
    {CControlPreferencesDlg::kSyncMedialibraryAndTimelineId, "spl_sync_medialibrary_and_timeline",
     "Synchronize media library list with files on timeline", &ControlPreferences::m_SyncMedialibraryAndTimeline, 1,
     -1},
    {prefs::controlPage::kConfirmDeleteFromTimelineId, "spl_confirm_delete_file_on_timeline_check",
     "Confirm deleting file if it is used on timeline", &ControlPreferences::m_ConfirmDeleteFileFromTimeline, 1, -1},
};

} // namespace

// The kind passed here decides whether the page exchanges values with the host.
// CDialogBGColor::WindowProc tests it with IsHostFilledPage on WM_SHOWWINDOW: for kind 7, a
// nonzero wParam leads to FillPreferencesPage and 0 to ApplyPreferencesPage. If 7 were dropped
// from that test, or the host were null, showing and hiding would move no values. The option table
// is a constant with static storage, so it outlives every page built on it, and all pages of this
// class share the same rows.
CControlPreferencesDlg::CControlPreferencesDlg(IPreferencesHost *host, QWidget *parent)
    : CheckBoxPage(kTemplateId, kKind, host, kControlOptions, kResetId, 58, parent)
{}
