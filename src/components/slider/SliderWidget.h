#pragma once

#include "SliderApi.h"
#include "SliderAxis.h"
#include "SliderHost.h"
#include "SliderModel.h"
#include "ThumbStrip.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFile;
class QFontMetrics;

namespace slider {

class AudioPeaks;

// The timeline control's window: draws the model (ruler, thumbnail strip, waveform, interval band,
// markers, cursor), turns the mouse into cursor, marker and interval edits with their events, and
// keeps the zoom and scroll. Events fire synchronously; nothing that points into the markers is
// kept across a fire, since a handler may change them. GUI thread only.
class SliderWidget : public QWidget, public ISliderControl
{
public:
    explicit SliderWidget(QWidget *parent = nullptr);
    ~SliderWidget() override;

    void SetHost(ISliderHost *host) { m_host = host; }
    SliderModel &Model() { return m_model; }
    // The element under a client point (a PointerElement, as event 7 carries it).
    std::int32_t ElementAt(QPoint point) const;
    // Rows of the layout in client coordinates (empty when hidden).
    QRect RulerRect() const;
    QRect StripRect() const;
    QRect WaveRect() const;
    QRect BandRect() const;
    QRect FlagRect() const;
    QRect ModeLabelRect() const;
    // The time mode switch's caption as drawn in its rectangle: the whole caption, or the caption
    // shortened with an ellipsis (the whole one is then the switch's tooltip); and the whole one.
    QString ModeLabelText() const;
    QString ModeLabelCaption() const { return m_timeMode == 1 ? m_framesText : m_timeText; }
    const SliderAxis &Axis() const { return m_axis; }
    AudioPeaks *Peaks() const { return m_peaks.get(); }
    ThumbStrip *Strip() const { return m_strip.get(); }
    // Where the thumbnail module lies (with a trailing "/"); empty: beside the program.
    void SetThumbnailModuleFolder(const QString &folder);
    // Renders the control as it would paint, at its size; Paint draws it with a painter of the
    // caller's at (0, 0).
    QImage Render();
    void Paint(QPainter &painter) { paintAll(painter); }
    // The ruler's labels as drawn at the present zoom and scroll: each label's time and text.
    std::vector<std::pair<std::int64_t, QString>> RulerLabels() const;

    // ISliderControl
    std::int64_t GetPosition() const override { return m_model.GetPosition(); }
    void SetPosition(std::int64_t time) override;
    void InvertIntervals() override;
    void KeepInterval(std::int32_t interval) override;
    void CutInterval(std::int32_t interval) override;
    void SetLength(std::int64_t length) override;
    double GetZoom() const override { return m_model.GetZoom(); }
    void SetZoom(double zoom) override;
    std::int64_t AddMarkerAt(std::int64_t time) override;
    std::int32_t GetMarkerCount() const override { return m_model.GetMarkerCount(); }
    void RemoveAllMarkers() override;
    HRESULT MoveMarker(std::int32_t &marker, std::int64_t time) override;
    void GetCurrentMarkers(std::int32_t &first, std::int32_t &second) const override;
    void GetSelection(std::int32_t &marker, std::int32_t &state) const override;
    HRESULT GetMarker(std::int32_t marker, SliderMarkerInfo &info) const override;
    bool IsBusy() const override { return m_drag != Drag::None || m_redrawLocked; }
    std::int32_t FindMarker(std::int64_t time) const override { return m_model.FindMarker(time); }
    std::int64_t GetLength() const override { return m_model.GetLength(); }
    HRESULT RemoveMarker(std::int64_t time) override;
    HRESULT SetMarkerFields(std::int32_t marker, const std::int64_t *time, const std::int64_t *sourceTime,
                            const std::int32_t *selected, const std::int32_t *state,
                            const std::uint32_t *flags) override;
    double GetMaxZoom() const override { return m_model.GetMaxZoom(); }
    void GetSelectedInterval(SliderIntervalInfo &interval) const override;
    void GoToMarker(bool next) override;
    void RemoveSelectedMarkers() override;
    std::int64_t GetClipStartTime(std::int32_t clip) const override { return m_model.GetClipStartTime(clip); }
    std::int32_t GetIntervalCount() const override { return m_model.GetIntervalCount(); }
    HRESULT GetInterval(std::int32_t interval, SliderIntervalInfo &info) const override;
    void SetContextMenu(platform::ui::Menu *menu) override { m_menu = menu; }
    void ScrollView(bool right) override;
    void Zoom(bool in) override;
    void ResetZoom(bool reset) override;
    void SetPlaying(bool playing) override;
    void GetViewState(SliderViewState &state) const override { m_model.GetViewState(state); }
    void SetViewState(const SliderViewState &state) override;
    HRESULT SetSourceDescription(const SliderSourceDescription *source) override;
    void MakeActive(bool active) override;
    platform::ComPtr<platform::graph::IModuleConfig> GetConfig() override { return m_model.GetConfig(); }
    HRESULT SetVideoStream(std::int32_t stream) override;
    HRESULT SetAudioStream(std::int32_t stream) override;
    HRESULT GetMarkerList(KVN_TimeLineView &view) const override { return m_model.GetMarkerList(view); }
    HRESULT SetMarkerList(const KVN_TimeLineView &view) override;
    HRESULT SetIntervalAudioSilence(std::int32_t interval, bool silence) override;
    void RemoveAllIntervals() override;
    HRESULT AddMarkerRecord(const SliderMarkerInfo &info) override;
    void SetLogFolder(const QString &folder) override;
    void ReloadTexts() override;
    HRESULT GetEditedTimeline(KVN_TimeLine &timeline) const override { return m_model.GetEditedTimeline(timeline); }
    std::int64_t GetLastMarkerTime() const override { return m_model.GetLastMarkerTime(); }
    void SetQuietPositioning(bool quiet) override { m_quiet = quiet; }
    void EnableEditing(bool enable) override { m_editing = enable; }
    void SetMarkersType(std::int32_t type) override { m_model.SetMarkersType(type); }
    void SetAnchorPoint(std::int32_t x, std::int32_t y) override;
    std::int32_t GetZoomStepCount() const override { return m_model.GetZoomStepCount(); }
    std::int32_t GetZoomStep() const override { return m_model.GetZoomStep(); }
    void SetZoomStep(std::int32_t step) override;
    QString GetTimelineXml() override { return m_model.GetTimelineXml(); }
    HRESULT LoadTimelineXml(const QString &text, bool keepMarkers) override;
    HRESULT GetMarkersInRange(SliderTimeRange &range) const override { return m_model.GetMarkersInRange(range); }
    QString GetPlaybackTimelineXml() override { return m_model.GetPlaybackTimelineXml(); }
    void Refresh() override;
    std::int64_t ToSourceTime(std::int64_t time) const override { return m_model.ToSourceTime(time); }
    std::int64_t ToTimelineTime(std::int64_t time) const override { return m_model.ToTimelineTime(time); }
    void LockRedraw(bool lock) override;
    bool IsMarkerIntervalKept(std::int32_t marker) const override { return m_model.IsMarkerIntervalKept(marker); }
    void GetScreenRect(RECT &rect) const override;
    std::int64_t GetTimeAtPoint(std::int32_t x, std::int32_t y) const override;
    HRESULT GetTimeline(KVN_TimeLine &timeline) override { return m_model.GetTimeline(timeline); }
    HRESULT SetTimeline(const KVN_TimeLine &timeline, bool keepMarkers) override;
    HRESULT GetPlaybackTimeline(KVN_TimeLine &timeline) override { return m_model.GetPlaybackTimeline(timeline); }
    bool GetFrameStripShown() const override { return m_model.GetFrameStripShown(); }
    void SetFrameStripShown(bool shown) override;
    void SetFrameStripEnabled(bool enabled) override;
    std::int32_t GetTimeMode() const override { return m_timeMode; }
    void SetWaveformEnabled(bool enabled) override;
    bool GetWaveformShown() const override { return m_model.GetWaveformShown(); }
    void SetWaveformShown(bool shown) override;
    void SetBackColor(std::uint32_t colorRef) override;
    void SetReservedFlag(bool on) override { m_reservedFlag = on; }
    std::int32_t GetControlHeight() const override;
    void SetTimeMode(std::int32_t mode) override;
    void SetScrollPosition(std::int32_t pixels) override;
    std::int32_t GetScrollPosition() const override;
    void SetEvents(ISliderEvents *events) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Drag { None, Cursor, Marker };

    // Painting (SliderWidget_Paint.cpp).
    void paintAll(QPainter &p);
    // Everything but the cursor, drawn into the cached picture.
    void paintLayer(QPainter &p);
    // Drops the cached picture and repaints; a cursor move alone only repaints.
    void invalidate();
    void paintRuler(QPainter &p, const QRect &r);
    // The labelled step for labels of the metrics' font, and the width kept for each label.
    std::int64_t rulerStep(const QFontMetrics &fm, int &labelWidth) const;
    struct RulerLabel
    {
        std::int64_t time = 0;
        int x = 0; // the text's left edge
        QString text;
    };
    std::vector<RulerLabel> rulerLabels() const;
    void paintStrip(QPainter &p, const QRect &r);
    void paintWave(QPainter &p, const QRect &r);
    void paintBand(QPainter &p, const QRect &r);
    void paintMarkers(QPainter &p);
    void paintCursor(QPainter &p);
    QString timeText(std::int64_t time, std::int64_t step) const;

    // Layout and view.
    bool stripVisible() const;
    bool waveVisible() const;
    // Rebuilds the axis from the model; fires 8, 9 and 20 for what changed since the last time.
    void viewChanged(bool fireEvents = true);
    void updateMaxZoom();
    // Reads the frame duration of the source's video again; repaints when it changed.
    void updateFrameDuration();
    void keepCursorInView();
    void scrollBy(double pixels);
    void layoutChanged();
    // After a timeline was loaded (81 or its record form): frame duration, view, layout, workers.
    void timelineLoaded();
    std::int32_t markerAt(QPoint point) const;
    std::int32_t intervalAt(std::int64_t time) const;
    bool acceptsInput() const;
    void setElement(std::int32_t element);
    void moveCursorTo(int x);
    void dragMarkerTo(int x);
    void endDrag();
    void showContextMenu(QPoint screen);
    void log(const QString &line);
    // Restarts the peak worker on the files shown, or stops it when nothing is to be built.
    void startWorkers();
    void stopWorkers();
    // The strip's slots across the visible span, with the shot each one shows.
    std::vector<std::pair<QRect, ThumbStrip::Shot>> stripSlots() const;
    void requestShots();

    // Fires an event to the view when active; the widget may be gone afterwards (false then).
    template <class F>
    bool fire(F &&f)
    {
        if (!m_events || !m_model.IsActive())
            return true;
        QPointer<SliderWidget> alive(this);
        f(*m_events);
        return !alive.isNull();
    }

    SliderModel m_model;
    SliderAxis m_axis;
    ISliderEvents *m_events = nullptr;
    ISliderHost *m_host = nullptr;
    platform::ui::Menu *m_menu = nullptr;

    QColor m_back;
    QImage m_layer; // the cached picture without the cursor; null when stale
    std::int32_t m_timeMode = 0;
    bool m_stripEnabled = true;
    bool m_waveEnabled = true;
    bool m_quiet = false;
    bool m_editing = true;
    bool m_reservedFlag = false;
    bool m_redrawLocked = false;
    QString m_emptyText;
    // The time mode switch's captions.
    QString m_framesText = QStringLiteral("frames");
    QString m_timeText = QStringLiteral("time");
    // 100-ns units; 25 ms without video (or until the source's frames answer).
    static constexpr double kNoVideoFrameDuration = 250'000.0;
    double m_frameDuration = kNoVideoFrameDuration;

    // The view state that the last events reported.
    double m_lastZoom = 1.0;
    std::int32_t m_lastStepCount = 1;
    std::int64_t m_lastStart = 0;
    std::int64_t m_lastEnd = 0;
    bool m_lastStrip = false;
    bool m_lastWave = false;

    // Mouse.
    Drag m_drag = Drag::None;
    std::int32_t m_dragMarker = -1;
    std::int32_t m_element = ElementOutside;

    QString m_logFolder;
    // Declared after the model, so they stop before it goes.
    std::unique_ptr<AudioPeaks> m_peaks;
    std::unique_ptr<ThumbStrip> m_strip;
};

} // namespace slider
