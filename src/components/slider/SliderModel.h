#pragma once

#include "SliderApi.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace slider {

class FrameIndexSet;

// The timeline control's state without its window: markers and the intervals between them, the
// cursor, the selection, zoom and view state, the timeline documents going in and out, the time
// map of edited playback and the source's frame index behind the configuration interface. The
// widget draws it and forwards the control's calls to it. GUI thread only.
class SliderModel
{
public:
    SliderModel();
    ~SliderModel();
    SliderModel(const SliderModel &) = delete;
    SliderModel &operator=(const SliderModel &) = delete;

    // Cursor and length.
    std::int64_t GetPosition() const { return m_position; }                     // 1
    void SetPosition(std::int64_t time);                                        // 2
    void SetLength(std::int64_t length);                                        // 6
    std::int64_t GetLength() const { return m_length; }                         // 18
    std::int64_t GetLastMarkerTime() const { return m_length; }                 // 71
    void GoToMarker(bool next);                                                 // 25

    // Markers.
    std::int64_t AddMarkerAt(std::int64_t time);                                // 9
    std::int32_t GetMarkerCount() const { return static_cast<std::int32_t>(m_markers.size()); } // 10
    void RemoveAllMarkers();                                                    // 11
    HRESULT MoveMarker(std::int32_t &marker, std::int64_t time);                // 12
    HRESULT GetMarker(std::int32_t marker, SliderMarkerInfo &info) const;       // 15
    std::int32_t FindMarker(std::int64_t time) const;                           // 17
    HRESULT RemoveMarker(std::int64_t time);                                    // 20
    HRESULT SetMarkerFields(std::int32_t marker, const std::int64_t *time, const std::int64_t *sourceTime,
                            const std::int32_t *selected, const std::int32_t *state,
                            const std::uint32_t *flags);                        // 21
    void RemoveSelectedMarkers();                                               // 27
    void RemoveAllIntervals();                                                  // 64
    HRESULT AddMarkerRecord(const SliderMarkerInfo &info);                      // 65
    // The marker's time before a drag (+16; -1 clears it).
    HRESULT SetDragStart(std::int32_t marker, std::int64_t time);
    // Bit 0x10 of the marker and its interval cleared.
    HRESULT ExpandInterval(std::int32_t interval);
    HRESULT GetMarkersInRange(SliderTimeRange &range) const;                    // 84
    bool IsMarkerIntervalKept(std::int32_t marker) const;                       // 93

    // Intervals.
    void InvertIntervals();                                                     // 3
    void KeepInterval(std::int32_t interval);                                   // 4
    void CutInterval(std::int32_t interval);                                    // 5
    std::int32_t GetIntervalCount() const;                                      // 30
    HRESULT GetInterval(std::int32_t interval, SliderIntervalInfo &info) const; // 31
    HRESULT SetIntervalAudioSilence(std::int32_t interval, bool silence);       // 63
    void SetMarkersType(std::int32_t type);                                     // 75
    std::int32_t GetMarkersType() const { return m_markersType; }

    // Selection (the widget selects; the view reads).
    void SelectMarker(std::int32_t marker, bool addToSelection);
    void SelectInterval(std::int32_t interval);
    void ClearSelection();
    void GetCurrentMarkers(std::int32_t &first, std::int32_t &second) const;   // 13
    void GetSelection(std::int32_t &marker, std::int32_t &state) const;        // 14
    void GetSelectedInterval(SliderIntervalInfo &interval) const;               // 23

    // Zoom and view state.
    double GetZoom() const { return m_zoom; }                                   // 7
    void SetZoom(double zoom);                                                  // 8
    double GetMaxZoom() const;                                                  // 22
    // The widest zoom as the widget computes it from its width and the frame duration; 0 keeps
    // the window-less default.
    void SetMaxZoom(double maxZoom);
    void ScrollView(std::int64_t visibleStart);                                 // 41
    void Zoom(bool in);                                                         // 42
    void ResetZoom();                                                           // 43
    void GetViewState(SliderViewState &state) const;                            // 46
    void SetViewState(const SliderViewState &state);                            // 47
    std::int32_t GetZoomStepCount() const;                                      // 77
    std::int32_t GetZoomStep() const;                                           // 78
    void SetZoomStep(std::int32_t step);                                        // 79
    bool GetFrameStripShown() const { return m_frameStrip; }                    // 33
    void SetFrameStripShown(bool shown) { m_frameStrip = shown; }
    bool GetWaveformShown() const { return m_waveform; }                        // 54
    void SetWaveformShown(bool shown) { m_waveform = shown; }

    // Source and documents.
    HRESULT SetSourceDescription(const SliderSourceDescription *source);        // 50
    bool HasSource() const { return m_hasSource; }
    const SliderSourceDescription &Source() const { return m_source; }
    void MakeActive(bool active) { m_active = active; }                         // 51
    bool IsActive() const { return m_active; }
    platform::ComPtr<platform::graph::IModuleConfig> GetConfig();                                // 52
    HRESULT SetVideoStream(std::int32_t stream);                                // 56
    HRESULT SetAudioStream(std::int32_t stream);                                // 57
    HRESULT GetMarkerList(KVN_TimeLineView &view) const;                        // 59
    HRESULT SetMarkerList(const KVN_TimeLineView &view);                        // 60
    // The kept intervals as the first track's clips, with the groups' settings and the view.
    HRESULT GetEditedTimeline(KVN_TimeLine &timeline) const;                    // 69
    // The timeline loaded last, whole, with the current view; ends the playback time map.
    HRESULT GetTimeline(KVN_TimeLine &timeline);
    // Lays the first track's clips end to end and takes the view's markers and cursor (unless
    // `keepMarkers`); the record is copied and completed as a read one is.
    HRESULT SetTimeline(const KVN_TimeLine &timeline, bool keepMarkers);
    // The kept intervals without a view; S_FALSE when nothing is kept. Arms the time map.
    HRESULT GetPlaybackTimeline(KVN_TimeLine &timeline);
    // The text forms of the three above.
    QString GetTimelineXml();                                                   // 80
    HRESULT LoadTimelineXml(const QString &text, bool keepMarkers);             // 81
    QString GetPlaybackTimelineXml();                                           // 85
    std::int64_t GetClipStartTime(std::int32_t clip) const;                     // 29

    // Time map of edited playback.
    void SetPlaying(bool playing);                                              // 44
    bool IsPlaying() const { return m_playing; }
    std::int64_t ToSourceTime(std::int64_t time) const;                         // 89
    std::int64_t ToTimelineTime(std::int64_t time) const;                       // 90

    // The files under the timeline: a project's clips end to end, else the source file whole.
    struct Clip
    {
        QString src;
        QString index;
        std::int64_t start = 0;  // source time in the clip's file
        std::int64_t length = 0;
        std::int64_t offset = 0; // timeline time where it starts
    };
    std::vector<Clip> Clips() const { return clips(); }
    // The streams shown: field 9 / 10 of the source, then 56 / 57 (-1: the first).
    std::int32_t VideoStream() const { return m_videoStream; }
    std::int32_t AudioStream() const { return m_audioStream; }

private:
    enum class MapState { Off, Armed, InUse };

    std::uint32_t defaultStateBits() const;
    void resetToOneInterval();
    // Keeps the markers sorted, inside [0, length], one per time, with edges at 0 and the length.
    void normalise();
    // Inserts a marker in time order; false when one sits at its time.
    bool insert(const SliderMarkerInfo &marker);
    SliderMarkerInfo answer(const SliderMarkerInfo &stored) const;
    std::vector<Clip> clips() const;
    // The kept intervals cut at the clips' boundaries, as clips of the files.
    void keptClips(std::vector<KVN_TimeLineClip> &out) const;
    void fillGroups(KVN_TimeLine &timeline) const;
    void fillView(KVN_TimeLineView &view) const;
    void takeMarkers(const std::vector<KVN_TimeLineMarker> &markers);
    void clampView();
    bool mapActive() const { return m_map != MapState::Off; }
    void reloaded();

    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    std::vector<SliderMarkerInfo> m_markers; // by timeline time; +8 is answered through the map
    std::int32_t m_selectedInterval = -1;
    std::int32_t m_markersType = MarkersCut;
    double m_zoom = 1.0;
    double m_maxZoom = 0.0; // 0: the default
    double m_visibleStart = 0.0;
    double m_visibleEnd = 0.0;
    bool m_frameStrip = true;
    bool m_waveform = true;
    bool m_active = false;
    bool m_playing = false;
    MapState m_map = MapState::Off;

    // The source (50) and the timeline loaded last (81); its groups are given back by 80.
    bool m_hasSource = false;
    SliderSourceDescription m_source;
    std::unique_ptr<KVN_TimeLine> m_loaded;
    std::vector<Clip> m_clips; // from the loaded timeline's first track, end to end
    std::int32_t m_videoStream = -1;
    std::int32_t m_audioStream = -1;

    std::shared_ptr<FrameIndexSet> m_frames; // behind the configuration interface; none without video
    std::uint64_t m_generation = 0;          // grows with each reload; older interfaces refuse
};

} // namespace slider
