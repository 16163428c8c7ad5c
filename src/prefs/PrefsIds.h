#pragma once

#include "platform/ui/Messages.h"

#include <cstdint>

// The numbers of the preferences windows: templates, control ids, notification codes and the
// message a preferences window sends its owner; values kept as templates, stored pages and peers
// know them. Any thread may read them.
namespace prefs {

// Sent (not posted) to the owner of a preferences window for a hotkey: wParam the action id,
// lParam the virtual key. A non-zero answer leaves the key to the focused window.
inline constexpr UINT kHotKeyMessage = WM_USER + 1;

// The preferences window: its page list, page area and buttons.
namespace commonDialog {
inline constexpr int kTemplateId = 283;
inline constexpr int kPageListId = 1123;
inline constexpr int kPlaceholderId = 1124;
inline constexpr int kImportId = 1144;
inline constexpr int kExportId = 1145;
// The Reset and Save buttons' commands, which the window swallows.
inline constexpr int kResetId = 1197;
inline constexpr int kSaveId = 202;
} // namespace commonDialog

// The hotkeys page, its action list and the list's key editor.
namespace hotKeyPage {
inline constexpr int kTemplateId = 284;
inline constexpr int kProfileLabelId = 1144;
inline constexpr int kSelectorId = 1137;
inline constexpr int kSaveAsId = 1138;
inline constexpr int kRemoveId = 1021;
inline constexpr int kActionListId = 1129;
inline constexpr std::uint16_t kSelectionChanged = 1; // the profile selector's notification
inline constexpr int kClearKeyId = 1;                 // the key editor's clear button
} // namespace hotKeyPage

// The smart-mode page.
namespace smartTrimming {
inline constexpr int kTemplateId = 320;
inline constexpr int kFrameAccuracyId = 1156;
inline constexpr int kGopAccuracyId = 1331;
inline constexpr int kAvailableListId = 1147;
inline constexpr int kPreferredListId = 1149;
inline constexpr int kDeleteSelectedId = 1150;
inline constexpr int kClearListId = 1021;
inline constexpr int kMoveUpId = 1152;
inline constexpr int kMoveDownId = 1153;
inline constexpr int kCopyInfoId = 1154;
inline constexpr int kShowFormatCodecsId = 1151;
inline constexpr int kChosenCodecsId = 1148;
inline constexpr int kForceSelectedId = 1019;
inline constexpr int kShowPropertiesId = 1125;
inline constexpr int kAccuracyLabelId = 1330;
inline constexpr int kAvailableLabelId = 1168;
inline constexpr int kPreferredLabelId = 1169;
inline constexpr int kChosenLabelId = 1200;
} // namespace smartTrimming

// The playback page.
namespace playbackPage {
inline constexpr int kTemplateId = 464;
inline constexpr int kRendererLabelId = 1252;
inline constexpr int kDefaultRendererId = 1253;
inline constexpr int kVmr7Id = 1254;
inline constexpr int kVmr9Id = 1255;
inline constexpr int kEvrId = 1256;
inline constexpr int kDemuxerLabelId = 1335;
inline constexpr int kSystemSplitterId = 1336;
inline constexpr int kMakerSplitterId = 1337;
inline constexpr int kResetId = 1125;
inline constexpr int kRestoreFramesId = 1298;
inline constexpr int kPlayCutOutId = 1370;
} // namespace playbackPage

// The audio waveform page.
namespace audioCurve {
inline constexpr int kTemplateId = 404;
inline constexpr int kFollowSliderId = 1191;
inline constexpr int kFolderLabelId = 1194;
inline constexpr int kFolderBoxId = 1192;
inline constexpr int kResetId = 1193;
inline constexpr int kChangeId = 1125;
inline constexpr int kOpenId = 1021;
} // namespace audioCurve

// The output files page.
namespace outputFiles {
inline constexpr int kTemplateId = 416;
inline constexpr int kUseMaskId = 1190;
inline constexpr int kMaskLabelId = 1201;
inline constexpr int kMaskComboId = 1092;
inline constexpr int kDefaultsId = 1125;
inline constexpr int kSampleId = 1202;
inline constexpr int kSourceTokenId = 1203;
inline constexpr int kNumberTokenId = 1021;
inline constexpr int kPaddedNumberTokenId = 1204;
inline constexpr int kTimeTokenId = 1205;
inline constexpr int kFolderLabelId = 1290;
inline constexpr int kSameFolderId = 1156;
inline constexpr int kLastFolderId = 1157;
inline constexpr int kSpecifiedFolderId = 1158;
inline constexpr int kFolderBoxId = 1288;
inline constexpr int kChangeFolderId = 1289;
inline constexpr int kBrowseOutputId = 1379;
} // namespace outputFiles

// The view page.
namespace viewPage {
inline constexpr int kTemplateId = 423;
inline constexpr int kResetId = 1125;
inline constexpr int kCollapseCutOutIntervalsId = 1371;
inline constexpr int kShowMediaLibraryId = 1393;
inline constexpr int kShowTutorialId = 1378;
inline constexpr int kColorHeadingId = 1291;
inline constexpr int kShowInfoPanelId = 1208;
inline constexpr int kShowSplashId = 1209;
inline constexpr int kShowInfoItemInSysMenuId = 1210;
inline constexpr int kShowLogoBackgroundId = 1211;
inline constexpr int kShowGpsDataPanelId = 1223;
inline constexpr int kShowGpsSensorsPanelId = 1224;
inline constexpr int kShowExtraVideoWindowId = 1251;
inline constexpr int kDisplayExtendedPlaylistId = 1369;
// The swatches of the main, highlighted and information-panel colours, and their labels.
inline constexpr int kSwatchIds[3] = {1292, 1293, 1294};
inline constexpr int kSwatchLabelIds[3] = {1295, 1296, 1297};
} // namespace viewPage

// The control page.
namespace controlPage {
inline constexpr int kTemplateId = 424;
inline constexpr int kResetId = 1125;
inline constexpr int kAutoBackupProjectsId = 1306;
inline constexpr int kShowMessageAfterScreenshotId = 1304;
inline constexpr int kSyncMedialibraryAndTimelineId = 1360;
inline constexpr int kCloseAppAfterTrimId = 1190;
inline constexpr int kAskOutputFileNameId = 1212;
inline constexpr int kNavigateInterlacedFieldsId = 1219;
inline constexpr int kPaddingOnMpegTsId = 1214;
inline constexpr int kIndexMpaId = 1233;
inline constexpr int kIndexMpegId = 1298;
inline constexpr int kKeepProjectSettingsId = 1237;
inline constexpr int kWarnApplyProjectSettingsId = 1238;
inline constexpr int kDontSaveRecentFilesId = 1239;
inline constexpr int kDontDuplicateMarkersId = 1244;
inline constexpr int kDisableFrameAlignmentId = 1332;
inline constexpr int kKeepMpegTsInfoId = 1348;
inline constexpr int kKeepClosedCaptionsId = 1349;
inline constexpr int kSingleThreadMpeg2EncoderId = 1350;
inline constexpr int kConfirmDeleteFromTimelineId = 1367;
} // namespace controlPage

// The GIF export page.
namespace gifExport {
inline constexpr int kTemplateId = 508;
inline constexpr int kHeadingId = 1338;
inline constexpr int kEquidistantId = 1339;
inline constexpr int kOverrideFpsId = 1340;
inline constexpr int kKeepFpsId = 1341;
inline constexpr int kFramesCountLabelId = 1342;
inline constexpr int kFramesCountId = 1343;
inline constexpr int kFrameDurationId = 1344;
inline constexpr int kFpsId = 1345;
inline constexpr int kFrameDurationLabelId = 1346;
inline constexpr int kFpsLabelId = 1347;
inline constexpr int kResetId = 1125;
} // namespace gifExport

// The hotkey profile name question.
namespace profileName {
inline constexpr int kTemplateId = 298;
inline constexpr int kEditId = 1139;
inline constexpr int kLabelId = 1141;
} // namespace profileName

} // namespace prefs
