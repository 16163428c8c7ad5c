#pragma once

#include "media/CMediaTypeChecker.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace shell {

// What the main view knows of the edited source: its probe, set as the source loads; each value
// is cleared where the source goes or another one comes. The source loader panel owns it and is
// its only writer; the rest read it. GUI thread.
struct LoadedSource
{
    // The probe's answer, which the players read.
    CMediaTypeChecker probe;
    // The path; empty while no file is loaded.
    QString path;
    bool loaded = false;
    // The length, set when the source loads, in 100 ns units, and the time of its last key frame.
    std::int64_t length = 0;
    std::int64_t lastKeyFrameTime = 0;
    std::int64_t fileSize = 0;
    // The selected streams (-1 none).
    std::int32_t videoStream = -1;
    std::int32_t audioStream = -1;
    // The current marker pair, kept across a reload.
    std::array<std::int32_t, 2> markerPair{0, 1};
    bool hasGpsData = false;
    // Set while an audio-only source is loaded.
    bool audioOnlyVideoArea = false;
    QString smartModeInfo;
    // The streams silence detection can read, asked once per source.
    std::vector<int> silenceCapable;
    bool silenceChecked = false;
};

} // namespace shell
