#pragma once

#include "player/CGraphBase.h"
#include "player/CGraphBuilderCallback.h"
#include "player/CPlayerAdvBase.h"
#include "player/IMpegPlayerAdvCB.h"
#include "player/IPlayerView.h"
#include "player/tagVIDEOAUDIOINFO.h"

#include "observer/CObserved.h"
#include "platform/graph/MediaType.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

// Everything a preview player keeps besides its graph: the stream descriptors, the rendered media
// types, the callback receiver, the video windows by stream, the seek state and zoom. The same
// template serves the main player and the second camera's player, over their own graph bases.
// Constructed, commanded and destroyed on the GUI thread; the flags the worker and the positioning
// thread read are atomic.
template <class T>
class CMpegPlayerAdvBase : public T, public CPlayerAdvBase, public HelperClasses::CObserved
{
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;
    static constexpr int kVideoWindowSlots = 20;

    // The view may be null: the player then uses the seam's defaults.
    explicit CMpegPlayerAdvBase(IPlayerView *view);
    ~CMpegPlayerAdvBase() override;

    // Releases the demultiplexer's index, the source and demultiplexers, the interfaces and the
    // graph. Exceptions of the graph's own reset are caught and logged.
    void Reset() override;
    void ReleaseSourceFilters() override;
    HRESULT QueryInterfaces() override;
    HRESULT OnGraphBuilt() override;

    // Called before Init. The probes are not owned; null empties the list.
    virtual void SetPath(const QString &path, const QString &indexPath,
                         const std::vector<const CMediaTypeChecker *> *sourceProbes);
    // E_POINTER for null (the receiver is kept); else S_OK.
    HRESULT SetCallback(IMpegPlayerAdvCB *callback);
    void SetIndexReader(platform::IUnknown *indexReader);
    // E_INVALIDARG for a null filter, E_NOINTERFACE for one without options; else CommitChanges' result.
    HRESULT SetFilterParameter(platform::graph::IBaseFilter *filter, const GUID &parameter, std::uint32_t value);
    bool IsMpegFile() const;

    // Sets the length the seeks keep within; see the cases in the implementation.
    void ClampStopPosition(REFERENCE_TIME requested);
    REFERENCE_TIME GetVideoLength() const { return m_rtVideoLength.load(); }
    bool IsScreenCaptureAsf() const;
    // AVI only: moves the time to the start of its frame; 1 when it changed, else 0.
    std::int32_t AlignTimeToAviFrame(REFERENCE_TIME *time);
    // Does nothing; the main player's version keeps a paused picture within the length.
    virtual void CheckPlayEnd() {}

    // The end of video stream `index`'s chain (normally its renderer), with a reference.
    HRESULT FindLastDownstreamFilter(int index, platform::graph::IBaseFilter **filter);
    HRESULT GetStreamVideoWindow(int index, platform::graph::IVideoWindow **window);
    // Limits the index to the demultiplexer's video pins (-1 when it has none).
    void ClampVideoPinIndex(int *index);
    // Renders another video stream of a stopped graph in place of the old one (with the subtitles
    // again when asked).
    void SwitchVideoStream(int oldIndex, int newIndex, bool subtitles);
    std::int32_t HasSubtitles() const { return m_bHasSubtitles; }
    std::uint32_t GetAvgTimePerFrame() const { return m_nAvgTimePerFrame; }

    // The graph-builder callback's black list of class id texts ("{...}"); it lasts as long as the
    // player. A text added twice must be removed twice.
    void AddToBlackList(const QString &classIdText);
    void RemoveFromBlackList(const QString &classIdText);
    // The demultiplexer whose options the view reaches: the first wrapper holding a filter among
    // the MPEG audio, MPEG-2, DV, AVI, MKV, MP4 and FLV ones, else the file source's. S_OK.
    HRESULT GetFirstFilterSlot(DSUtils::CDSFilter **wrapper);
    // Removes the filters downstream of an output pin, deepest first; 0 when it is not connected.
    HRESULT RemoveDownstreamFilters(platform::graph::IPin *output);
    // Creates a filter by class id, adds it under the name and loads the file into it; the file
    // name reaches the source whole, whatever its length.
    HRESULT AddSourceFilter(const CLSID &classId, const QString &name, const QString &fileName, DSUtils::CDSFilter *out,
                            const AM_MEDIA_TYPE *mediaType);
    // Hands the MPEG-2 demultiplexer an index file; CommitChanges' result (0 without options).
    HRESULT SetMPEG2IdxToDmx(const QString &indexPath);

    // CPlayerAdvBase
    void SetVideoWindow(QWidget *window, int stream) override;
    const VideoWindowMap &GetVideoWindowMap() const override { return m_mapVideoWindows; }
    HRESULT AttachVideoWindow(int stream, QWidget *window) override;

    // Adds the video renderer the view's option chooses (the automatic choice by the monitors).
    HRESULT AddVideoRenderer();
    // The graph's first EVR, else its first VMR-9, else its first VMR-7; no reference of its own
    // (the graph keeps the filter); null without one.
    platform::graph::IBaseFilter *FindVideoRenderer();
    static bool IsEnhancedVideoRenderer(platform::graph::IBaseFilter *filter);
    // The client rectangle of the window zoomed and moved by the pan offsets; null for no window.
    QRect GetZoomedVideoRect(QWidget *window) const;
    // Places the preview stream's video in its window.
    void ApplyZoomToVideoWindow();
    // The zoom (limited to 1 to 8) about an anchor in the window's client coordinates: the picture
    // point under the anchor stays under it. 1 when the zoom changed, else 0.
    virtual std::uint8_t SetZoom(double zoom, int anchorX, int anchorY);
    virtual double GetZoom() const { return m_dZoom; }
    // Moves the zoomed picture; the offsets stay at 0 or below and leave no gap at the right or
    // bottom edge.
    virtual void Pan(int dx, int dy);
    QPoint GetPanOffset() const { return QPoint(m_nPanX, m_nPanY); }
    // Draws the current frame again.
    void RepaintVideo();
    // 0 to 100 (0 silent); 1 without an audio renderer.
    HRESULT SetVolume(int volume);
    bool IsEvrWindowless() const { return m_bEvrWindowless != 0; }

    bool IsTemporarilyDestroyed() const { return m_bTemporarilyDestroyed.load(); }
    std::int32_t HasVideo() const { return m_bHasVideo; }
    std::int32_t HasAudio() const { return m_bHasAudio; }
    bool HasVideoStreams() const { return !m_arrVideoInfo.isEmpty(); }
    const QVector<tagVIDEOAUDIOINFO> &GetVideoStreamsInfo() const { return m_arrVideoInfo; }
    const QVector<tagVIDEOAUDIOINFO> &GetAudioStreamsInfo() const { return m_arrAudioInfo; }
    const QVector<tagVIDEOAUDIOINFO> &GetSubtitleStreamsInfo() const { return m_arrSubtitleInfo; }
    // Unconnected video, audio and text output pins of the demultiplexer when the graph was built.
    std::int32_t GetVideoPinCount() const { return m_nVideoPins; }
    std::int32_t GetAudioPinCount() const { return m_nAudioPins; }
    std::int32_t GetSubtitlePinCount() const { return m_nSubtitlePins; }
    // The filter whose output pins are the streams; null before a build and for MPEG audio.
    const DSUtils::CDSFilter *GetSplitter() const { return m_pSplitter; }
    // A new copy for the caller, or null.
    std::unique_ptr<platform::graph::MediaType> GetVideoMediaType() const;
    std::unique_ptr<platform::graph::MediaType> GetAudioMediaType() const;
    platform::graph::IVideoWindow *GetVideoWindow() const { return m_pVideoWindow.get(); }
    QString GetIndexFileName() const { return m_strIndexFileName; }
    void SetIndexFileName(const QString &name) { m_strIndexFileName = name; }
    QString GetSourceFileName() const { return m_strSourceFile; }
    std::uint8_t GetInterlacedFields() const { return m_bInterlacedFields; }
    IMpegPlayerAdvCB *GetCallback() const { return m_pCallback.load(); }

protected:
    using T::AddFilter;

    // Graph construction, shared by both players over their own graph operations.
    // The CreateFilters step: the file type, source and demultiplexer, stream lists, decoders.
    HRESULT CreatePlayerFilters();
    // The BuildGraph step: renders the streams per container and removes unused filters.
    HRESULT BuildPlayerGraph();
    HRESULT CreateSourceSplitterFilters(const QString &path, MediaFileType fileType);
    HRESULT CreateMkvSplitter();
    HRESULT CreateMp4Demuxer();
    HRESULT CreateFlvDemuxer();
    // The "silent" add: the component the codec profile names for (role, kind, type), from the
    // module the components key names for it, added under the profile's name for it.
    HRESULT AddFilter(int role, int kind, int type, DSUtils::CDSFilter &target);
    HRESULT CreateTimelineSource(const QString &path);
    HRESULT CreateMpeg2Demuxer(const QString &path);
    HRESULT CreateAviDemuxer();
    // Lists the streams of m_pSplitter's unconnected pins of the kinds asked, in pin order.
    void ListStreams(bool video, bool audio, bool subtitles, bool languages);
    void HandOverMpaIndex();

    HRESULT BuildMPEGAudioGraph();
    HRESULT BuildMPEG2Graph();
    void DisableDecoderHardwareAcceleration();

    HRESULT AddDecoder(DSUtils::CDSFilter &demultiplexer);
    HRESULT AddVideoDecoder(DSUtils::CDSFilter &demultiplexer);
    HRESULT AddVideoDecoderForPin(int index, DSUtils::CDSFilter *demultiplexer, DSUtils::CDSFilter *out);
    HRESULT AddVideoDecoderBySubtype(const AM_MEDIA_TYPE *mediaType, DSUtils::CDSFilter *out);
    HRESULT AddAvcDecoder(DSUtils::CDSFilter *out);
    HRESULT AddMicrosoftAvcDecoder(DSUtils::CDSFilter *out);
    HRESULT AddFfdshowDecoder(DSUtils::CDSFilter *out);
    HRESULT AddAudioDecoder(DSUtils::CDSFilter &demultiplexer);
    // The codec profile's decoder for a format (0 MPEG-2, 1 H.264) into the wrapper, not added.
    HRESULT CreateProfileDecoder(int format, DSUtils::CDSFilter *out);

    // Renders the chosen video, audio and subtitle streams of the demultiplexer, gives the pins
    // that must not stay open a "Null" renderer and tells of the timeline source's unrenderable
    // streams; the result of the "Null" step.
    virtual HRESULT RenderPinsAndGetStreamInfo(DSUtils::CDSFilter &demultiplexer);
    HRESULT RenderPinsAndGetStreamInfoVideo(DSUtils::CDSFilter &demultiplexer);
    HRESULT RenderPinsAndGetStreamInfoAudio(DSUtils::CDSFilter &demultiplexer);
    // S_OK always: the overlay's failures leave the video as it was rendered.
    HRESULT RenderPinsAndGetStreamInfoSubtitles(DSUtils::CDSFilter &demultiplexer);
    // A video renderer for the pin, then intelligent connect of the pin.
    HRESULT RenderVPin(int index, platform::graph::IPin *pin);
    HRESULT UnconnectedPinsToNullRenderer(DSUtils::CDSFilter &demultiplexer);
    // One cannot-render dialog per stream the timeline preview source could not render.
    void CheckRenderedStreams(DSUtils::CDSFilter &source);
    // Tells the view the last stream of a kind when its choice lies beyond the pins found.
    virtual void ValidateStreamSelection();
    // Intelligent connect of two pins while the subtitle overlay is put in.
    virtual HRESULT ConnectPins(platform::graph::IPin *output, platform::graph::IPin *input);
    // Whether this player's graph-builder callback is the site of the graph it builds in.
    virtual bool OwnsGraphSite() const { return true; }
    // The cannot-render dialog for a video or audio stream, through the view.
    void ShowCantRender(bool video, const tagVIDEOAUDIOINFO &info);

    // The option interface of a filter; null when it has none. The options of the graph build and
    // the decoder settings go through here.
    virtual platform::ComPtr<platform::graph::IModuleConfig> GetModuleConfig(platform::graph::IBaseFilter *filter);
    // SetValue through GetModuleConfig; E_NOINTERFACE without one.
    HRESULT SetOption(platform::graph::IBaseFilter *filter, const GUID &option, const platform::Variant &value);

    // The EVR's display control of stream `stream`, when that stream's renderer is an EVR.
    HRESULT GetStreamDisplayControl(int stream, platform::graph::IMFVideoDisplayControl **control);
    // The preview video stream limited to the demultiplexer's pins.
    int PreviewVideoStream();

    // The template's share of TemporaryDestroy and RestoreGraph.
    void TemporaryDestroyGraph();
    void RestoreGraphWindows();
    void ShowVideoWindows(bool show);
    // Removes, releases and empties the wrapper when it holds a filter.
    static void RemoveWrapper(DSUtils::CDSFilter &wrapper);
    // Takes the index away from the MPEG-2 demultiplexer.
    void ClearDemuxIndex();

    IPlayerView *const m_pView; // not owned; outlives the player
    platform::ComPtr<CGraphBuilderCallback> m_pGraphBuilderCallback;

    DSUtils::CDSFilter *m_pSplitter = nullptr;
    std::int32_t m_bHasVideo = 0;
    std::int32_t m_bHasAudio = 0;
    std::int32_t m_bHasSubtitles = 0;
    // Set only while SetPosition performs its end-of-video seek; read by every thread.
    std::atomic<std::int32_t> m_bCommandLock{0};
    // Between TemporaryDestroy and RestoreGraph; read by the positioning thread.
    std::atomic<std::int32_t> m_bTemporarilyDestroyed{0};
    std::uint32_t m_nAvgTimePerFrame = 0;
    std::atomic<IMpegPlayerAdvCB *> m_pCallback{nullptr}; // read by the worker
    QString m_strSourceFile;
    QString m_strIndexFileName;
    std::atomic<REFERENCE_TIME> m_rtVideoLength{0};
    REFERENCE_TIME m_rtSavedPosition = 0;
    platform::ComPtr<platform::IUnknown> m_pIndexReader;
    platform::ComPtr<platform::graph::IBasicAudio> m_pBasicAudio;
    QVector<tagVIDEOAUDIOINFO> m_arrVideoInfo, m_arrAudioInfo, m_arrSubtitleInfo;
    std::int32_t m_nVideoPins = 0;
    std::int32_t m_nAudioPins = 0;
    std::int32_t m_nSubtitlePins = 0;
    std::unique_ptr<platform::graph::MediaType> m_pVideoMediaType;
    std::unique_ptr<platform::graph::MediaType> m_pAudioMediaType;
    std::int32_t m_bEvrWindowless = 0;
    std::uint8_t m_bInterlacedFields = 0;
    // Last target of SetPositionDirect (-1 none); written and read by the seeking threads.
    std::atomic<REFERENCE_TIME> m_rtLastDirectTarget{-1};
    platform::ComPtr<platform::graph::IVideoWindow> m_pVideoWindow;
    std::uint8_t m_bVideoOnly = 0;
    VideoWindowMap m_mapVideoWindows; // GUI thread
    double m_dZoom = 1.0;
    std::int32_t m_nPanX = 0;
    std::int32_t m_nPanY = 0;
};
