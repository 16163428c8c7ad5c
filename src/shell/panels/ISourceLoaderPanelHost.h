#pragma once

#include "editing/SourceSwitch.h"

#include <QString>

#include <cstdint>
#include <functional>

class CMpegPlayerAdv;

namespace shell {

// What the source loader asks of the main view: the steps of a load and of a stream change that
// belong to the view's other rooms (its windows, the timeline, the ASF questions, the saving side).
// GUI thread.
class ISourceLoaderPanelHost
{
public:
    // Whether the editing player reports the stopped state (the view's seam).
    virtual bool IsEditingPlayerStopped(CMpegPlayerAdv &player) = 0;
    // Where the components are registered.
    virtual QString ComponentsKey() = 0;

    // ---- a load ----
    // A load begins: the output keeps all streams until the new source says otherwise.
    virtual void ResetOutputStreamMode() = 0;
    // The ASF checks, questions and repairs, asked again until settled (path may become the repaired
    // or remuxed file); false when the load is abandoned.
    virtual bool PrepareAsfSource(QString &path) = 0;
    // The editing set-up: engine, player and its windows, timeline control, length; false after the
    // message when the source cannot be edited.
    virtual bool InitClipwright(const QString &path) = 0;
    // The windows follow the set-up source: the batch manager, volume, GPS and map, the player at
    // the start, commands, zoom, time format, screenshot buttons and layout.
    virtual void ShowSourceInWindows(const QString &path) = 0;
    // Whether the source can be cut frame-accurately, with the menu items and the smart trimming page.
    virtual void InitFACapability() = 0;
    // The source is loaded: the output title, the single-frame warning when asked, the information
    // and the camera and video panel buttons.
    virtual void ShowLoadedSource(bool warnSingleFrame) = 0;

    // ---- rebuilding the source in place ----
    // The timeline moves by offset; with extras the information, and unless the cameras are being
    // switched the GPS track and the map, follow the reloaded file.
    virtual void FollowReloadedSource(const QString &path, std::int64_t offset, bool reloadExtras) = 0;
    // The volume back at the option's level, ramped when the player was playing.
    virtual void RestoreVolume(bool wasPlaying) = 0;
    // The temporary project the edited tab loads through.
    virtual QString EditedProjectPath() = 0;
    // A stream change as the rest of the edit sees it: the preview's streams, whether the source
    // holds two cameras in one file or the edit two camera files.
    virtual editing::EditedStreamChange DescribeStreamChange(int kind, int newIndex) = 0;
    // The timeline, the time format and the camera windows follow a new video stream (-1 none);
    // reload rebuilds the player on the rewritten project in the middle of it.
    virtual void ChangeTimelineVideoStream(int newIndex, bool twoCameraEdit, const std::function<void()> &reload) = 0;
    // After the reload of a changed audio (kind 1) or subtitle (kind 2) stream: the waveform or
    // the video windows follow; then, for every kind, the information.
    virtual void ShowChangedStream(int kind, int newIndex) = 0;

protected:
    ~ISourceLoaderPanelHost() = default;
};

} // namespace shell
