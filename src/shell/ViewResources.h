#pragma once

#include "shell/CommandIds.h"

#include <array>

namespace shell {

// The main view's dialog template, and its controls the view binds to members of the same id.
inline constexpr int kMainViewTemplateId = 101;
inline constexpr std::array<int, 71> kMainViewBoundControlIds = {
    shell::kCtlNextKeyFrame,
    shell::kCtlStop,
    shell::kCtlPlay,
    shell::kCtlPrevKeyFrame,
    shell::kCtlInput,
    shell::kCtlOutput,
    shell::kCtlPause,
    shell::kCtlAddBeginMarker,
    shell::kCtlKeepFragment,
    shell::kCtlRemoveMarkers,
    shell::kCtlInvert,
    shell::kCtlSave,
    shell::kCtlCalcFileSize,
    shell::kCtlVideoWindow,
    shell::kCtlCutFragment,
    shell::kCtlMute,
    shell::kCtlOutputFileLabel,
    shell::kCtlInputFileLabel,
    shell::kCtlDurationLabel,
    shell::kCtlMovieInfo3Label,
    shell::kCtlMovieInfo2Label,
    shell::kCtlMovieInfo1Label,
    shell::kCtlSelectedFragmentLabel,
    shell::kCtlOutputSizeLabel,
    shell::kCtlPrevFrame,
    shell::kCtlNextFrame,
    shell::kCtlSaveSelectedFragment,
    shell::kCtlSaveAllFragments,
    shell::kCtlAddToBatch,
    shell::kCtlDuration2Label,
    shell::kCtlInputNameLabel,
    shell::kCtlAudioSilence,
    shell::kCtlMapPlaceholder,
    shell::kCtlSensorsSmall,
    shell::kCtlSensorsLarge,
    shell::kCtlMapTabs,
    shell::kCtlScreenshot,
    shell::kCtlBrowseScreenshot,
    shell::kCtlSaveDropDown,
    shell::kCtlSlicing,
    shell::kCtlZoomIn,
    shell::kCtlOpenCamera2,
    shell::kCtlVideoWindow2,
    shell::kCtlOpenCamera1,
    shell::kCtlZoomOut,
    shell::kCtlZoomHintLabel,
    shell::kCtlCamera1FileLabel,
    shell::kCtlCamera2FileLabel,
    shell::kCtlAddEndMarker,
    shell::kCtlCutPrevFragment,
    shell::kCtlCutDropDown,
    shell::kCtlAddMediaFiles,
    shell::kCtlMediaLibraryLabel,
    shell::kCtlStartPreview,
    shell::kCtlMarkerKind,
    shell::kCtlZoom,
    shell::kCtlExtendedView,
    shell::kCtlSimpleView,
    shell::kCtlBrowseOutput,
    shell::kCtlLinkCamera,
    shell::kCtlProjectTabs,
    shell::kCtlHideMediaLibrary,
    shell::kCtlShowMediaLibrary,
    shell::kCtlMaximizeMediaLibrary,
    shell::kCtlRestoreEditingArea,
    shell::kCtlMapBarExpand,
    shell::kCtlMapBarCollapse,
    shell::kCtlWaveformOn,
    shell::kCtlWaveformOff,
    shell::kCtlFramesOn,
    shell::kCtlFramesOff,
};

} // namespace shell

// Registers the main view's dialog template (101) and its menus: the media library's item menu
// (548), the save drop-down (485), the cut drop-down (535) and the marker-kind switch (556).
// Idempotent; GUI thread.
void RegisterMainViewResources();
