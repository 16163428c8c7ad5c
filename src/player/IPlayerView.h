#pragma once

#include "platform/graph/Interfaces.h"
#include "platform/ui/WindowHandle.h"

#include <QString>

#include <cstdint>

class QObject;

// What the preview player needs of the main view and its stream selection. Implemented by the main
// view; a player or positioning thread without a view uses the defaults noted below.
// Threads: the value readers and the two position notices may be called from the player's worker
// and from the positioning thread, so they only read values or send/post; the others are called on
// the GUI thread.
class IPlayerView
{
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;

    // Any thread. The video stream chosen for the preview (stream selection, kind video); 0.
    virtual int GetPreviewStreamIndex() = 0;
    // Any thread. The edited timeline holds a two-camera item; false.
    virtual bool HasTwoCameraItem() = 0;
    // Any thread. Video streams the view's own media probe found; 0.
    virtual int GetVideoStreamCount() = 0;
    // Any thread. The view's option DisableVideoFrameAlignment; false.
    virtual bool GetDisableVideoFrameAlignment() = 0;
    // Any thread. The editing player is playing; false.
    virtual bool IsEditingPlaybackRunning() = 0;
    // Any thread. The new position of a seek, for the GPS panel: the view sends (not posts) 0xA145
    // to its window while its map and GPS panel is active, so a worker caller waits for the GUI
    // thread.
    virtual void RequestGpsPanelUpdate(REFERENCE_TIME position) = 0;
    // Any thread. The view's window, whose 0xA145 a waiting GUI thread serves; null for any window.
    virtual platform::ui::WindowHandle GetViewWindow() = 0;
    // Any thread. An object of the GUI thread that lives as long as the view; calls posted to the
    // view are tied to it and dropped once it is gone.
    virtual QObject *GetGuiContext() = 0;

    // Any thread. The audio stream chosen for the preview (stream selection, kind audio), -1 for
    // none; 0.
    virtual int GetPreviewAudioStreamIndex() = 0;
    // Any thread. The view's options IndexMPEG and IndexMPA; true.
    virtual bool IsIndexMPEGEnabled() = 0;
    virtual bool IsIndexMPAEnabled() = 0;
    // Any thread. The view's options NavigateToInterlacedFields and RestoreFramesWithErrorAVC;
    // false.
    virtual bool IsNavigateToInterlacedFields() = 0;
    virtual bool IsRestoreFramesWithErrorAVC() = 0;
    // Any thread. The file type and path of the media probe of the file loaded in the view; 0 and
    // empty when none is loaded.
    virtual std::int32_t GetProbeFileType() = 0;
    virtual QString GetProbeFilePath() = 0;
    // Any thread. The registry path under which the maker's components list their modules
    // ("CLSID\{...}\Components"); empty.
    virtual QString GetComponentsRegistryPath() = 0;
    // Any thread. The text of a key in the interface language, the default when it has none.
    virtual QString GetLocalizedString(const QString &key, const QString &defaultText) = 0;
    // The cannot-render dialog: two lines and the suffix of its help link. Called on the thread
    // that builds the graph; the view shows the dialog on the GUI thread and returns once it is
    // closed.
    virtual void ShowCantRenderDialog(const QString &firstLine, const QString &secondLine,
                                      const QString &linkSuffix) = 0;

    // Any thread. The video renderer the option VideoRenderer chooses (see
    // player::VideoRendererClsidForOption); the null id, the automatic choice.
    virtual CLSID GetVideoRendererClsid() { return CLSID(); }
    // Any thread. The selected camera tab of a two-camera recording; 0.
    virtual int GetCameraTabIndex() { return 0; }
    // Any thread. The subtitle stream chosen for the preview (stream selection, kind subtitles), -1
    // for none; -1.
    virtual int GetPreviewSubtitleStreamIndex() { return -1; }
    // Any thread. The stream selection's stream `index` of a kind (0 video, 1 audio, 2 subtitles)
    // comes from a side file, with its path; false and empty.
    virtual bool IsSideFileStream(int kind, int index) { return (void)kind, (void)index, false; }
    virtual QString GetStreamFilePath(int kind, int index) { return (void)kind, (void)index, QString(); }
    // Any thread. The stream carries GPS data (a GPS subtype, or a side file of NMEA sentences);
    // false.
    virtual bool IsGpsDataStream(int kind, int index) { return (void)kind, (void)index, false; }
    // The indexes of the video and audio streams the player rendered (-1 before a file is loaded).
    virtual void SetVideoRenderState(int index) { (void)index; }
    virtual void SetAudioRenderState(int index) { (void)index; }
    // Hands the subtitle overlay of the editing player's graph the view's subtitle settings;
    // re-seeks to the timeline position when asked.
    virtual void ApplySubtitleSettingsToPlayer(bool reseek) { (void)reseek; }

    // GUI thread. Leaves full-screen mode.
    virtual void LeaveFullScreen() = 0;
    // GUI thread. Attaches both cameras' windows to the editing player.
    virtual void AttachVideoWindows() = 0;


protected:
    ~IPlayerView() = default;
};
