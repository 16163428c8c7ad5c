#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Messages.h"

#include <cstdint>

// The command ids of the shell's menus, buttons and relayed commands, the view's control ids, its
// timer ids and the media library's indexing modes; the numbers are kept, as settings, command lines
// and other windows' messages carry them. Any thread may read them.
namespace shell {

// The commands and the view's control ids are defined with the controls, where the preferences'
// hotkey tables and the menu icons name them too.
using controls::kCmdAbout;
using controls::kCmdAddBeginMarker;
using controls::kCmdAddEndMarker;
using controls::kCmdAddTaskToBatchQueue;
using controls::kCmdAddToBatch;
using controls::kCmdAskForSupport;
using controls::kCmdAudioWaveform;
using controls::kCmdAutomaticallySetOutputFileName;
using controls::kCmdBrowseLogs;
using controls::kCmdCheckForUpdates;
using controls::kCmdClearAllMarkers;
using controls::kCmdClearHistory;
using controls::kCmdClearLogs;
using controls::kCmdClose;
using controls::kCmdContextAddBeginMarker;
using controls::kCmdContextAddEndMarker;
using controls::kCmdContextAddTaskToBatchQueue;
using controls::kCmdContextClearAllMarkers;
using controls::kCmdContextCutOutPreviousFragment;
using controls::kCmdContextCutOutSelectedFragment;
using controls::kCmdContextDeleteAllFiles;
using controls::kCmdContextDeleteCurrentVideo;
using controls::kCmdContextInvertFragments;
using controls::kCmdContextKeepSelectedFragment;
using controls::kCmdContextNoInterval;
using controls::kCmdContextRemoveMarkers;
using controls::kCmdContextSaveAllFragmentsAs;
using controls::kCmdContextSaveSelectedFragmentAs;
using controls::kCmdContextSetAudioSilence;
using controls::kCmdCutMenuPreviousFragment;
using controls::kCmdCutMenuSelectedFragment;
using controls::kCmdCutOutPreviousFragment;
using controls::kCmdCutOutSelectedFragment;
using controls::kCmdEnableLogs;
using controls::kCmdExit;
using controls::kCmdExitProgram;
using controls::kCmdExploreInputFolder;
using controls::kCmdExploreOutputFolder;
using controls::kCmdFrameAccuracySmartMode;
using controls::kCmdFramesThumbnails;
using controls::kCmdGoogleMaps;
using controls::kCmdHistoryList;
using controls::kCmdIgnoreTrimmingErrors;
using controls::kCmdIndexMpegFilesFromPlaylist;
using controls::kCmdIndexMpegFilesInFolder;
using controls::kCmdInvertTimeLineFragments;
using controls::kCmdJoinManagerToolbar;
using controls::kCmdJumpToMovieEnd;
using controls::kCmdJumpToMovieStart;
using controls::kCmdJumpTwentiethBackward;
using controls::kCmdJumpTwentiethForward;
using controls::kCmdJumpTwoMinBackward;
using controls::kCmdJumpTwoMinForward;
using controls::kCmdKeepSelectedFragment;
using controls::kCmdKeyboardShortcuts;
using controls::kCmdLibraryBrowseFile;
using controls::kCmdLibraryClose;
using controls::kCmdLibraryCopyToClipboard;
using controls::kCmdLibraryIndex;
using controls::kCmdLibraryOpenMediaFile;
using controls::kCmdLibraryRemove;
using controls::kCmdLibrarySelectAll;
using controls::kCmdLinkSecondCameraFile;
using controls::kCmdLoadBatchList;
using controls::kCmdLoadJoinList;
using controls::kCmdLoadProject;
using controls::kCmdMarkerKindCut;
using controls::kCmdMarkerKindKeep;
using controls::kCmdMarkersKFramePositioning;
using controls::kCmdMaximizeZoom;
using controls::kCmdMoveScaledAreaLeft;
using controls::kCmdMoveScaledAreaRight;
using controls::kCmdNextFrame;
using controls::kCmdNextKFrame;
using controls::kCmdObeySampleTimes;
using controls::kCmdOnlineForum;
using controls::kCmdOnlineHowTo;
using controls::kCmdOpenMediaFile;
using controls::kCmdPanelInputOutput;
using controls::kCmdPanelNavigation;
using controls::kCmdPanelSensors;
using controls::kCmdPause;
using controls::kCmdPlay;
using controls::kCmdPreferences;
using controls::kCmdPreviousFrame;
using controls::kCmdPreviousKFrame;
using controls::kCmdProductsComparison;
using controls::kCmdRecentFile;
using controls::kCmdRedo;
using controls::kCmdRemoveMarkers;
using controls::kCmdRepairWindowsMediaFile;
using controls::kCmdRequestUpdateTask;
using controls::kCmdResetZoom;
using controls::kCmdSave;
using controls::kCmdSaveAllFragmentsAs;
using controls::kCmdSaveBatchList;
using controls::kCmdSaveBatchListAs;
using controls::kCmdSaveJoinList;
using controls::kCmdSaveJoinListAs;
using controls::kCmdSaveMediaFileAs;
using controls::kCmdSaveMenuAddTaskToBatchQueue;
using controls::kCmdSaveMenuAllFragmentsAs;
using controls::kCmdSaveMenuCalcFileSize;
using controls::kCmdSaveMenuSelectedFragmentAs;
using controls::kCmdSaveMenuSlicing;
using controls::kCmdSaveProject;
using controls::kCmdSaveProjectAs;
using controls::kCmdSaveSelectedFragmentAs;
using controls::kCmdSelectNextMarker;
using controls::kCmdSelectPreviousMarker;
using controls::kCmdSelectSliderCursor;
using controls::kCmdSetAudioSilence;
using controls::kCmdShowBatchManager;
using controls::kCmdShowJoinManager;
using controls::kCmdShowPreviewFilters;
using controls::kCmdShowProgram;
using controls::kCmdShowProgress;
using controls::kCmdShowTimeFormatWarning;
using controls::kCmdSlicing;
using controls::kCmdSliderKFramePositioning;
using controls::kCmdStartBatchProcessing;
using controls::kCmdStop;
using controls::kCmdStreamSelection;
using controls::kCmdTimeAndFrames;
using controls::kCmdTimeCalculator;
using controls::kCmdTimeOnly;
using controls::kCmdToolsSlicing;
using controls::kCmdUndo;
using controls::kCmdUpdateTask;
using controls::kCmdUserGuide;
using controls::kCmdVideoExit;
using controls::kCmdVideoOpenMediaFile;
using controls::kCmdVideoPause;
using controls::kCmdVideoPlay;
using controls::kCmdVideoResetZoom;
using controls::kCmdVideoSelectStreams;
using controls::kCmdVideoStop;
using controls::kCmdVideoZoomIn;
using controls::kCmdVideoZoomOut;
using controls::kCmdYandexMaps;
using controls::kCmdZoomIn;
using controls::kCmdZoomOut;
using controls::kCtlAddBeginMarker;
using controls::kCtlAddEndMarker;
using controls::kCtlAddMediaFiles;
using controls::kCtlAddToBatch;
using controls::kCtlAudioSilence;
using controls::kCtlBeginField;
using controls::kCtlBrowseOutput;
using controls::kCtlBrowseScreenshot;
using controls::kCtlCalcFileSize;
using controls::kCtlCamera1FileLabel;
using controls::kCtlCamera2FileLabel;
using controls::kCtlCameraSwitch;
using controls::kCtlCameraTabs;
using controls::kCtlCoordsField;
using controls::kCtlCutDropDown;
using controls::kCtlCutFragment;
using controls::kCtlCutPrevFragment;
using controls::kCtlDuration2Label;
using controls::kCtlDurationLabel;
using controls::kCtlEndField;
using controls::kCtlExtendedView;
using controls::kCtlFramesOff;
using controls::kCtlFramesOn;
using controls::kCtlFullScreen;
using controls::kCtlHideMediaLibrary;
using controls::kCtlInput;
using controls::kCtlInputFileLabel;
using controls::kCtlInputNameLabel;
using controls::kCtlInvert;
using controls::kCtlKeepFragment;
using controls::kCtlLeaveFullScreen;
using controls::kCtlLevelField;
using controls::kCtlLinkCamera;
using controls::kCtlMapBarCollapse;
using controls::kCtlMapBarExpand;
using controls::kCtlMapPlaceholder;
using controls::kCtlMapTabs;
using controls::kCtlMarkerKind;
using controls::kCtlMaximizeMediaLibrary;
using controls::kCtlMediaLibraryLabel;
using controls::kCtlMovieInfo1Label;
using controls::kCtlMovieInfo2Label;
using controls::kCtlMovieInfo3Label;
using controls::kCtlMute;
using controls::kCtlNextFrame;
using controls::kCtlNextKeyFrame;
using controls::kCtlOpenCamera1;
using controls::kCtlOpenCamera2;
using controls::kCtlOutput;
using controls::kCtlOutputFileLabel;
using controls::kCtlOutputSizeLabel;
using controls::kCtlPause;
using controls::kCtlPlay;
using controls::kCtlPositionField;
using controls::kCtlPrevFrame;
using controls::kCtlPrevKeyFrame;
using controls::kCtlProductPage;
using controls::kCtlProjectTabs;
using controls::kCtlRemoveMarkers;
using controls::kCtlRestoreEditingArea;
using controls::kCtlSave;
using controls::kCtlSaveAllFragments;
using controls::kCtlSaveDropDown;
using controls::kCtlSaveSelectedFragment;
using controls::kCtlScreenshot;
using controls::kCtlSearchBox;
using controls::kCtlSelectedFragmentLabel;
using controls::kCtlSensorsLarge;
using controls::kCtlSensorsSmall;
using controls::kCtlShowMediaLibrary;
using controls::kCtlSimpleView;
using controls::kCtlSlicing;
using controls::kCtlStartPreview;
using controls::kCtlStop;
using controls::kCtlTimeline;
using controls::kCtlUnboundStatic;
using controls::kCtlVideoWindow;
using controls::kCtlVideoWindow2;
using controls::kCtlWaveformOff;
using controls::kCtlWaveformOn;
using controls::kCtlZoom;
using controls::kCtlZoomHintLabel;
using controls::kCtlZoomIn;
using controls::kCtlZoomOut;

// The view's timers.
inline constexpr UINT kTimerRunProgress = 2;     // polls the progress of a run
inline constexpr UINT kTimerIdleCursor = 3;      // hides the idle cursor in full screen
inline constexpr UINT kTimerEditingPlayback = 4; // follows the editing player while it plays
inline constexpr UINT kTimerAutoBackup = 5;      // writes the project backups while auto-backup is on
inline constexpr UINT kTimerPreviewPlayback = 6; // follows the media library's preview player
inline constexpr UINT kAutoBackupPeriodMs = 10000;

} // namespace shell

// Indexing modes: what follows when the media library's indexing has ended.
namespace IndexingMode {
constexpr std::int32_t None = 0;           // nothing
constexpr std::int32_t DropAll = 1;        // put every library item on the timeline
constexpr std::int32_t ApplyProject = 2;   // apply the kept project timeline
constexpr std::int32_t MatchTimelines = 3; // match the open timelines with the kept items
constexpr std::int32_t DropAtPoint = 4;    // drop the kept items at the kept point
} // namespace IndexingMode
