/*
 * Binds each menu command id to its texts, its handlers and the functions that work out its menu
 * states, all in one constant table sorted by id. The state functions read nothing but the
 * CommandContext they are given, so the view must bring that up to date before the table is
 * applied. The handler templates turn methods of the view or its marker editor into plain
 * functions of one signature, which lets a row store them as pointers. A null slot in a row means
 * that it has no text, handler or state of that kind. Other code reaches the rows through
 * CommandTable().
 */
#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/panels/TimelinePanel.h"

#include "editing/MarkerEditor.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

namespace shell {
namespace {

using State = std::optional<bool>;

// The editing items: usable with a source, greyed without.
State whenLoaded(const CommandContext &c)
{
    // Passes the optional on unchanged, so three answers are possible: no value before the first
    // report, false after a close and true with a source. An item using this function needs no
    // fact of its own about the file.
    return c.sourceLoaded;
}
State withWindowsMedia(const CommandContext &c)
{
    // The view sets this fact together with the other source facts, and it is true only when a
    // source is loaded and the path of a repairable Windows Media file is not empty. Nothing more
    // has to be combined here.
    return c.windowsMedia;
}
State withAudio(const CommandContext &c)
{
    // The condition tests whether sourceLoaded holds a value, not whether it is true; the value
    // itself is read with the star. No report gives an empty State, a closed source gives false
    // whatever hasAudio says, and an open one gives hasAudio. Dropping the first test would read
    // an empty optional.
    return c.sourceLoaded ? State(*c.sourceLoaded && c.hasAudio) : State();
}
State withKeyFrameSteps(const CommandContext &c)
{
    // Has the same three outcomes as withAudio. For an open Avi file with video and no slider
    // configuration, keyFrameSteps is false, so Next K Frame gets false while Next Frame, which
    // uses whenLoaded, gets true.
    return c.sourceLoaded ? State(*c.sourceLoaded && c.keyFrameSteps) : State();
}
State withKeyFrameInterface(const CommandContext &c)
{
    // Shared by the two K-Frame Positioning rows, so both options become available together.
    // Whether each one is switched on comes from its own fact in the slot that follows.
    return c.keyFrameInterface;
}

// Facts the view and its panels report.
template <bool CommandContext::*fact>
State when(const CommandContext &c)
{
    // The member is a template argument, so each fact gets its own function and a row can hold its
    // plain pointer. It accepts only plain bool members and therefore gives a definite answer even
    // before anything was reported, when it returns the member's starting value.
    return c.*fact;
}
// A report; nothing before the first.
template <std::optional<bool> CommandContext::*fact>
State reported(const CommandContext &c)
{
    // The counterpart of when for optional members. The two are kept apart because an unreported
    // fact must stay empty here: turning it into false would make a report out of silence.
    return c.*fact;
}
// Save Selected Fragment: with the File menu's saves, while there is a fragment to save.
State selectedFragmentSaves(const CommandContext &c)
{
    // The presence test comes first, as in withAudio. With fragmentSaves true and no fragment
    // selected the result is false; with fragmentSaves unreported it is empty, even if a fragment
    // is selected.
    return c.fragmentSaves ? State(*c.fragmentSaves && c.selectedFragment) : State();
}
State always(const CommandContext &)
{
    // Gives a definite true, which is not the same as a null slot, where the row has no state
    // function at all.
    return true;
}
State noInterval(const CommandContext &c)
{
    // The exact opposite of the fact used by the context rows that cut or keep the selected
    // fragment. At any moment either those rows are true or this one is, never both. Its row has
    // no text and no handler, so it only carries a state.
    return !c.intervalSelected;
}
State libraryApart(const CommandContext &c)
{
    // While the timeline follows the media library, the two context rows that delete files from
    // the timeline are refused. The fact comes from the synchronisation option, which the view
    // rereads at each refresh.
    return !c.timelineFollowsLibrary;
}
State cutMarkers(const CommandContext &c)
{
    // Together with keptMarkers this covers every value of markerKind: 0 selects this one and
    // anything else the other, so exactly one of the pair is true. The handlers of the two rows
    // pass 0 and 1 to SetMarkerKind.
    return c.markerKind == 0;
}
State keptMarkers(const CommandContext &c)
{
    // Tests for non-zero and not for 1, so an unexpected stored value, say 2, still marks one item
    // of the pair.
    return c.markerKind != 0;
}
State timeAndFramesShown(const CommandContext &c)
{
    // Mode 1 belongs to this row and mode 0 to timeShown. Unlike the marker kinds, the pair tests
    // exact values, so for a third mode neither would be true.
    return c.timeMode == 1;
}
State timeShown(const CommandContext &c)
{
    return c.timeMode == 0;
}
State googleMapsChosen(const CommandContext &c)
{
    // The number must agree with the one the mapProvider handler below passes to SetMapProvider.
    // If only one of the two places changed, choosing the item would no longer mark it.
    return c.mapProvider == 444;
}
State yandexMapsChosen(const CommandContext &c)
{
    // With a stored value other than 444 or 445 neither map row is marked, since both test for an
    // exact number.
    return c.mapProvider == 445;
}

using C = CommandContext;

// Stands in the slot after the two state functions and not in the usual handler slot, which is
// null for this row. The id is unnamed because a single row uses the function.
void ignoreTrimmingErrors(CSheartailAppView &view, UINT)
{
    view.OnIgnoreTrimmingErrors();
}
void timeFormat(CSheartailAppView &view, UINT id)
{
    // Both time format rows share this function, so the id has to be passed on: it is the only
    // thing that tells the view which format was chosen.
    view.OnTimeFormatCommand(id);
}
void toggleCheck(CSheartailAppView &view, UINT id)
{
    // Serves the thumbnails, the format warning and the waveform rows. The view picks the option
    // by id, so a further row given this function also needs its id handled in
    // OnToggleCheckCommand.
    view.OnToggleCheckCommand(id);
}
void togglePanel(CSheartailAppView &view, UINT id)
{
    // Shared by the input/output, navigation and sensors rows. The mark of each comes from its own
    // option, read back when the menus are next refreshed.
    view.TogglePanel(id);
}
void mapProvider(CSheartailAppView &view, UINT id)
{
    // Any id other than kCmdGoogleMaps gives 445. That is right for the two rows that use the
    // function; a third map row would need a case of its own, or it would choose the second
    // provider.
    view.SetMapProvider(id == kCmdGoogleMaps ? 444 : 445);
}
void streamSelection(CSheartailAppView &view, UINT)
{
    // The id is dropped because one row uses it. Like the other wrappers of this group it fills
    // the later handler slot, while the usual one stays null.
    view.OnStreamSelection();
}

using View = CSheartailAppView;

// The handlers: a view method with fixed arguments, the same given the id, or only while a source is
// open (the buttons that run the same methods do not check).
template <auto method, auto... args>
void run(View &view, UINT)
{
    (void)(view.*method)(args...);
}
// For view methods that serve several commands: one zoom method handles four rows, one method
// moves the scaled area both ways and one handles the save menu. The method must take the id as
// its only argument, and a result it returned would be dropped.
template <auto method>
void withId(View &view, UINT id)
{
    (view.*method)(id);
}
template <auto method>
void withSource(View &view, UINT)
{
    // The path is tested when the command runs, separately from the row's menu state. With no
    // source the command ends silently. The context menu rows for the same methods go through run
    // and skip this test, so their methods are called in any case.
    if (view.hasSourcePath())
        (view.*method)();
}
// No address ships for the product page and the web commands: they open nothing.
void nothing(View &, UINT) {}

// Timeline steps: a marker editor method with its fixed arguments. A jump of 0 moves 1/20th of
// the timeline.
template <auto method, auto... args>
void onEditor(View &view, UINT)
{
    (view.markerEditor().*method)(args...);
}
// Two minutes in units of 100 nanoseconds: 120 seconds times 10,000,000 units. The length is
// always given as a positive number and the direction as a separate bool, so the forward and
// backward rows share this constant. It must not become 0, which JumpBy takes as the 1/20th step.
constexpr std::int64_t kTwoMinutes = 1'200'000'000;
using Editor = editing::MarkerEditor;

// Sorted by id.
constexpr CommandRow kCommands[] = {
    {kCmdZoomIn, u"spl_move_zoom_in", u"Zoom In\tNumPad +", withId<&View::onZoomCommand>, when<&C::zoomIn>},
    {kCmdZoomOut, u"spl_move_zoom_out", u"Zoom Out\tNumPad -", withId<&View::onZoomCommand>, when<&C::zoomOut>},
    {kCmdSaveMediaFileAs, u"spl_save_file_as", u"Save Media File As...", run<&View::OnSaveMediaFileAs>, whenLoaded},
    {kCmdClearAllMarkers, u"spl_clear_all_markers", u"Clear All Markers\tCtrl + C",
     withSource<&View::OnClearAllMarkers>, whenLoaded},
    {kCmdObeySampleTimes, u"spl_obey_sample_times", u"Obey Sample Times", run<&View::OnObeySampleTimes>, nullptr,
     when<&C::obeySampleTimes>},
    {kCmdContextRemoveMarkers, nullptr, nullptr, run<&View::OnRemoveMarkers>, when<&C::timelineMarkers>},
    {kCmdContextInvertFragments, nullptr, nullptr, run<&View::OnInvertFragments>, always},
    {kCmdContextClearAllMarkers, nullptr, nullptr, run<&View::OnClearAllMarkers>, when<&C::timelineMarkers>},
    {kCmdStop, u"spl_stop", u"Stop", run<&View::Stop>, whenLoaded},
    {kCmdPlay, u"spl_play", u"Play\tSpace", run<&View::Play>, whenLoaded},
    {kCmdPause, u"spl_pause", u"Pause\tSpace", run<&View::Pause>, whenLoaded},
    {kCmdKeepSelectedFragment, u"spl_keep_fragment", u"Keep Selected Fragment\tS",
     withSource<&View::OnKeepSelectedFragment>, whenLoaded},
    {kCmdInvertTimeLineFragments, u"spl_invert_time_line_fragments", u"Invert Time Line Fragments\tI",
     withSource<&View::OnInvertFragments>, whenLoaded},
    {kCmdSave, u"spl_start_trimming", u"Save...\tCtrl + T", run<&View::OnEditStartTrimming>, whenLoaded},
    {kCmdJumpTwentiethForward, u"spl_jump_to_1_20th_forward", u"Jump to 1/20th Forward\tPage Up",
     onEditor<&Editor::JumpBy, std::int64_t{0}, true>, whenLoaded},
    {kCmdJumpTwentiethBackward, u"spl_jump_to_1_20th_backward", u"Jump to 1/20th Backward\tPage Down",
     onEditor<&Editor::JumpBy, std::int64_t{0}, false>, whenLoaded},
    {kCmdShowBatchManager, u"spl_show_batch_manager", u"Show Batch Manager", run<&View::OnShowBatchManager>},
    {kCmdStartBatchProcessing, u"spl_start_batch_processing", nullptr, run<&View::OnStartBatch>,
     reported<&C::batchStart>},
    {kCmdAddTaskToBatchQueue, u"spl_add_task_to_batch_queue", nullptr, run<&View::AddTaskToBatchList>,
     reported<&C::batchAdd>},
    // The batch manager's Load is the Tools one; File's is the File menu's own.
    {kCmdLoadBatchList, u"spl_load_batch_list", u"Load Batch List...", run<&View::OnLoadTaskList>,
     reported<&C::batchLoad>, nullptr, nullptr, kToolsMenu},
    {kCmdSaveBatchListAs, u"spl_save_batch_list_as", u"Save Batch List As...", run<&View::OnSaveTaskListAs>,
     reported<&C::batchSave>},
    {kCmdShowProgram, nullptr, nullptr, run<&View::OnShowProgram>},
    {kCmdShowProgress, nullptr, nullptr, run<&View::OnShowProgress>},
    {kCmdExitProgram, nullptr, nullptr, run<&View::OnExitProgram>},
    {kCmdRequestUpdateTask, nullptr, nullptr, run<&View::OnUpdateTask>},
    {kCmdUpdateTask, u"spl_update_task", nullptr, run<&View::OnUpdateTask>, reported<&C::batchUpdate>},
    {kCmdAddToBatch, nullptr, nullptr, run<&View::AddTaskToBatchList>},
    {kCmdTimeCalculator, u"spl_time_calculator", u"Time Calculator", run<&View::OnTimeCalculator>, nullptr,
     when<&C::calculatorShown>},
    {kCmdSliderKFramePositioning, u"spl_slider_k_frame_positioning", u"Slider K-Frame Positioning", nullptr,
     withKeyFrameInterface, when<&C::sliderKeyFrames>},
    {kCmdMarkersKFramePositioning, u"spl_markers_k_frame_positioning", u"Markers K-Frame Positioning", nullptr,
     withKeyFrameInterface, when<&C::markersKeyFrames>},
    {kCmdIgnoreTrimmingErrors, u"spl_ignore_trimming_errors", u"Ignore Trimming Errors", nullptr, nullptr,
     when<&C::ignoreTrimmingErrors>, ignoreTrimmingErrors},
    {kCmdContextSaveSelectedFragmentAs, nullptr, nullptr, run<&View::OnSaveSelectedFragmentAs>,
     when<&C::selectedFragment>},
    {kCmdKeyboardShortcuts, u"spl_keyboard_shortcuts", nullptr, run<&View::OnUserGuide>},
    {kCmdExploreInputFolder, u"spl_input_folder", u"Input", run<&View::ShowInputFile>, when<&C::inputFolderKnown>},
    {kCmdExploreOutputFolder, u"spl_output_folder", u"Output", run<&View::ShowOutputFile>, when<&C::outputFolderKnown>},
    {kCmdNextFrame, u"spl_next_frame", u"Next Frame\tCtrl + Right Arrow", onEditor<&Editor::StepForward, false>,
     whenLoaded},
    {kCmdJumpTwoMinForward, u"spl_jump_to_2_min_forward", u"Jump to 2 min Forward\tShift + Right Arrow",
     onEditor<&Editor::JumpBy, kTwoMinutes, true>, whenLoaded},
    {kCmdJumpTwoMinBackward, u"spl_jump_to_2_min_backward", u"Jump to 2 min Backward\tShift + Left Arrow",
     onEditor<&Editor::JumpBy, kTwoMinutes, false>, whenLoaded},
    {kCmdMoveScaledAreaRight, u"spl_move_scaled_area_right", u"Move Scaled Area Right\tAlt + Right Arrow",
     withId<&View::onMoveScaledArea>, whenLoaded},
    {kCmdMoveScaledAreaLeft, u"spl_move_scaled_area_left", u"Move Scaled Area Left\tAlt + Left Arrow",
     withId<&View::onMoveScaledArea>, whenLoaded},
    {kCmdResetZoom, u"spl_reset_zoom", u"Reset Zoom\tNumPad /", withId<&View::onZoomCommand>, when<&C::zoomOut>},
    {kCmdMaximizeZoom, u"spl_maximize_zoom", u"Maximize Zoom\tNumPad *", withId<&View::onZoomCommand>,
     when<&C::zoomIn>},
    {kCmdJumpToMovieEnd, u"spl_jump_to_movie_end", u"Jump to Movie End\tEnd", onEditor<&Editor::JumpToEnd>, whenLoaded},
    {kCmdJumpToMovieStart, u"spl_jump_to_movie_start", u"Jump to Movie Start\tHome", onEditor<&Editor::JumpToStart>,
     whenLoaded},
    {kCmdSelectNextMarker, u"spl_select_next_marker", u"Select Next Marker\tTab", onEditor<&Editor::SelectMarker, true>,
     whenLoaded},
    {kCmdSelectPreviousMarker, u"spl_select_previous_marker", u"Select Previous Marker\tShift + Tab",
     onEditor<&Editor::SelectMarker, false>, whenLoaded},
    {kCmdSelectSliderCursor, u"spl_select_slider_cursor", u"Select Slider Cursor\tCtrl + Tab",
     run<&View::onSelectSliderCursor>, whenLoaded},
    {kCmdShowPreviewFilters, u"spl_show_preview_filters", u"Show Preview Filters", run<&View::OnShowPreviewFilters>,
     whenLoaded},
    {kCmdContextCutOutSelectedFragment, nullptr, nullptr, run<&View::OnCutOutSelectedFragment>,
     when<&C::intervalSelected>},
    {kCmdCutOutSelectedFragment, u"spl_cut_out_fragment", u"Cut Out Selected Fragment\tD",
     withSource<&View::OnCutOutSelectedFragment>, whenLoaded},
    {kCmdContextKeepSelectedFragment, nullptr, nullptr, run<&View::OnKeepSelectedFragment>,
     when<&C::intervalSelected>},
    {kCmdRemoveMarkers, u"spl_delete_marker", u"Remove Marker(s)\tDelete", withSource<&View::OnRemoveMarkers>,
     when<&C::markersRemovable>},
    {kCmdContextNoInterval, nullptr, nullptr, nullptr, noInterval},
    {kCmdLoadProject, u"spl_load_project", u"Load Project...", run<&View::OnOpenProject>},
    {kCmdSaveProjectAs, u"spl_save_project_as", u"Save Project As...", run<&View::OnSaveProjectAs>,
     reported<&C::projectSaves>},
    {kCmdPreferences, u"spl_preferences", u"Preferences...", run<&View::OnPreferences>},
    {kCmdNextKFrame, u"spl_next_k_frame", u"Next K Frame\tRight Arrow", onEditor<&Editor::StepForward, true>,
     withKeyFrameSteps},
    {kCmdPreviousFrame, u"spl_previous_frame", u"Previous Frame\tCtrl + Left Arrow",
     onEditor<&Editor::StepBackward, false>, whenLoaded},
    {kCmdPreviousKFrame, u"spl_previous_k_frame", u"Previous K Frame\tLeft Arrow",
     onEditor<&Editor::StepBackward, true>, withKeyFrameSteps},
    {kCmdContextAddBeginMarker, nullptr, nullptr, run<&View::AddBeginMarker>, always},
    {kCmdHistoryList, u"spl_history_list", u"History List", run<&View::OnHistoryList>},
    {kCmdShowJoinManager, u"spl_show_join_manager", u"Show Join Manager", run<&View::OnShowJoinManager>},
    {kCmdLoadJoinList, u"spl_load_join_list", u"Load Join List...", run<&View::OnLoadJoinList>, reported<&C::joinLoad>},
    {kCmdSaveJoinListAs, u"spl_save_join_list_as", u"Save Join List As...", run<&View::OnSaveJoinListAs>,
     reported<&C::joinSave>},
    {kCmdContextAddTaskToBatchQueue, nullptr, nullptr, run<&View::AddTaskToBatchList>},
    {kCmdContextSaveAllFragmentsAs, nullptr, nullptr, run<&View::OnSaveAllFragmentsAs>},
    {kCmdSaveAllFragmentsAs, u"spl_save_all_fragments_as", u"Save All Fragments As...",
     run<&View::OnSaveAllFragmentsAs>, reported<&C::fragmentSaves>},
    {kCmdJoinManagerToolbar, u"spl_join_manager_toolbar", u"Join Manager Toolbar", run<&View::OnJoinerBarCmd>, nullptr,
     when<&C::joinBarShown>},
    // Answered only on the frame's relayed copy: mapped too, one menu choice would index twice.
    {kCmdIndexMpegFilesFromPlaylist, u"spl_index_mpeg_files_from_playlist", u"Index MPEG Files from Playlist...",
     nullptr, when<&C::indexMpegFromPlaylist>, nullptr, run<&View::OnMediaLibraryIndexCommand>},
    {kCmdFrameAccuracySmartMode, u"spl_frame_accuracy_smart_mode", u"Frame Accuracy (Smart Mode)",
     run<&View::OnFrameAccuracy>, when<&C::frameAccuracyAvailable>, when<&C::frameAccuracyOn>},
    {kCmdEnableLogs, u"spl_enable_logs", u"Enable Logs", run<&View::OnEnableLogs>, nullptr, when<&C::logging>},
    {kCmdBrowseLogs, u"spl_browse_logs", u"Browse Logs", run<&View::OnBrowseLogs>},
    {kCmdClearLogs, u"spl_clear_logs", u"Clear Logs", run<&View::OnClearLogs>},
    {kCmdRepairWindowsMediaFile, u"spl_repair_windows_media_file", u"Repair Windows Media File",
     run<&View::OnRepairWindowsMediaFile>, withWindowsMedia},
    {kCmdOpenMediaFile, u"spl_add_media_file", u"Open Media File..."},
    {kCmdCheckForUpdates, u"spl_check_for_updates", u"Check for updates...", nullptr, reported<&C::updateCheckIdle>},
    {kCmdIndexMpegFilesInFolder, u"spl_index_mpeg_files_in_a_folder", nullptr, run<&View::OnIndexMpegFilesInFolder>},
    {kCmdAskForSupport, u"spl_ask_for_support", nullptr, nothing},
    {kCmdOnlineForum, u"spl_online_forum", nullptr, nothing},
    {kCmdOnlineHowTo, u"spl_online_howto", nullptr, nothing},
    {kCmdProductsComparison, u"spl_products_comparision", nullptr, nothing},
    {kCmdAutomaticallySetOutputFileName, u"spl_automatically_set_output_file_name",
     u"Automatically Set Output File Name", run<&View::OnToggleBatchAutoFileNaming>, nullptr, when<&C::autoOutputName>},
    {kCmdTimeAndFrames, u"spl_time_and_frames", u"Time and frames", nullptr, when<&C::timeFormatItems>,
     timeAndFramesShown, timeFormat},
    {kCmdFramesThumbnails, u"spl_show_frames", u"Frames thumbnails", nullptr, nullptr, when<&C::frameThumbnails>,
     toggleCheck},
    {kCmdShowTimeFormatWarning, u"spl_show_format_switch_warnings", u"Show time format switching warning", nullptr,
     nullptr, when<&C::timeSwitchWarnings>, toggleCheck},
    {kCmdTimeOnly, u"spl_time_mode", u"Time", nullptr, when<&C::timeFormatItems>, timeShown, timeFormat},
    {kCmdAudioWaveform, u"spl_show_audiocurve", u"Audio Waveform", nullptr, nullptr, when<&C::audioWaveform>,
     toggleCheck},
    {kCmdSetAudioSilence, u"spl_act_set_audio_silence", u"Set Audio Silence", withSource<&View::OnSetAudioSilence>,
     withAudio},
    {kCmdContextSetAudioSilence, nullptr, nullptr, run<&View::OnSetAudioSilence>, when<&C::playerHasAudio>},
    {kCmdPanelInputOutput, u"spl_panel_input_output_information", u"Input/Output Information", nullptr, nullptr,
     when<&C::panelInputOutput>, togglePanel},
    {kCmdPanelNavigation, u"spl_panel_navigation", nullptr, nullptr, nullptr, when<&C::panelMap>, togglePanel},
    {kCmdPanelSensors, u"spl_panel_navigation_sensors", nullptr, nullptr, nullptr, when<&C::panelSensors>, togglePanel},
    {kCmdGoogleMaps, u"spl_google_maps", nullptr, nullptr, nullptr, googleMapsChosen, mapProvider},
    {kCmdYandexMaps, u"spl_yandex_maps", nullptr, nullptr, nullptr, yandexMapsChosen, mapProvider},
    {kCmdClearHistory, nullptr, u"Clear History"},
    {kCmdSlicing, u"spl_slicing", u"Slicing...", run<&View::OnSlicing>, whenLoaded},
    {kCmdSaveMenuCalcFileSize, nullptr, nullptr, withId<&View::OnSaveMenuCommand>},
    {kCmdSaveMenuSelectedFragmentAs, nullptr, nullptr, withId<&View::OnSaveMenuCommand>, when<&C::selectedFragment>},
    {kCmdSaveMenuAllFragmentsAs, nullptr, nullptr, withId<&View::OnSaveMenuCommand>},
    {kCmdSaveMenuAddTaskToBatchQueue, nullptr, nullptr, withId<&View::OnSaveMenuCommand>},
    {kCmdSaveMenuSlicing, nullptr, nullptr, withId<&View::OnSaveMenuCommand>},
    {kCmdToolsSlicing, u"spl_slicing", u"Slicing...", run<&View::OnSlicing>},
    {kCmdSaveSelectedFragmentAs, u"spl_save_selected_fragment_as", u"Save Selected Fragment As...",
     run<&View::OnSaveSelectedFragmentAs>, selectedFragmentSaves},
    {kCmdSaveProject, u"spl_save_project", u"Save Project", run<&View::OnSaveProject>, reported<&C::projectSaves>},
    {kCmdSaveBatchList, u"spl_save_batch_list", u"Save Batch List", run<&View::OnSaveTaskList>,
     reported<&C::batchSave>},
    {kCmdSaveJoinList, u"spl_save_join_list", u"Save Join List", run<&View::OnSaveJoinList>, reported<&C::joinSave>},
    {kCmdStreamSelection, u"spl_streamselection", u"Stream Selection...", nullptr, when<&C::streamSelection>, nullptr,
     streamSelection},
    {kCmdCutMenuSelectedFragment, nullptr, nullptr, run<&View::OnCutOutSelectedFragment>},
    {kCmdCutMenuPreviousFragment, nullptr, nullptr, run<&View::OnCutOutPreviousFragment>},
    {kCmdAddBeginMarker, u"spl_act_add_marker_begin", u"Add Begin Marker\tN", withSource<&View::AddBeginMarker>,
     whenLoaded},
    {kCmdAddEndMarker, u"spl_add_marker_end", u"Add End Marker\tM", withSource<&View::AddEndMarker>, whenLoaded},
    {kCmdCutOutPreviousFragment, u"spl_cut_out_prev_fragment", u"Cut Out Previous Fragment\tCtrl + D",
     withSource<&View::OnCutOutPreviousFragment>, whenLoaded},
    {kCmdContextAddEndMarker, nullptr, nullptr, run<&View::AddEndMarker>, always},
    {kCmdContextCutOutPreviousFragment, nullptr, nullptr, run<&View::OnCutOutPreviousFragment>,
     when<&C::intervalSelected>},
    {kCmdLibraryOpenMediaFile, nullptr, nullptr, nullptr, always},
    {kCmdLibraryRemove, nullptr, nullptr, run<&View::OnRemoveMediaLibraryItems>, when<&C::librarySelected>},
    {kCmdLibraryClose, nullptr, nullptr, run<&View::OnFileClose>, when<&C::libraryHasItems>},
    {kCmdLibrarySelectAll, nullptr, nullptr, run<&View::OnSelectAllMediaLibraryItems>, when<&C::libraryHasItems>},
    {kCmdMarkerKindCut, nullptr, nullptr, run<&View::SetMarkerKind, 0>, nullptr, cutMarkers},
    {kCmdMarkerKindKeep, nullptr, nullptr, run<&View::SetMarkerKind, 1>, nullptr, keptMarkers},
    {kCmdLibraryBrowseFile, nullptr, nullptr, run<&View::OnBrowseMediaLibraryFile>, when<&C::librarySelected>},
    {kCmdLibraryIndex, nullptr, nullptr, run<&View::OnIndexSelectedMediaLibraryItems>, when<&C::libraryIndexable>},
    {kCmdContextDeleteCurrentVideo, nullptr, nullptr, run<&View::RemoveFilesFromTimeline, false, true>, libraryApart},
    {kCmdLibraryCopyToClipboard, nullptr, nullptr, run<&View::OnCopyMediaLibraryPaths>},
    {kCmdLinkSecondCameraFile, nullptr, nullptr, run<&View::LinkSecondCameraFile>},
    {kCmdContextDeleteAllFiles, nullptr, nullptr, run<&View::RemoveFilesFromTimeline, true, true>, libraryApart},
    {kCmdShowTutorial, u"spl_show_tutorial", u"Tutorial...", run<&View::RunTutorialWizard>},
    {kCmdClose, u"spl_close", u"Close", run<&View::OnFileClose>, reported<&C::projectSaves>},
    {kCmdRecentFile, nullptr, u"Recent File", nullptr, reported<&C::recentFiles>},
    {kCmdUndo, u"spl_undo", u"Undo", run<&View::OnEditUndo>, reported<&C::canUndo>},
    {kCmdRedo, u"spl_redo", u"Redo", run<&View::OnEditRedo>, reported<&C::canRedo>},
    {kCmdAbout, u"spl_about", u"About"},
    {kCmdExit, u"spl_exit", u"Exit"},
    {kCmdUserGuide, u"spl_help_topics", u"User Guide\tF1", run<&View::OnUserGuide>},
};

// Compares each row with the one before it. Equal ids fail as well as descending ones, so the
// check also rules out two rows for one command: ids 10, 20, 20 pass at i = 1 and return false at
// i = 2.
constexpr bool sortedById()
{
    // Starts at 1 because each step looks back at row i - 1. The size is taken from the array, so
    // added rows are covered without touching the loop.
    for (std::size_t i = 1; i < std::size(kCommands); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id)
            return false;
    return true;
}
// Evaluated at compile time, so a misplaced row stops the build instead of making a lookup miss. A
// new row goes where the number of its id falls, not next to related commands; renumbering an id
// can mean moving its row too.
static_assert(sortedById(), "the command table is looked up by binary search");

} // namespace

// The table itself is private to this source file, and callers get a read-only view of it. Nothing
// is copied, and as the rows are constants with static storage, the span and pointers into it stay
// valid for the whole run.
std::span<const CommandRow> CommandTable()
{
    // The array converts to the span with its length, so callers that loop over the span need no
    // separate count when rows are added.
    return kCommands;
}

} // namespace shell
