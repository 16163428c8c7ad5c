#pragma once

#include "player/CMpegPlayerAdv.h"
#include "player/IPlayerView.h"

#include "media/FakePlayerGraph.h"

#include "common/Wait.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// Doubles of the player's tests: a view that records what the player tells it, a callback that
// records events, and a player whose graph is the scripted fake.
namespace playertest {

using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

class ViewDouble final : public IPlayerView
{
public:
    int GetPreviewStreamIndex() override { return previewVideo; }
    bool HasTwoCameraItem() override { return twoCameras; }
    int GetVideoStreamCount() override { return 1; }
    bool GetDisableVideoFrameAlignment() override { return false; }
    bool IsEditingPlaybackRunning() override { return playing.load(); }
    void RequestGpsPanelUpdate(REFERENCE_TIME position) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_gps.push_back(position);
        }
        if (onGpsUpdate)
            onGpsUpdate(position);
    }
    platform::ui::WindowHandle GetViewWindow() override { return window; }
    QObject *GetGuiContext() override { return &context; }
    void LeaveFullScreen() override { ++leftFullScreen; }
    void AttachVideoWindows() override {}
    int GetPreviewAudioStreamIndex() override { return previewAudio; }
    bool IsIndexMPEGEnabled() override { return indexMpeg; }
    bool IsIndexMPAEnabled() override { return indexMpa; }
    bool IsNavigateToInterlacedFields() override { return interlacedFields; }
    bool IsRestoreFramesWithErrorAVC() override { return restoreFrames; }
    std::int32_t GetProbeFileType() override { return probeType; }
    QString GetProbeFilePath() override { return probePath; }
    QString GetComponentsRegistryPath() override { return componentsPath; }
    QString GetLocalizedString(const QString &, const QString &defaultText) override { return defaultText; }
    void ShowCantRenderDialog(const QString &first, const QString &second, const QString &link) override
    {
        cantRender.push_back({first, second, link});
    }
    CLSID GetVideoRendererClsid() override { return rendererClsid; }
    int GetCameraTabIndex() override { return cameraTab; }
    int GetPreviewSubtitleStreamIndex() override { return previewSubtitle; }
    bool IsSideFileStream(int kind, int) override { return kind == 2 && !sideFile.isEmpty(); }
    QString GetStreamFilePath(int kind, int) override { return kind == 2 ? sideFile : QString(); }
    bool IsGpsDataStream(int kind, int) override { return kind == 2 && gpsSideFile; }
    void SetVideoRenderState(int index) override { videoRendered = index; }
    void SetAudioRenderState(int index) override { audioRendered = index; }
    void ApplySubtitleSettingsToPlayer(bool reseek) override { subtitleSettings.push_back(reseek); }

    std::vector<REFERENCE_TIME> gps()
    {
        std::lock_guard lock(m_mutex);
        return m_gps;
    }

    std::atomic<bool> playing{false};
    std::function<void(REFERENCE_TIME)> onGpsUpdate; // runs on the seeking thread
    platform::ui::WindowHandle window;
    QObject context;
    int leftFullScreen = 0;
    int previewVideo = 0;
    int previewAudio = 0;
    bool twoCameras = false;
    bool indexMpeg = true;
    bool indexMpa = true;
    bool interlacedFields = false;
    bool restoreFrames = false;
    std::int32_t probeType = 0;
    QString probePath;
    QString componentsPath;
    std::vector<QStringList> cantRender; // each: first line, second line, link suffix
    CLSID rendererClsid{}; // the automatic choice
    int cameraTab = 0;
    int previewSubtitle = -1;
    QString sideFile;         // the chosen subtitle stream's side file, empty for a stream of the file
    bool gpsSideFile = false; // that side file holds NMEA sentences
    int videoRendered = -1;
    int audioRendered = -1;
    std::vector<bool> subtitleSettings; // ApplySubtitleSettingsToPlayer's re-seek flags

private:
    std::mutex m_mutex;
    std::vector<REFERENCE_TIME> m_gps;
};

class CallbackDouble final : public IMpegPlayerAdvCB
{
public:
    HRESULT OnEvent(std::int32_t event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        return S_OK;
    }
    std::vector<std::int32_t> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(std::int32_t event)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
    }

private:
    std::mutex m_mutex;
    std::vector<std::int32_t> m_events;
};

// A player whose Init builds on the fake graph instead of the graph manager's: the graph made by
// Init is swapped for the fake before any filter step. The fake outlives the player.
class FakeGraphPlayer final : public CMpegPlayerAdv
{
public:
    FakeGraphPlayer(FakeGraph *graph, IPlayerView *view) : CMpegPlayerAdv(view), m_graph(graph) {}
    // The worker calls this class's overrides: it ends before they go.
    ~FakeGraphPlayer() override { ShutdownWorker(); }

    HRESULT CreateFilters() override
    {
        *static_cast<ComPtr<IGraphBuilder> *>(this) = ComPtr<IGraphBuilder>(m_graph);
        return S_OK;
    }
    HRESULT BuildGraph() override { return failBuild ? E_FAIL : S_OK; }
    void setLength(REFERENCE_TIME length) { ClampStopPosition(length); }
    void setFrameTime(std::uint32_t units) { m_nAvgTimePerFrame = units; }
    bool commandLocked() const { return m_bCommandLock.load() != 0; }

    bool failBuild = false;

private:
    FakeGraph *m_graph;
};

} // namespace playertest
