#pragma once

#include "shell/LoadedSource.h"
#include "shell/ViewSourceSwitch.h"
#include "shell/panels/ICameraSource.h"
#include "shell/panels/IEditingPlayerPlayback.h"
#include "shell/panels/ITabSource.h"

#include "player/CPositioningThread.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"

#include <QPoint>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CMpegPlayerAdv;
class IMpegPlayerAdvCB;
class IPlayerView;
class MediaLibraryItemInfo;
class QWidget;
struct KVN_TimeLines;
namespace medialib {
class MediaFileList;
}

namespace shell {

class ISourceLoaderPanelHost;
class ISourceLoaderSteps;
struct ControlOptions;

// The edited source's loader: the loaded source's record, the load's steps, the editing player and
// the positioning thread of drags, the file type and path the players ask for, rebuilding the source
// in place and changing its streams, the folders and slots of opening, and the settings captured
// from one file for the next.
class SourceLoaderPanel : public ICameraSource, public ITabSource, public IEditingPlayerPlayback
{
public:
    // steps are the view's steps of a load and a rebuild that come back to the panel; playerView is
    // what the editing player and the positioning thread call back; controls the view's section
    // with the indexing and volume options; library the media library's files, which a load and a
    // reload look their probes up in and a project's editing player plays.
    SourceLoaderPanel(ISourceLoaderPanelHost &host, ISourceLoaderSteps &steps, IPlayerView *playerView,
                      const ControlOptions &controls, const medialib::MediaFileList &library);
    ~SourceLoaderPanel();
    SourceLoaderPanel(const SourceLoaderPanel &) = delete;
    SourceLoaderPanel &operator=(const SourceLoaderPanel &) = delete;

    // ---- the loaded source ----
    // The record, for reading: it changes only through the panel's loading steps and the steps below.
    const LoadedSource &Source() const override { return m_source; }
    // The path the source is named by while it loads and once loaded; empty when it goes.
    void SetPath(const QString &path) { m_source.path = path; }
    void SetLoaded(bool loaded) override { m_source.loaded = loaded; }
    // A probe of path made outside the load becomes the source's and is handed to the players' threads.
    void AdoptProbe(const CMediaTypeChecker &probe, const QString &path);
    // The streams a player rendered, or a camera switch chose; -1 none.
    void SetVideoStream(std::int32_t index) override { m_source.videoStream = index; }
    void SetAudioStream(std::int32_t index) { m_source.audioStream = index; }
    // A new length and the time of the last key frame, in 100 ns units; the file's size in bytes.
    void SetLength(std::int64_t length) { m_source.length = length; }
    void SetLastKeyFrameTime(std::int64_t time) { m_source.lastKeyFrameTime = time; }
    void SetFileSize(std::int64_t size) { m_source.fileSize = size; }
    // Whether the editing player plays the source's audio alone, in the video area.
    void SetAudioOnlyVideoArea(bool audioOnly) { m_source.audioOnlyVideoArea = audioOnly; }
    // Whether the subtitle stream the preview shows carries GPS data.
    void SetHasGpsData(bool hasGpsData) { m_source.hasGpsData = hasGpsData; }
    // The marker pair a reload keeps.
    void SetMarkerPair(const std::array<std::int32_t, 2> &pair) { m_source.markerPair = pair; }
    // The silence check answered without asking the components: streams are the ones that take it.
    void SetSilenceCapableStreams(std::vector<int> streams);
    // The source goes: no key frame time, no streams chosen, no size.
    void ForgetFileValues();
    // Nothing is loaded any more, and the video area no longer stands for an audio-only source.
    void CloseSource();
    // The media file the source stands for: a timelines project's own source, else its path; its
    // folder, where the save and project dialogs open while they remember none (empty without a
    // source).
    QString MediaSourcePath() const;
    QString MediaSourceFolder() const;
    // Loaded, or named while it loads.
    bool IsFileLoaded() const { return m_source.loaded || !m_source.path.isEmpty(); }
    // The next file's start: the marker pair (0, 1) and no edit stream chosen.
    void ResetForNextFile();
    // The 0-based audio streams of the source that can be cut as silence; asked once per source.
    const std::vector<int> &QuerySilenceCapableStreams(const QString &componentsKey);

    // ---- loading (SourceLoaderPanel_Load.cpp) ----
    // Makes path (a media file or a tab's temporary project) the edited source: the probe, the index
    // checks, the source's preparation and the editing set-up; true when loaded. A refused or failed
    // load leaves nothing loaded, not the previous source either.
    bool ReLoadFile(const QString &path, const QString &indexPath);
    // Indexes an MPEG audio file that has no index yet, showing the progress.
    void IndexMpegAudioFile(const QString &path);

    // ---- rebuilding in place (SourceLoaderPanel_StreamChange.cpp) ----
    // Reloads path (a changed project) into a new editing player at its position plus offset; the
    // timeline moves by offset too.
    void ReloadEditingSource(const QString &path, std::int64_t offset, bool reloadExtras);
    // Rewrites the project's streams for the kind's new index (-1 none) and reloads it, keeping
    // position and playing. The stop wait is bounded: on time-out the change is abandoned and the
    // old streams reloaded. Refused while the source changes.
    void ChangeEditingStream(int kind, int newIndex);
    // Reads the first timeline of a project file into a root of format value 2 holding it alone.
    static bool ReadFirstTimeline(const QString &path, KVN_TimeLines &root);

    // ---- the editing player ----
    CMpegPlayerAdv *GetEditingPlayer() override { return m_editingPlayer.get(); }
    const CMpegPlayerAdv *GetEditingPlayer() const { return m_editingPlayer.get(); }
    // The owner itself, which the view drives the player through; null while no source is loaded.
    const std::unique_ptr<CMpegPlayerAdv> &EditingPlayerOwner() { return m_editingPlayer; }
    // ---- IEditingPlayerPlayback ----
    bool HasEditingPlayer() const override { return m_editingPlayer != nullptr; }
    std::int64_t EditingPlayerPosition() const override;
    void SetEditingPlayerVolume(int volume) override;
    void ZoomEditingPlayer(bool in, QPoint anchor) override;
    // A new editing player over the source's path and index path (a project's over its files'
    // library probes), initialised; the callback is set by the caller. The failure's code.
    HRESULT OpenEditingPlayer();
    // Ends the positioning thread, then frees the editing player.
    void DestroyEditingPlayer();
    // Counts the editing players created, so that a caller can tell a new player from the old one.
    std::uint32_t GetEditingPlayerGeneration() const { return m_editingPlayerGeneration; }
    bool IsEditingPlayerPlaying() const;
    void PauseEditingPlayer();
    void RunEditingPlayer();
    // A seek handed to the positioning thread, which performs only the newest; the thread starts
    // on the current editing player with the first one.
    void PositionEditingPlayer(std::int64_t sourceTime);
    void StopPositioning();
    bool IsPositioning() const { return m_positioningThread.IsRunning(); }
    // The synchronous seek that ends a drag: returns once the graph has taken the position.
    void SeekEditingPlayerNow(std::int64_t sourceTime);
    // A seek that keeps the play end.
    void SeekEditingPlayer(std::int64_t time);
    void RepaintEditingPlayer();
    bool EditingPlayerHasVideo() const;
    bool EditingPlayerHasAudio() const override;
    bool EditingPlayerHasMedia() const;
    // The volume brought up from 0 to volume, or down to 0, a step at a time.
    void RampEditingVolume(bool up, int volume);
    // Stops the player and waits, serving the event loop, until it reports the stopped state or
    // is replaced; false when the bound ran out.
    bool StopEditingPlayerWaiting(CMpegPlayerAdv &player);

    // ---- what the players' threads ask ----
    void SetProbeAnswer(std::int32_t fileType, const QString &path, int videoStreams, int audioStreams);
    std::int32_t GetProbeFileType() const;
    QString GetProbeFilePath() const;
    // The source's video (kind 0) or audio (kind 1) stream count.
    int GetProbeStreamCount(int kind) const;
    // Whether some media file has a partner camera file: found on the GUI thread, the value last
    // found on others. Asking refreshes only the copy the players' threads read.
    bool HasTwoCameraItem() const override;

    // ---- rebuilding the source in place ----
    const ViewSourceSwitch &GetSourceSwitchState() const override { return *m_sourceSwitch; }
    bool IsSourceChangeRunning() const { return m_sourceSwitch->changingSource; }
    // The source counts as changing while the returned scope lives.
    [[nodiscard]] SourceChangeScope MarkSourceChanging() { return SourceChangeScope(*m_sourceSwitch); }
    // Whether the layout keeps room for the camera switch.
    void SetCameraSwitchVisible(bool visible) override { m_sourceSwitch->cameraSwitchVisible = visible ? 1 : 0; }
    // Set only while a camera switch runs.
    void SetCameraSwitchInProgress(bool running) override { m_sourceSwitch->cameraSwitchInProgress = running; }
    // A media file has just been given a partner camera file.
    void NoteTwoCameraItem() override { m_hasTwoCameraItem = true; }
    // How long a stream change waits for the editing player to stop.
    void SetStreamChangeStopWait(std::uint32_t ms) { m_sourceSwitch->stopWaitMs = ms; }
    // True, after the log line, while the source is being changed.
    bool RefuseWhileSourceChanges(const char *operation) const override;

    // ---- opening ----
    // The folder of path becomes the input folder (kind 0) or the output folder (kind 1).
    const QString &SetFolder(const QString &path, int kind);
    const QString &GetInputFolder() const { return m_inputFolder; }
    // A bare name completed with the input folder, or for kind 1 the output folder when set.
    QString CompleteFileName(const QString &path, int kind) const;
    const QString &GetIndexPath() const { return m_indexFilePath; }
    void SetIndexPath(const QString &path) { m_indexFilePath = path; }
    void ClearIndexPath() { m_indexFilePath.clear(); }
    int GetLoadedSlot() const { return m_loadedSlot; }
    void SetLoadedSlot(int slot) { m_loadedSlot = slot; }
    void SetOpeningSlot(int slot) { m_openingSlot = slot; }
    // The single-file opening runs once at a time: false while one runs, else it is marked running.
    bool BeginSingleFileOpening();
    void EndSingleFileOpening() { m_singleFileGuard = false; }
    int GetOpenFilterIndex() const { return m_openFilterIndex; }
    void SetOpenFilterIndex(int index) { m_openFilterIndex = index; }

    // ---- settings captured from the previous file for the next ----
    struct CapturedSettings
    {
        KVN_TimeLineView view;
        std::array<std::int32_t, 3> previewStreams{-1, -1, -1};
        std::array<std::vector<std::int32_t>, 3> editingStreams;
    };
    void SetKeepSettings(bool keep) { m_keepSettings = keep; }
    bool GetKeepSettings() const { return m_keepSettings; }
    const CapturedSettings &GetCapturedSettings() const { return m_captured; }
    // The settings taken from the file that goes, for the next one.
    void KeepCapturedSettings(CapturedSettings captured) { m_captured = std::move(captured); }

private:
    // A load begins: nothing is loaded, and silence is asked about again.
    void BeginLoad();
    // The probe of path with the index path set: the library item's when it describes the file as
    // it is now, else the file probed (a project against the library's probes); componentsKey
    // locates the components. The file type.
    std::int32_t ProbeSource(const QString &path, const QString &componentsKey);
    // The probe's graph released and its answer handed to the players' threads.
    void PublishProbe(const QString &path);
    // A new editing player in place of the old one (which goes first), with the filters its graph
    // must never use blocked and the callback set later by the caller.
    CMpegPlayerAdv &CreateEditingPlayer();
    // The file probed with the index path set, a project against the library's probes.
    void probeFile(const QString &path);
    // The view's window, which owns the loader's message boxes and progress window; none without a view.
    QWidget *dialogOwner();

    ISourceLoaderPanelHost &m_host;
    ISourceLoaderSteps &m_steps;
    IPlayerView *const m_playerView;
    const ControlOptions &m_controls;
    const medialib::MediaFileList &m_library;

    // Declaration order is destruction order, reversed: the players' threads read the probe
    // answer and the two-camera flag, so they are declared before the editing player; the
    // positioning thread seeks the editing player, so it is declared after it and ends first.
    // The loaded source, whose probe the editing player is built from: GUI thread.
    LoadedSource m_source;
    // The probe answer: written on the GUI thread, read by the players' threads under the lock.
    mutable std::mutex m_probeAnswerLock;
    std::int32_t m_probeAnswerType = 0;
    QString m_probeAnswerPath;
    int m_probeAnswerStreams[2] = {0, 0};
    // Whether some media file has a partner camera file, as the GUI thread last found it: written
    // there, by the const HasTwoCameraItem too, and read by the players' threads.
    mutable std::atomic<bool> m_hasTwoCameraItem{false};
    // GUI thread.
    std::unique_ptr<CMpegPlayerAdv> m_editingPlayer;
    std::uint32_t m_editingPlayerGeneration = 0;
    CPositioningThread m_positioningThread;

    // GUI thread.
    std::unique_ptr<ViewSourceSwitch> m_sourceSwitch = std::make_unique<ViewSourceSwitch>();

    // GUI thread.
    QString m_indexFilePath;
    int m_loadedSlot = -1;
    int m_openingSlot = -1;
    bool m_singleFileGuard = false;
    QString m_inputFolder, m_outputFolder;
    int m_openFilterIndex = 1;
    bool m_keepSettings = false;
    CapturedSettings m_captured;
};

} // namespace shell
