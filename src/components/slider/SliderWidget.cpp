/*
 * Puts a Qt window around SliderModel: the model holds the timeline, m_axis turns its times into x
 * positions, and this code stacks the rows, starts the background readers and reports changes to
 * the host. Calls that alter lengths, markers or zoom go to the model first and then through
 * viewChanged, which rebuilds the axis from the model, drops the cached picture, asks for
 * thumbnails and sends the view events. Changes to which rows are visible go through layoutChanged
 * instead. The frame duration must be current before viewChanged runs, because the widest zoom is
 * computed from it.
 */
#include "SliderWidget.h"

#include "AudioPeaks.h"

#include "mediaindex/IndexFolder.h"

#include "platform/ui/Menu.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace slider {

namespace {

// Row sizes in pixels, from top to bottom: ruler, thumbnails, waveform, band, flags. With neither
// optional row the control needs 24 + 2 + 22 + 16 = 64 pixels; the waveform adds 48 + 2.
constexpr int kRulerHeight = 24;
constexpr int kWaveHeight = 48;
constexpr int kBandHeight = 22;
constexpr int kFlagHeight = 16;
constexpr int kRowGap = 2;
// One frame spans this many pixels at the widest zoom.
constexpr double kPixelsPerFrameAtMax = 12.0;
// The whole timeline is at most this wide, in pixels, so that every client x the drawing computes
// fits an int: a damaged file's length or frame times can ask for any zoom.
constexpr double kMaxContentWidth = 1 << 30;

// Red sits in the lowest byte and blue in the third, so 0x0000FF gives pure red, not blue. The top
// byte is ignored and the colour is opaque.
QColor fromColorRef(std::uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

SliderWidget::SliderWidget(QWidget *parent) : QWidget(parent), m_back(fromColorRef(0x313131))
{
    // Without tracking, Qt delivers mouse moves only while a button is held.
    setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paintAll has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_emptyText = QStringLiteral("Drag file here to start");
    m_peaks = std::make_unique<AudioPeaks>(
        this, [this] { invalidate(); }, [this](const QString &line) { log(line); });
    m_strip = std::make_unique<ThumbStrip>(this, [this] { invalidate(); });
    // The starting visibility is recorded so that the first layoutChanged reports a real
    // difference only.
    m_lastStrip = stripVisible();
    m_lastWave = waveVisible();
    // Fills the axis and the remembered view values without sending events; later calls compare
    // against these.
    viewChanged(false);
}

// Defined here, where AudioPeaks.h is included, because destroying a unique_ptr needs the complete
// type.
SliderWidget::~SliderWidget() = default;

// Layout

bool SliderWidget::stripVisible() const
{
    // The host's switch, the model's view state, a source and a working thumbnail reader must all
    // agree; any one of them missing removes the row.
    return m_stripEnabled && m_model.GetFrameStripShown() && m_model.HasSource() && m_strip &&
           m_strip->IsAvailable();
}

void SliderWidget::SetThumbnailModuleFolder(const QString &folder)
{
    // The new strip starts with no requests. layoutChanged returns early when the row's visibility
    // stays the same, so the shots are requested separately below.
    m_strip = std::make_unique<ThumbStrip>(this, [this] { invalidate(); }, folder);
    layoutChanged();
    requestShots();
}

// Cuts the row into cells of equal width, counted from the start of the timeline and not from the
// window's edge. Scrolling therefore moves a cell without changing the time it shows. Each cell
// yields its rectangle and the frame to fetch; a cell whose centre lies in no clip is left out.
std::vector<std::pair<QRect, ThumbStrip::Shot>> SliderWidget::stripSlots() const
{
    std::vector<std::pair<QRect, ThumbStrip::Shot>> cells;
    const QRect r = StripRect();
    const SliderSourceDescription &source = m_model.Source();
    // The lower bound also keeps the divisions by w below away from zero.
    const int w = std::clamp(source.thumbnailWidth, 16, 320);
    if (r.height() <= 0 || m_model.GetLength() <= 0)
        return cells;
    const std::vector<SliderModel::Clip> clips = m_model.Clips();
    const double scroll = m_axis.scroll();
    // With a scroll of 250 and cells of 100, the first cell is number 2 and starts at x = -50,
    // partly off the left edge.
    const auto first = static_cast<long long>(std::floor(scroll / w));
    // The last cell is limited by the content too: the -1 makes a content width of 1000 with cells
    // of 100 end at cell 9, not at an empty cell 10.
    const auto last = static_cast<long long>(std::floor(std::min(scroll + width(), m_axis.contentWidth() - 1) / w));
    for (long long k = first; k <= last; ++k) {
        const double left = static_cast<double>(k * w) - scroll;
        const std::int64_t t = m_axis.toTime(left + w / 2.0);
        for (const SliderModel::Clip &clip : clips) {
            // The end is exclusive, so a time on the border of two adjoining clips belongs to the
            // later one.
            if (t < clip.offset || t >= clip.offset + clip.length)
                continue;
            ThumbStrip::Shot shot;
            shot.path = clip.src;
            shot.indexPath = clip.index;
            // The described file type applies only when the source itself is the single clip;
            // files of a project are passed with 0.
            shot.fileType = clips.size() == 1 && clip.src == source.sourcePath ? source.fileType : 0;
            shot.stream = m_model.VideoStream();
            // The frame that holds the slot's centre, by its start.
            const std::int64_t fileTime = clip.start + (t - clip.offset);
            // Rounding down picks the frame already on screen at that time. With a frame duration
            // of 400000, file time 1000000 gives frame 2, and the next line gives its start,
            // 800000.
            shot.frame = static_cast<std::int64_t>(std::floor(static_cast<double>(fileTime) / m_frameDuration));
            shot.time = static_cast<std::int64_t>(static_cast<double>(shot.frame) * m_frameDuration);
            shot.width = w;
            shot.height = std::max(r.height(), 1);
            cells.push_back({QRect(static_cast<int>(std::lround(left)), r.top(), w, r.height()), shot});
            break;
        }
    }
    return cells;
}

// Passes the complete set of cells now in view, so it is called again after each scroll, zoom or
// size change. An inactive timeline asks for nothing, which keeps its files closed.
void SliderWidget::requestShots()
{
    if (!m_strip || !m_model.IsActive() || !stripVisible())
        return;
    std::vector<ThumbStrip::Shot> shots;
    for (auto &slot : stripSlots())
        shots.push_back(std::move(slot.second));
    m_strip->request(std::move(shots));
}

bool SliderWidget::waveVisible() const
{
    return m_waveEnabled && m_model.GetWaveformShown() && m_model.HasSource();
}

QRect SliderWidget::RulerRect() const
{
    return QRect(0, 0, width(), kRulerHeight);
}

QRect SliderWidget::StripRect() const
{
    // A hidden strip has zero height and no gap above it; WaveRect relies on the zero height to
    // place the next row.
    if (!stripVisible())
        return QRect(0, kRulerHeight, width(), 0);
    // The strip gives way when the control is too short for every row.
    const int fixed = kRulerHeight + 3 * kRowGap + kBandHeight + kFlagHeight + (waveVisible() ? kWaveHeight : 0);
    // At a height of 200 with the waveform shown, fixed is 24 + 6 + 22 + 16 + 48 = 116, so a 90
    // pixel thumbnail is cut to 84. A negative remainder becomes 0.
    const int h = std::clamp(std::min(m_model.Source().thumbnailHeight, height() - fixed), 0, 160);
    return QRect(0, kRulerHeight + kRowGap, width(), h);
}

QRect SliderWidget::WaveRect() const
{
    const QRect strip = StripRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap. The same
    // holds for the band and the flags below.
    const int top = strip.height() ? strip.bottom() + 1 + kRowGap : strip.top();
    return QRect(0, top, width(), waveVisible() ? kWaveHeight : 0);
}

QRect SliderWidget::BandRect() const
{
    const QRect wave = WaveRect();
    const int top = wave.height() ? wave.bottom() + 1 + kRowGap : wave.top() + kRowGap;
    // The band takes the height left above the flag row, at least its own.
    const int h = std::max(kBandHeight, height() - kFlagHeight - top);
    // At a height of 200 without strip and waveform, the band starts at 26 and takes 158, leaving
    // 184 to 199 for the flags. In a very short control it keeps 22 and the flags run past the
    // bottom edge.
    return QRect(0, top, width(), h);
}

QRect SliderWidget::FlagRect() const
{
    const QRect band = BandRect();
    return QRect(0, band.bottom() + 1, width(), kFlagHeight);
}

QRect SliderWidget::ModeLabelRect() const
{
    return QRect(2, 3, 46, kRulerHeight - 6);
}

bool SliderWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString caption = ModeLabelCaption();
        // The tip appears only where the label's text differs from its full caption; elsewhere an
        // open tip is closed.
        if (ModeLabelRect().contains(help->pos()) && ModeLabelText() != caption)
            QToolTip::showText(help->globalPos(), caption, this, ModeLabelRect());
        else
            QToolTip::hideText();
        return true;
    }
    // A timeline without a source, greyed or inactive, reports a left press and does nothing else:
    // its owner may start something from it (the Player tab previews the library's selected item).
    if (event->type() == QEvent::MouseButtonPress && !m_model.HasSource() && m_drag == Drag::None &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (m_events)
            m_events->OnCursorPressed();
        return true;
    }
    return QWidget::event(event);
}

// The height the rows would like, independent of the present one. With 90 pixel thumbnails and the
// waveform it is 64 + 92 + 50 = 206, at which StripRect gives the thumbnails their full 90.
std::int32_t SliderWidget::GetControlHeight() const
{
    int h = kRulerHeight + kRowGap + kBandHeight + kFlagHeight;
    if (stripVisible())
        h += std::clamp(m_model.Source().thumbnailHeight, 0, 160) + kRowGap;
    if (waveVisible())
        h += kWaveHeight + kRowGap;
    return h;
}

void SliderWidget::stopWorkers()
{
    m_peaks->stop();
    m_strip->stop();
}

// Brings both readers in line with the current source, streams and visible rows, and may be called
// repeatedly. Without a source or while inactive it stops them instead.
void SliderWidget::startWorkers()
{
    if (!m_model.HasSource() || !m_model.IsActive()) {
        stopWorkers();
        return;
    }
    requestShots();
    if (!waveVisible()) {
        m_peaks->stop();
        return;
    }
    // The files in timeline order; following the cursor, the file under it comes first.
    const std::vector<SliderModel::Clip> clips = m_model.Clips();
    std::vector<QString> files;
    const std::int64_t cursor = m_model.GetPosition();
    if (m_model.Source().audioCurveDetached == 0) {
        for (const SliderModel::Clip &clip : clips)
            if (cursor >= clip.offset && cursor < clip.offset + clip.length)
                files.push_back(clip.src);
    }
    // A file used by several clips is read once; the search also skips the one already placed
    // first.
    for (const SliderModel::Clip &clip : clips)
        if (std::find(files.begin(), files.end(), clip.src) == files.end())
            files.push_back(clip.src);
    QString folder = m_model.Source().audioPeaksFolder;
    if (folder.isEmpty())
        folder = mediaindex::GetIndexFolder();
    m_peaks->start(files, m_model.AudioStream(), folder);
}

// Repaints in any case, but restarts the readers and tells the host only when a row has appeared
// or gone. The remembered values are updated before the event, so a handler that calls back in
// does not trigger it again.
void SliderWidget::layoutChanged()
{
    const bool strip = stripVisible();
    const bool wave = waveVisible();
    invalidate();
    if (strip == m_lastStrip && wave == m_lastWave)
        return;
    m_lastStrip = strip;
    m_lastWave = wave;
    startWorkers();
    fire([](ISliderEvents &e) { e.OnLayoutChanged(); });
}

// View and zoom

void SliderWidget::updateMaxZoom()
{
    // At the widest zoom one frame spans 12 pixels, within the widest timeline.
    const double length = static_cast<double>(m_model.GetLength());
    // A width of at least 1 avoids dividing by zero before the widget has a size. For 1000 frames
    // at a width of 1000 the result is 1000 * 12 / 1000 = 12; an empty timeline gets 1.
    const double w = std::max(1, width());
    m_model.SetMaxZoom(
        std::max(1.0, std::min(length * kPixelsPerFrameAtMax / (m_frameDuration * w), kMaxContentWidth / w)));
}

// Rebuilds everything derived from the model's times, in a fixed order: the widest zoom first,
// because it sets the number of zoom steps, then the axis, then the comparison with the values
// last reported. With fireEvents false it only records those values.
void SliderWidget::viewChanged(bool fireEvents)
{
    // While redrawing is locked (91) the changes are taken in once, when it is released.
    if (m_redrawLocked)
        return;
    updateMaxZoom();
    std::vector<SliderAxis::Band> collapsed;
    // Markers bound the intervals, so n markers give n - 1 of them. Read-only ones are passed to
    // the axis as collapsed bands.
    for (std::int32_t i = 0; i + 1 < m_model.GetMarkerCount(); ++i) {
        SliderIntervalInfo info;
        if (SUCCEEDED(m_model.GetInterval(i, info)) && (info.flags & IntervalBit::ReadOnly))
            collapsed.push_back({info.start, info.end});
    }
    SliderViewState state;
    m_model.GetViewState(state);
    m_axis.set(m_model.GetLength(), collapsed, width(), state.zoom, state.visibleStart);
    invalidate();
    requestShots();
    if (!fireEvents) {
        m_lastZoom = state.zoom;
        m_lastStepCount = m_model.GetZoomStepCount();
        m_lastStart = m_axis.visibleStart();
        m_lastEnd = m_axis.visibleEnd();
        return;
    }
    const std::int32_t steps = m_model.GetZoomStepCount();
    if (steps != m_lastStepCount) {
        m_lastStepCount = steps;
        // Each value is stored before its event goes out, so a nested call does not send it twice.
        // A false result from fire ends the method before it touches a member again.
        if (!fire([](ISliderEvents &e) { e.OnZoomStepsChanged(); }))
            return;
    }
    const double zoom = m_model.GetZoom();
    if (zoom != m_lastZoom) {
        m_lastZoom = zoom;
        if (!fire([zoom](ISliderEvents &e) { e.OnZoomChanged(zoom); }))
            return;
    }
    const std::int64_t start = m_axis.visibleStart();
    const std::int64_t end = m_axis.visibleEnd();
    if (start != m_lastStart || end != m_lastEnd) {
        m_lastStart = start;
        m_lastEnd = end;
        fire([start, end](ISliderEvents &e) { e.OnVisibleRangeChanged(start, end); });
    }
}

void SliderWidget::scrollBy(double pixels)
{
    SetScrollPosition(static_cast<std::int32_t>(std::lround(m_axis.scroll() + pixels)));
}

void SliderWidget::keepCursorInView()
{
    // At zoom 1 or less the whole timeline fits the width, so there is nothing to scroll.
    if (m_quiet || m_model.GetZoom() <= 1.0)
        return;
    const double x = m_axis.toX(m_model.GetPosition());
    if (x >= 0 && x <= width())
        return;
    // The cursor comes into view a tenth of the width from the left edge.
    scrollBy(x - width() / 10.0);
}

void SliderWidget::SetZoom(double zoom)
{
    m_model.SetZoom(zoom);
    viewChanged();
}

void SliderWidget::Zoom(bool in)
{
    m_model.Zoom(in);
    viewChanged();
}

void SliderWidget::ResetZoom(bool reset)
{
    if (reset)
        m_model.ResetZoom();
    else
        m_model.SetZoom(m_model.GetMaxZoom());
    viewChanged();
}

void SliderWidget::SetZoomStep(std::int32_t step)
{
    m_model.SetZoomStep(step);
    viewChanged();
}

void SliderWidget::ScrollView(bool right)
{
    scrollBy((right ? 0.5 : -0.5) * width());
}

void SliderWidget::SetScrollPosition(std::int32_t pixels)
{
    // The axis turns the pixel offset into a start time, the model stores that time, and
    // viewChanged then rebuilds the axis from it. That round trip can shift the offset slightly,
    // which is why the offset, the picture and the thumbnails are set again afterwards.
    m_axis.setScroll(pixels);
    m_model.ScrollView(m_axis.visibleStart());
    viewChanged();
    // The model keeps times; the pixel offset asked for stays exact.
    m_axis.setScroll(pixels);
    invalidate();
    requestShots();
}

std::int32_t SliderWidget::GetScrollPosition() const
{
    return static_cast<std::int32_t>(std::lround(m_axis.scroll()));
}

void SliderWidget::SetViewState(const SliderViewState &state)
{
    m_model.SetViewState(state);
    viewChanged();
}

// Offers the zoom steps as a menu at the given point, with the current step ticked, and applies
// the chosen one. It needs the host, which shows the menu.
void SliderWidget::SetAnchorPoint(std::int32_t x, std::int32_t y)
{
    if (!m_host)
        return;
    platform::ui::Menu menu;
    const std::int32_t count = m_model.GetZoomStepCount();
    const std::int32_t current = m_model.GetZoomStep();
    for (std::int32_t i = 0; i < count; ++i) {
        const UINT flags = MF_STRING | (i == current ? MF_CHECKED : 0u);
        // Identifiers start at 1 because 0 means that nothing was chosen. Step i is labelled with
        // 2 to the power i: x1, x2, x4, x8.
        menu.AppendMenu(flags, static_cast<UINT>(i + 1), QStringLiteral("x%1").arg(std::ldexp(1.0, i), 0, 'g', 6));
    }
    const std::uint32_t chosen = m_host->TrackMenu(menu, QPoint(x, y));
    if (chosen >= 1 && static_cast<std::int32_t>(chosen) <= count)
        SetZoomStep(static_cast<std::int32_t>(chosen) - 1);
}

void SliderWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    viewChanged();
}

// Calls forwarded to the model

void SliderWidget::SetPosition(std::int64_t time)
{
    m_model.SetPosition(time);
    keepCursorInView();
    update(); // the cursor is drawn over the cached picture
}

// Inverting, keeping and cutting only repaint: the axis is not rebuilt and no view event is sent.
void SliderWidget::InvertIntervals()
{
    m_model.InvertIntervals();
    invalidate();
}

void SliderWidget::KeepInterval(std::int32_t interval)
{
    m_model.KeepInterval(interval);
    invalidate();
}

void SliderWidget::CutInterval(std::int32_t interval)
{
    m_model.CutInterval(interval);
    invalidate();
}

void SliderWidget::SetLength(std::int64_t length)
{
    // Both the axis and the widest zoom depend on the length, so a repaint alone would leave them
    // stale.
    m_model.SetLength(length);
    viewChanged();
}

std::int64_t SliderWidget::AddMarkerAt(std::int64_t time)
{
    const std::int64_t placed = m_model.AddMarkerAt(time);
    viewChanged();
    return placed;
}

void SliderWidget::RemoveAllMarkers()
{
    m_model.RemoveAllMarkers();
    viewChanged();
}

HRESULT SliderWidget::MoveMarker(std::int32_t &marker, std::int64_t time)
{
    // The index is passed by reference because the markers stay sorted by time, so a move can
    // change it. The view is refreshed on failure too.
    const HRESULT hr = m_model.MoveMarker(marker, time);
    viewChanged();
    return hr;
}

void SliderWidget::GetCurrentMarkers(std::int32_t &first, std::int32_t &second) const
{
    m_model.GetCurrentMarkers(first, second);
}

void SliderWidget::GetSelection(std::int32_t &marker, std::int32_t &state) const
{
    m_model.GetSelection(marker, state);
}

HRESULT SliderWidget::GetMarker(std::int32_t marker, SliderMarkerInfo &info) const
{
    return m_model.GetMarker(marker, info);
}

HRESULT SliderWidget::RemoveMarker(std::int64_t time)
{
    const HRESULT hr = m_model.RemoveMarker(time);
    viewChanged();
    return hr;
}

HRESULT SliderWidget::SetMarkerFields(std::int32_t marker, const std::int64_t *time, const std::int64_t *sourceTime,
                                      const std::int32_t *selected, const std::int32_t *state,
                                      const std::uint32_t *flags)
{
    const HRESULT hr = m_model.SetMarkerFields(marker, time, sourceTime, selected, state, flags);
    viewChanged();
    return hr;
}

void SliderWidget::GetSelectedInterval(SliderIntervalInfo &interval) const
{
    m_model.GetSelectedInterval(interval);
}

void SliderWidget::GoToMarker(bool next)
{
    m_model.GoToMarker(next);
    keepCursorInView();
    invalidate();
}

void SliderWidget::RemoveSelectedMarkers()
{
    m_model.RemoveSelectedMarkers();
    viewChanged();
}

HRESULT SliderWidget::GetInterval(std::int32_t interval, SliderIntervalInfo &info) const
{
    return m_model.GetInterval(interval, info);
}

void SliderWidget::SetPlaying(bool playing)
{
    m_model.SetPlaying(playing);
}

// The order matters: the frame duration feeds the zoom limit used by viewChanged, and the row
// check follows. startWorkers is called even if layoutChanged has done so, because a new file can
// leave the visible rows as they were.
HRESULT SliderWidget::SetSourceDescription(const SliderSourceDescription *source)
{
    const HRESULT hr = m_model.SetSourceDescription(source);
    updateFrameDuration();
    if (source)
        log(QStringLiteral("source: %1").arg(source->sourcePath));
    viewChanged();
    layoutChanged();
    startWorkers();
    return hr;
}

void SliderWidget::updateFrameDuration()
{
    // The frame duration from the first frames of the video. A project's clips come after its
    // description, and the video stream may change: each of them asks again.
    double duration = kNoVideoFrameDuration;
    if (auto config = m_model.HasSource() ? m_model.GetConfig() : nullptr) {
        SliderTimeRange range;
        range.start = 0;
        range.end = 20'000'000;
        // The variant carries the address of range, so the call reads the window from it and puts
        // the frame starts into range.times. The variable must outlive the call.
        platform::Variant value(platform::ByteRef{sizeof(range), &range});
        // One start time gives no difference, so at least two are needed; otherwise the no-video
        // duration stays.
        if (SUCCEEDED(config->GetValue(&Config::FrameStarts, &value)) && range.times.size() > 1) {
            std::int64_t shortest = 0;
            for (std::size_t i = 1; i < range.times.size(); ++i) {
                const std::int64_t d = range.times[i] - range.times[i - 1];
                // The smallest positive gap is used: starts 0, 400000, 800000, 1600000 give 400000
                // despite the long last one. Repeated or backward times are passed over.
                if (d > 0 && (shortest == 0 || d < shortest))
                    shortest = d;
            }
            if (shortest > 0)
                duration = static_cast<double>(shortest);
        }
    }
    if (duration == m_frameDuration)
        return;
    m_frameDuration = duration;
    updateMaxZoom();
    invalidate();
}

void SliderWidget::MakeActive(bool active)
{
    const bool was = m_model.IsActive();
    m_model.MakeActive(active);
    // A drag under way is dropped without an event, so that no later mouse move continues it.
    if (!active && m_drag != Drag::None) {
        m_drag = Drag::None;
        m_dragMarker = -1;
    }
    // Inactive, no file stays open (an engine run may follow); active again, the work goes on.
    if (!active)
        stopWorkers();
    else if (!was)
        startWorkers();
    invalidate();
}

HRESULT SliderWidget::SetVideoStream(std::int32_t stream)
{
    const HRESULT hr = m_model.SetVideoStream(stream);
    updateFrameDuration();
    invalidate();
    return hr;
}

HRESULT SliderWidget::SetAudioStream(std::int32_t stream)
{
    const HRESULT hr = m_model.SetAudioStream(stream);
    // Restarting hands the new stream to the waveform reader. The frame duration comes from the
    // video and needs no update here.
    startWorkers();
    invalidate();
    return hr;
}

HRESULT SliderWidget::SetMarkerList(const KVN_TimeLineView &view)
{
    const HRESULT hr = m_model.SetMarkerList(view);
    viewChanged();
    return hr;
}

HRESULT SliderWidget::SetIntervalAudioSilence(std::int32_t interval, bool silence)
{
    const HRESULT hr = m_model.SetIntervalAudioSilence(interval, silence);
    invalidate();
    return hr;
}

void SliderWidget::RemoveAllIntervals()
{
    m_model.RemoveAllIntervals();
    viewChanged();
}

HRESULT SliderWidget::AddMarkerRecord(const SliderMarkerInfo &info)
{
    const HRESULT hr = m_model.AddMarkerRecord(info);
    viewChanged();
    return hr;
}

HRESULT SliderWidget::LoadTimelineXml(const QString &text, bool keepMarkers)
{
    const HRESULT hr = m_model.LoadTimelineXml(text, keepMarkers);
    timelineLoaded();
    return hr;
}

HRESULT SliderWidget::SetTimeline(const KVN_TimeLine &timeline, bool keepMarkers)
{
    const HRESULT hr = m_model.SetTimeline(timeline, keepMarkers);
    timelineLoaded();
    return hr;
}

// Shared ending of both ways to load a timeline, run whether or not the load succeeded. It follows
// the same order as a new source, since the clips, and with them the frame duration, may be
// different.
void SliderWidget::timelineLoaded()
{
    updateFrameDuration();
    viewChanged();
    layoutChanged();
    startWorkers();
}

void SliderWidget::SetLogFolder(const QString &folder)
{
    m_logFolder = folder;
}

// Opens and closes the file for each line, so nothing is held open in between. An empty folder
// turns logging off, and a file that cannot be opened loses the line silently.
void SliderWidget::log(const QString &line)
{
    if (m_logFolder.isEmpty())
        return;
    QFile file(QDir(m_logFolder).filePath(QStringLiteral("KVN_OCXSlider.log")));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + line + u'\n').toUtf8());
}

void SliderWidget::ReloadTexts()
{
    // Asked whether active or not: the empty control shows the text while inactive.
    if (m_events) {
        QString text = QStringLiteral("drag_files_here");
        // The handler may delete this widget, so the guard is checked after each request before
        // any member is used.
        QPointer<SliderWidget> alive(this);
        m_events->OnTextRequest(text);
        if (!alive)
            return;
        m_emptyText = text;
        // The time mode switch keeps its own caption when the host has none.
        for (auto [key, caption] : {std::pair{"frames", &m_framesText}, std::pair{"time", &m_timeText}}) {
            QString answer = QString::fromLatin1(key);
            m_events->OnTextRequest(answer);
            if (!alive)
                return;
            *caption = answer.isEmpty() ? QString::fromLatin1(key) : answer;
        }
    }
    invalidate();
}

void SliderWidget::SetEvents(ISliderEvents *events)
{
    m_events = events;
    // The texts are requested at once, so the new host must be able to answer before this call
    // returns.
    ReloadTexts();
}

void SliderWidget::Refresh()
{
    viewChanged();
}

void SliderWidget::LockRedraw(bool lock)
{
    // The flag must change first, or the viewChanged below would return early. Locks are not
    // counted: one release ends any number of them, and view changes made meanwhile are reported
    // together.
    m_redrawLocked = lock;
    setUpdatesEnabled(!lock);
    if (!lock)
        viewChanged();
}

void SliderWidget::GetScreenRect(RECT &rect) const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    rect.left = topLeft.x();
    rect.top = topLeft.y();
    // Right and bottom lie one past the last pixel, as usual for a RECT; QRect's own right() and
    // bottom() would be one less.
    rect.right = topLeft.x() + width();
    rect.bottom = topLeft.y() + height();
}

std::int64_t SliderWidget::GetTimeAtPoint(std::int32_t x, std::int32_t) const
{
    return m_axis.toTime(x);
}

void SliderWidget::SetFrameStripShown(bool shown)
{
    m_model.SetFrameStripShown(shown);
    layoutChanged();
}

// Enabled is the widget's own switch and shown is the model's view state; the row needs both. The
// waveform pair below works the same way.
void SliderWidget::SetFrameStripEnabled(bool enabled)
{
    m_stripEnabled = enabled;
    layoutChanged();
}

void SliderWidget::SetWaveformEnabled(bool enabled)
{
    m_waveEnabled = enabled;
    layoutChanged();
}

void SliderWidget::SetWaveformShown(bool shown)
{
    m_model.SetWaveformShown(shown);
    layoutChanged();
}

void SliderWidget::SetBackColor(std::uint32_t colorRef)
{
    m_back = fromColorRef(colorRef);
    invalidate();
}

void SliderWidget::SetTimeMode(std::int32_t mode)
{
    // Any value other than 1 selects mode 0.
    m_timeMode = mode == 1 ? 1 : 0;
    invalidate();
}

// Discards the cached picture so that the next paint draws it anew. Qt merges repeated update()
// calls, so several invalidations in a row cost one paint.
void SliderWidget::invalidate()
{
    m_layer = QImage();
    update();
}

QImage SliderWidget::Render()
{
    // The image starts with undefined pixels, so this too relies on paintAll covering the full
    // area. Its size is in logical pixels, without the screen's scale factor.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    paintAll(p);
    return image;
}

void SliderWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAll(p);
}

void SliderWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget does not receive the mouse release that would finish a drag, so the
        // drag is ended here.
        if (!isEnabled())
            endDrag();
        invalidate();
    }
}

} // namespace slider
