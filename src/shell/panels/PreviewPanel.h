#pragma once

#include "shell/panels/IPreviewPlayback.h"
#include "shell/panels/IPreviewTabState.h"
#include "shell/panels/IPreviewedItem.h"

#include "dialogs/StreamSelectionTypes.h"
#include "editing/PreviewProject.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CMpegPlayerAdv;
class IMpegPlayerAdvCB;
class IPlayerView;
class MediaLibraryItemInfo;

namespace shell {

class IPreviewPanelHost;
class IPreviewStreams;
class MediaLibraryPanel;
struct ControlOptions;
struct TransportControls;
struct VideoAreaControls;

// The Player tab's preview: its player, library items played back to back from a temporary
// project, the stream changes that rebuild it, the two cameras it shows and the position kept
// between its showings. GUI thread, except where a method says otherwise.
class PreviewPanel : public IPreviewedItem, public IPreviewTabState, public IPreviewPlayback
{
public:
    // The options are the view's section of the sound's volume; video and transport the controls
    // the preview drives; streams the selection its streams come from; library the items it plays;
    // playerView and playerCallback what the player calls back.
    PreviewPanel(IPreviewPanelHost &host, const ControlOptions &controls, const VideoAreaControls &video,
                 const TransportControls &transport, IPreviewStreams &streams, const MediaLibraryPanel &library,
                 IPlayerView *playerView, IMpegPlayerAdvCB *playerCallback);
    ~PreviewPanel();
    PreviewPanel(const PreviewPanel &) = delete;
    PreviewPanel &operator=(const PreviewPanel &) = delete;

    // The preview player; null while there is none.
    CMpegPlayerAdv *Player() { return m_player.get(); }
    // Whether there is a preview player; any thread (the players' callbacks ask).
    bool PlayerExists() const { return m_playerExists.load(); }
    // Destroys the player at once (the view closing); the players' threads see none before it goes.
    void ReleasePlayer();

    // How long a rebuild waits for the stopped player.
    static constexpr std::uint32_t kStopWaitMs = 5000;

    // Failures go to the log; the player then stays without a graph.
    void create(const std::vector<const MediaLibraryItemInfo *> &items);
    void destroy();
    // A preview stream changed: the preview is rebuilt at the same position. A change arriving
    // while one is applied (its waits serve the event loop) is applied after it.
    void changeStream(int kind, int oldIndex, int newIndex);
    // Leaving the Player tab: the position and streams are kept for its next showing.
    void saveTabState() override;
    // The full-screen buttons: shown only when the preview has video.
    void updateVideoPanelButtons() override;
    // Counts the players replaced or destroyed, for waits that outlive one.
    std::uint32_t playerGeneration() const { return m_generation; }

    // The previewed library item; -1 before the first preview.
    std::int32_t ItemId() const override { return m_itemId; }
    void SetItemId(std::int32_t id) override { m_itemId = id; }
    // The temporary project the preview plays; empty while there is none.
    const QString &ProjectPath() const { return m_projectPath; }
    void SetProjectPath(const QString &path) { m_projectPath = path; }
    // The streams kept for the Player tab's next showing (-1: the first of each kind).
    void SetSavedStreams(const PreviewStreamIndexes &streams) { m_savedStreams = streams; }
    // Whether the preview plays (the transport's state).
    bool IsPlaying() const override { return m_playing; }
    void SetPlaying(bool playing) override { m_playing = playing; }

private:
    void rebuild();
    void attachVideo();
    // A new player replaces the old one (destroyed first); the players' threads see it.
    CMpegPlayerAdv &makePlayer();
    // Play and Stop on, the frame and key-frame steps off: what a preview can do.
    void enableTransport();

    IPreviewPanelHost &m_host;
    const ControlOptions &m_controls;
    const VideoAreaControls &m_video;
    const TransportControls &m_transport;
    IPreviewStreams &m_streams;
    const MediaLibraryPanel &m_library;
    IPlayerView *const m_playerView;
    IMpegPlayerAdvCB *const m_playerCallback;
    // GUI thread; m_playerExists is read by the players' threads.
    std::unique_ptr<CMpegPlayerAdv> m_player;
    std::atomic<bool> m_playerExists{false};
    // GUI thread.
    std::uint32_t m_generation = 0;
    std::int64_t m_savedPosition = 0;
    std::int64_t m_timelinePosition = 0;
    std::vector<std::int32_t> m_tabItems;
    std::int32_t m_itemId = -1;
    QString m_projectPath;
    PreviewStreamIndexes m_savedStreams{-1, -1, -1};
    bool m_playing = false;
    // The previewed item is a two-camera recording whose partner is linked.
    bool m_twoCameras = false;
    editing::PreviewChangeQueue m_changes;
};

} // namespace shell
