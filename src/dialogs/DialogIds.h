#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Messages.h"

// The numbers of the shared dialogs: templates, menus, control ids, timer ids and the messages and
// commands they send; values kept as templates, peers and tests know them. Any thread may read them.
namespace dialogs {

// The message boxes (OK, Yes/No, Yes/No/Cancel).
inline constexpr int kOkBoxTemplate = 449;
inline constexpr int kYesNoTemplate = 276;
inline constexpr int kYesNoCancelTemplate = 507;
inline constexpr int kMessageLabelId = 1116;
inline constexpr int kYesButtonId = 1001;
inline constexpr int kNoButtonId = 1019;
inline constexpr int kCancelButtonId = 1125;

// The indexer's question.
inline constexpr int kIndexerTemplate = 207;
inline constexpr int kIndexerOkId = 1001;
inline constexpr int kIndexerCancelId = 1019;
inline constexpr int kIndexerInfoId = 1056;
inline constexpr int kIndexInitialFileId = 1057;
inline constexpr int kIndexByRemuxingId = 1058;

// The repair window's output file choice.
inline constexpr int kBrowseRepairTemplate = 352;
inline constexpr int kBrowseRepairBrowseId = 1157;
inline constexpr int kBrowseRepairSizeId = 1158;
inline constexpr int kBrowseRepairPathId = 1159;

// The time calculator and its history list.
inline constexpr int kCalcTemplate = 238;
inline constexpr int kHistoryTemplate = 299;
inline constexpr int kCalcResultMenu = 233; // the result edit's menu: one popup holding "Copy To Clipboard"
namespace calc {
inline constexpr int kFirst = 1018;
inline constexpr int kSecond = 1020;
inline constexpr int kResult = 1088;
inline constexpr int kSign = 1001;
} // namespace calc
namespace history {
inline constexpr int kList = 1142;
inline constexpr int kMove = 1140;
inline constexpr int kRefresh = 1143;
inline constexpr int kClear = 1141;
} // namespace history

// The editing player's filter list and a filter's information.
inline constexpr int kShowFiltersTemplate = 257;
inline constexpr int kShowFiltersAccelerators = 258;
namespace showFilters {
inline constexpr int kList = 1109;
inline constexpr int kClose = 1110;
// The buttons send the commands of the filter list's menu.
inline constexpr int kProperties = controls::ID_FILTERS_PROPERTIES;
inline constexpr int kCopyAll = controls::ID_FILTERS_COPY_ALL;
inline constexpr int kSaveAll = controls::ID_FILTERS_SAVE_ALL;
} // namespace showFilters
inline constexpr int kFilterInformationTemplate = 208;
namespace filterInformation {
inline constexpr int kText = 1052;
} // namespace filterInformation

// The project files recovery window and its list's menu.
inline constexpr int kRecoveryTemplate = 506;
inline constexpr int kRecoveryMenu = 508;
namespace recovery {
inline constexpr int kTitle = 1198;
inline constexpr int kMessage1 = 1308;
inline constexpr int kMessage2 = 1309;
inline constexpr int kListCaption = 1310;
inline constexpr int kList = 1307;
inline constexpr int kOpen = 1380;
inline constexpr UINT kCommandOpen = 33219;
inline constexpr UINT kCommandSaveAs = 33220;
} // namespace recovery

// The stream selection window and its rows.
namespace streamSelection {
inline constexpr int kTemplate = 108;
inline constexpr int kTabStrip = 1321;
inline constexpr int kTracksList = 523;
inline constexpr int kProgramsList = 524;
inline constexpr int kCmdEditAudioOnly = 33001;
inline constexpr int kCmdEditVideoOnly = 33002;
inline constexpr int kCmdEditSubtitlesOnly = 33003;
inline constexpr int kPreviewBox = 1; // a row's preview check box
inline constexpr int kEditBox = 2;    // a row's editing check box
} // namespace streamSelection

// The second camera's window.
namespace cameraExtraView {
inline constexpr int kTemplate = 454;
inline constexpr int kVideoArea = 1247;
} // namespace cameraExtraView

// The save dialog's templates and the option controls under it.
namespace saveFile {
inline constexpr int kPlainTemplate = 366;
inline constexpr int kKeepCutTemplate = 567;
inline constexpr int kExtendedTemplate = 568;
inline constexpr int kOptionsLabelId = 1376;
inline constexpr int kBrowseOutputId = 1377;
inline constexpr int kSaveAllKeepId = 1378;
inline constexpr int kSaveAllCutId = 1233;
inline constexpr int kUseMaskId = 1190;
inline constexpr int kCustomizeMaskId = 1125;
inline constexpr int kSelectStreamsId = 1322;
} // namespace saveFile

// WM_JOINER_CMD operations (lParam) from the join manager, and from the progress window, to the
// view.
namespace joinerOp {
inline constexpr int MenuState = 1; // wParam the enable bits below
inline constexpr int UpdateBar = 2; // the join bar's buttons follow the manager's state
inline constexpr int EnableLoad = 0x1;
inline constexpr int EnableSave = 0x2;
} // namespace joinerOp

// The progress window.
namespace progress {
inline constexpr int kTemplate = 169;
inline constexpr UINT kTickTimer = 1;
inline constexpr int kOverallBar = 1067;
inline constexpr int kInputBar = 1030;
inline constexpr int kOutputBar = 1270;
inline constexpr int kCancel = 203;
inline constexpr int kHide = 1001;
inline constexpr int kDetails = 1286;
inline constexpr int kStatus = 1031;
inline constexpr int kPercent = 1374;
inline constexpr int kInputCaption = 1068;
inline constexpr int kOutputName = 1268;
inline constexpr int kElapsed = 1300;
inline constexpr int kRemaining = 1299;
inline constexpr int kBatchCaption = 1325;
inline constexpr int kBatchTitle = 1324;
inline constexpr int kOutputCaption = 1285;
inline constexpr int kInputName = 1284;
inline constexpr int kTaskLine = 1287;
} // namespace progress

// The question before trimming.
namespace askBeforeTrim {
inline constexpr int kTemplate = 248;
inline constexpr int kStart = 1104;
inline constexpr int kCancel = 203;
inline constexpr int kCount = 1101;
inline constexpr int kQuestion = 1105;
inline constexpr int kTrimming = 1102;
inline constexpr int kBatch = 1103;
} // namespace askBeforeTrim

// The countdown before the program closes after a run.
namespace closeAfter {
inline constexpr int kTemplate = 421;
inline constexpr int kClose = 1125;
inline constexpr int kCancel = 203;
inline constexpr int kMessageLabel = 1206;
inline constexpr int kClosingLabel = 1207;
inline constexpr UINT kCountDownTimer = 1;
} // namespace closeAfter

// The media library's delete question.
namespace mediaLibraryDelete {
inline constexpr int kTemplate = 566;
inline constexpr int kYes = 1364;
inline constexpr int kYesToAll = 1125;
inline constexpr int kNo = 1365;
inline constexpr int kCancel = 203;
inline constexpr int kConfirm = 1362;
inline constexpr int kQuestionLabel = 1363;
inline constexpr int kFileNameLabel = 1258;
} // namespace mediaLibraryDelete

// The note that the time display mode changed.
namespace timeModeSwitch {
inline constexpr int kTemplate = 396;
inline constexpr int kDontShow = 1182;
inline constexpr int kWarningLabel = 1184;
inline constexpr int kChangedLabel = 1179;
inline constexpr int kFromToLabel = 1180;
inline constexpr int kFormatsLabel = 1181;
inline constexpr int kHowToLabel = 1183;
} // namespace timeModeSwitch

// The warning before a project's settings are applied.
namespace applyProjSettings {
inline constexpr int kTemplate = 451;
inline constexpr int kDontShow = 1182;
inline constexpr int kWarningLabel = 1184;
inline constexpr int kEnabledLabel = 1240;
inline constexpr int kOptionLabel = 1241;
} // namespace applyProjSettings

// The note after a screenshot is saved.
namespace screenshotComplete {
inline constexpr int kTemplate = 501;
inline constexpr int kDontShow = 1182;
inline constexpr int kSuccessLabel = 1240;
inline constexpr int kHintLabel = 1241;
inline constexpr int kOfferLabel = 1305;
} // namespace screenshotComplete

// The note that a file cannot be rendered.
namespace cantRender {
inline constexpr int kTemplate = 500;
inline constexpr int kFirstLine = 1038;
inline constexpr int kSecondLine = 1039;
inline constexpr int kHelpLink = 1232;
} // namespace cantRender

} // namespace dialogs

// Sent to the main view by the progress window when it is hidden to the notification area.
inline constexpr UINT kMainViewMinimizeToTray = 0x8D2;
// The main view's command that shows the join manager's bar.
inline constexpr UINT kMainViewShowJoinManagerBar = controls::kCmdJoinManagerToolbar;

// Operation codes of the progress window: each chooses the status line, the detail lines, what
// Cancel does and when a run counts as finished. Owners pass them to SetOperation and compare them.
namespace ProgressOperation {
constexpr int CalcFileSize = 0;       // calculating the file size
constexpr int IndexSource = 1;        // indexing an ASF or MPEG audio source
constexpr int RemuxSource = 2;        // remuxing the source
constexpr int Trim = 3;               // a trim run with one output
constexpr int Batch = 4;              // a batch run
constexpr int Mpeg2Index = 5;         // building an MPEG-2 index
constexpr int Join = 6;               // joining files
constexpr int RepairAsf = 7;          // repairing an ASF source
constexpr int CheckAsf = 8;           // checking an ASF source for damage
constexpr int IndexFolder = 9;        // indexing the MPEG files of a folder
constexpr int PrepareGps = 10;        // preparing GPS data
constexpr int PrepareGpsPerFile = 11; // preparing GPS data file by file
constexpr int SplitProject = 12;      // splitting a project into fragments
constexpr int SplitFiles = 13;        // splitting files into fragments
constexpr int FragmentJob = 14;       // a job of several tasks, one output per fragment
constexpr int ReadJoinFiles = 15;     // reading the files added to the join manager
constexpr int ReadSplitFiles = 16;    // reading a folder's files for the split dialog
constexpr int AddToMediaLibrary = 17; // adding files to the media library
} // namespace ProgressOperation
