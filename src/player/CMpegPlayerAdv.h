#pragma once

#include "player/CMpegPlayerAdvBase.h"
#include "player/CMpegPlayerAdvTwin.h"

#include "media/CMpegPlayer.h"

// The preview player of the main view: plays, pauses, stops and seeks one media file or timeline
// project, reports the tick and the end of the stream to its callback, and can tear its graph down
// while the editing engine works and build it again afterwards. Constructed, commanded and
// destroyed on the GUI thread; its worker runs the On* handlers, and the positioning thread may
// seek it with SetPositionDirect meanwhile.
class CMpegPlayerAdv : public CMpegPlayerAdvBase<CGraphBase<CMpegPlayer>>
{
public:
    using Base = CMpegPlayerAdvBase<CGraphBase<CMpegPlayer>>;

    explicit CMpegPlayerAdv(IPlayerView *view = nullptr);
    ~CMpegPlayerAdv() override;

    // Builds the graph; S_OK, or the first failing step's result (the filters it made stay until
    // Reset). An exception of QueryInterfaces leaves it.
    HRESULT Init() override;
    // Waits out a transition (about 2 s at most), stops a playing graph, then releases it.
    void Reset() override;

    // Graph construction per container: the source and demultiplexer with the decoders, then the
    // streams rendered.
    HRESULT CreateFilters() override;
    HRESULT BuildGraph() override;

    // 1 without effect while the command lock is held; else the worker's command. A synchronous
    // Pause also waits until the graph leaves its transition.
    HRESULT Run(bool async = false) override;
    HRESULT Pause(bool async = false) override;
    HRESULT Stop(bool async = false) override;

    HRESULT OnStart() override;
    HRESULT OnPause() override;
    HRESULT OnStop() override;
    // Reports event 2; the graph keeps its state.
    HRESULT OnComplete() override;
    // Posts LeaveFullScreen to the view.
    HRESULT OnFullScreenLost() override;
    // Reports event 1 while running, then one pass of the base's event poll.
    HRESULT OnIdle() override;
    // The base's width correction, without showing the window.
    HRESULT UpdateVideoSize() override;

    // 48 without a graph; the filter state, 32 in transition, the reported state when the graph
    // cannot cue, else 64. Any thread.
    std::int32_t GetState(std::uint32_t timeoutMs);

    // Seeking, with the show-last-frame rule at the video length; 1 while the command lock is held.
    HRESULT SetPosition(REFERENCE_TIME position, REFERENCE_TIME stopPosition) override;
    // The lean seek of the positioning thread: skips a repeated target on a graph that is not
    // running unless forced; 0 when nothing was done. Any thread.
    HRESULT SetPositionDirect(REFERENCE_TIME position, std::uint8_t force);
    // Pauses a stopped graph so that the frame at the position is drawn. Any thread.
    HRESULT CheckGraphState();
    void CheckPlayEnd() override;
    HRESULT Refresh();
    REFERENCE_TIME GetPosition() { return GetCurrentPosition(); }

    // 1 always; tears the graph down (windows hidden) keeping the position.
    HRESULT TemporaryDestroy();
    // 1 when not torn down; else builds the graph again, paused at the kept position, and gives the
    // seek's result.
    HRESULT RestoreGraph();

    void SetPath(const QString &path, const QString &indexPath,
                 const std::vector<const CMediaTypeChecker *> *sourceProbes) override;

    std::uint8_t IsInitialized() const override { return m_bInitialized.load(); }

    // Zooms (and redraws the paused frame by seeking to it again) or pans both cameras alike.
    std::uint8_t SetZoom(double zoom, int anchorX, int anchorY) override;
    void Pan(int dx, int dy) override;

    // Loads a two-camera recording's partner file into the second camera's player, inside this
    // graph, and binds its video to the window; the graph resumes at its position and run state.
    // 0 always: a partner that cannot be built leaves the second camera empty.
    HRESULT LoadSecondFile(const QString &path, QWidget *window);
    CMpegPlayerAdvTwin *GetTwinPlayer() { return &m_twin; }
    // The rendered video stream changes on a stopped graph: the second camera's player first when
    // asked, then this one; subtitles are not rendered again.
    virtual void SwitchVideoStreamBoth(int oldIndex, int newIndex, bool secondCamera);

    // How long LoadSecondFile waits for the stopped graph, serving the GUI thread's events.
    static constexpr int kStopWaitMs = 5000;

protected:
    // Sets the MP4 demultiplexer's frame-alignment option for H.264 video.
    void ApplyMp4AvcOption();
    // Sends an event unless the command lock is held.
    void Notify(std::int32_t event);

private:
    HRESULT SeekEndOfVideo(REFERENCE_TIME position, REFERENCE_TIME length);

    // The second camera's player; its filters stand in this player's graph.
    CMpegPlayerAdvTwin m_twin;
    // Shadows the graph's flag of the same name: 0 until Init completes. Read by the worker.
    std::atomic<std::uint8_t> m_bInitialized{0};
    bool m_bDestroying = false; // the worker is gone: Reset stops the graph itself
};
