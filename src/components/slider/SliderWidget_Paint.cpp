/*
 * Paints the whole control in two stages. Ruler, strip, waveform, band and markers go into the
 * image m_layer, and paintAll() then lays the cursor and the shade of a disabled control over that
 * image, so that neither is ever part of it. Horizontal places come from m_axis and contents from
 * m_model, so the rows line up at one time. The order within the layer matters: the band also
 * shades the rows above it, so it follows them, and the markers come last.
 */
#include "SliderWidget.h"

#include "AudioPeaks.h"

#include "platform/base/SaturatingMath.h"
#include "platform/base/Time.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace slider {

namespace {

const QColor kRulerBack(0x26, 0x26, 0x26);
const QColor kTick(0x80, 0x80, 0x80);
const QColor kLabel(0xE6, 0xE6, 0xE6);
const QColor kInfo(0x7E, 0x7E, 0x7E);
const QColor kKept(0x4E, 0x8F, 0x4A);
const QColor kCut(0x46, 0x46, 0x46);
const QColor kSelected(251, 164, 50);
const QColor kCollapsed(0x80, 0x80, 0x80);
const QColor kMarkerColour(0xA6, 0xA6, 0xA6);
const QColor kMarkerLitColour(0xFC, 0xB9, 0x5F);
const QColor kCursorColour(0xF2, 0xF2, 0xF2);
const QColor kSlot(0x1A, 0x1A, 0x1A);
const QColor kWave(0x8F, 0xC8, 0xE8);

using platform::kUnitsPerSecond;

// Ruler steps in 100-ns units: labels at least this far apart.
constexpr std::array<std::int64_t, 19> kSteps{
    400'000,                1'000'000,              2'000'000,              5'000'000,
    kUnitsPerSecond,        2 * kUnitsPerSecond,    5 * kUnitsPerSecond,    10 * kUnitsPerSecond,
    15 * kUnitsPerSecond,   30 * kUnitsPerSecond,   60 * kUnitsPerSecond,   120 * kUnitsPerSecond,
    300 * kUnitsPerSecond,  600 * kUnitsPerSecond,  900 * kUnitsPerSecond,  1800 * kUnitsPerSecond,
    3600 * kUnitsPerSecond, 7200 * kUnitsPerSecond, 18000 * kUnitsPerSecond};

// The size is in pixels, and measuring and drawing both take the font from here: the widths found
// in rulerStep(), rulerLabels() and ModeLabelText() hold only for this font.
QFont smallFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    return f;
}

} // namespace

// Takes a time in 100-ns units. 37'230'000'000 is 3'723'000 ms, which gives hour 1, minute 62 % 60
// = 2 and second 3: "1:02:03". Below one hour the hour is left out and the minute is not padded,
// as in "2:03".
QString SliderWidget::timeText(std::int64_t time, std::int64_t step) const
{
    const std::int64_t totalMs = time / 10'000;
    const std::int64_t h = totalMs / 3'600'000;
    const std::int64_t m = totalMs / 60'000 % 60;
    const std::int64_t s = totalMs / 1000 % 60;
    QString text = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'))
                         : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
    // The frame is counted from the start of its second, not of the file. With a frame duration of
    // 400'000, half a second into a second is 5'000'000 / 400'000 = 12.5, shown as ";12".
    // m_frameDuration has to be above zero here.
    if (m_timeMode == 1) {
        const auto frame =
            static_cast<std::int64_t>(std::floor(static_cast<double>(time % kUnitsPerSecond) / m_frameDuration));
        text += QStringLiteral(";%1").arg(frame, 2, 10, QChar(u'0'));
    } else if (step < kUnitsPerSecond) {
        // Steps below a second would give neighbouring labels the same text without the
        // milliseconds.
        text += QStringLiteral(".%1").arg(totalMs % 1000, 3, 10, QChar(u'0'));
    }
    return text;
}

void SliderWidget::paintAll(QPainter &p)
{
    if (m_layer.size() != size() || m_layer.devicePixelRatio() != devicePixelRatioF()) {
        const qreal ratio = devicePixelRatioF();
        m_layer = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the layer is painted in the widget's own coordinates. At ratio 2 a
        // widget of 400 by 100 gets an image of 800 by 200 that still measures 400 by 100 to the
        // painter.
        m_layer.setDevicePixelRatio(ratio);
        QPainter layer(&m_layer);
        paintLayer(layer);
    }
    p.drawImage(QPoint(0, 0), m_layer);
    if (m_model.HasSource() && m_model.GetLength() > 0)
        paintCursor(p);
    // Drawn last and translucent, so it dims the cursor along with the layer.
    if (!isEnabled())
        p.fillRect(rect(), QColor(0x31, 0x31, 0x31, 150));
}

void SliderWidget::paintLayer(QPainter &p)
{
    // A new QImage holds undefined pixels, so the background has to be filled before anything
    // else.
    p.fillRect(rect(), m_back);
    // Without a length there is no time to lay out: the text stands alone, and none of the row
    // painters runs.
    if (!m_model.HasSource() || m_model.GetLength() <= 0) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(kInfo);
        p.drawText(rect(), Qt::AlignCenter, m_emptyText);
        return;
    }
    paintRuler(p, RulerRect());
    if (stripVisible())
        paintStrip(p, StripRect());
    if (waveVisible())
        paintWave(p, WaveRect());
    // Has to come after the strip and the waveform, because it blends its shade over their pixels.
    // The markers follow so that their stems stay visible across the band.
    paintBand(p, BandRect());
    paintMarkers(p);
}

// Shortened to the switch's width less 4 pixels, which leaves at least 2 on each side once
// paintRuler() centres it in the frame.
QString SliderWidget::ModeLabelText() const
{
    return QFontMetrics(smallFont()).elidedText(ModeLabelCaption(), Qt::ElideRight, ModeLabelRect().width() - 4);
}

// Returns the shortest step whose labels fit side by side and hands back the width reserved for
// one label. Painting and label listing both call this, so ticks and texts follow the same step.
std::int64_t SliderWidget::rulerStep(const QFontMetrics &fm, int &labelWidth) const
{
    // The step is chosen for the length cut to its two leading digits (10.008 s counts as 10 s):
    // containers state one file's end a few milliseconds apart, and such files get one ruler at one
    // width. The labels then stand at most a tenth closer than counted, which their spare room takes.
    const std::int64_t length = m_model.GetLength();
    // For a length of 100'080'000 the unit grows to 10'000'000, the length counts as 10 *
    // 10'000'000 and leading becomes about 0.9992.
    std::int64_t unit = 1;
    while (length / unit >= 100)
        unit *= 10;
    const double leading = length > 0 ? static_cast<double>(length / unit * unit) / static_cast<double>(length) : 1.0;
    const double perPixel = m_axis.timePerPixel() * leading;
    // The step of 1 makes timeText() add the milliseconds outside the frame mode, so the width
    // measured also suits the finest steps. The 16 pixels are the spare room between labels.
    labelWidth = fm.horizontalAdvance(timeText(length, 1)) + 16;
    // At 100'000 units a pixel and a label width of 70, the step of 5'000'000 gives 50 pixels and
    // is too narrow; one second gives 100 and is taken. The lower bound on perPixel prevents a
    // division by zero.
    for (const std::int64_t s : kSteps) {
        if (static_cast<double>(s) / std::max(perPixel, 1e-9) >= labelWidth)
            return s;
    }
    // Longer than the steps reach (days, or a damaged file's length): a multiple of the longest,
    // so that the ticks drawn stay as few as the width holds.
    constexpr std::int64_t kLongest = kSteps.back();
    // If a label needs 450'000'000'000 units, that is 2.5 times the longest step of five hours;
    // rounded up to 3, the step becomes 15 hours.
    const double multiple = std::ceil(perPixel * labelWidth / static_cast<double>(kLongest));
    const double mostMultiple = static_cast<double>(std::numeric_limits<std::int64_t>::max() / kLongest);
    // The multiple is clamped while still a double, so that neither the cast nor the product can
    // leave the range of std::int64_t.
    return kLongest * static_cast<std::int64_t>(std::clamp(multiple, 1.0, mostMultiple));
}

// The one place that decides which labels appear. paintRuler() draws this list and RulerLabels()
// reports it, so the two cannot differ.
std::vector<SliderWidget::RulerLabel> SliderWidget::rulerLabels() const
{
    const QFontMetrics fm(smallFont());
    int labelWidth = 0;
    const std::int64_t step = rulerStep(fm, labelWidth);
    // Rounded down to a whole step, so labels stay on the same times while the view scrolls: a
    // view starting at 37 s with a step of 10 s begins at 30 s.
    const std::int64_t first = m_axis.visibleStart() / step * step;
    const std::int64_t last = m_axis.visibleEnd();
    // A label never overlaps the one before it (collapsed bands bring times close together).
    int freeFrom = ModeLabelRect().right() + 4;
    std::vector<RulerLabel> labels;
    // The last step may end past the latest time there is: the loop stops before taking it.
    for (std::int64_t t = first; t <= last; t += step) {
        const int x = static_cast<int>(std::lround(m_axis.toX(t)));
        // The text starts 3 pixels right of its tick. A label that would begin before freeFrom is
        // dropped rather than moved, and the first bound keeps labels out from under the mode
        // switch.
        if (x + 3 >= freeFrom) {
            const QString text = timeText(t, step);
            labels.push_back({t, x + 3, text});
            // A tick at 200 with a text 30 pixels wide sets 239, so the next label needs its tick
            // at 236 or later.
            freeFrom = x + 3 + fm.horizontalAdvance(text) + 6;
        }
        if (last - t < step)
            break;
    }
    return labels;
}

// Answers an empty list in the same cases in which paintLayer() draws no ruler.
std::vector<std::pair<std::int64_t, QString>> SliderWidget::RulerLabels() const
{
    std::vector<std::pair<std::int64_t, QString>> out;
    if (!m_model.HasSource() || m_model.GetLength() <= 0)
        return out;
    for (const RulerLabel &label : rulerLabels())
        out.emplace_back(label.time, label.text);
    return out;
}

void SliderWidget::paintRuler(QPainter &p, const QRect &r)
{
    p.fillRect(r, kRulerBack);
    p.setFont(smallFont());
    const QFontMetrics fm(p.font());
    int labelWidth = 0;
    const std::int64_t step = rulerStep(fm, labelWidth);
    const std::int64_t first = m_axis.visibleStart() / step * step;
    const std::int64_t last = m_axis.visibleEnd();
    // The steps rulerStep() returns all divide by five, so each fifth small tick falls exactly on
    // a labelled time: a step of 10 s gets ticks every 2 s.
    const std::int64_t minor = step / 5 > 0 ? step / 5 : step;
    p.setPen(kTick);
    for (std::int64_t t = first; t <= last; t += minor) {
        const int x = static_cast<int>(std::lround(m_axis.toX(t)));
        const bool major = t % step == 0;
        p.drawLine(x, r.bottom() - (major ? 8 : 3), x, r.bottom());
        // Stops before the addition, as in rulerLabels(), so that t cannot overflow near the
        // latest time.
        if (last - t < minor)
            break;
    }
    p.setPen(kLabel);
    // The 9 pixels taken off the height keep the text above the long ticks.
    for (const RulerLabel &label : rulerLabels())
        p.drawText(QRect(label.x, r.top() + 1, labelWidth, r.height() - 9), Qt::AlignLeft | Qt::AlignVCenter,
                   label.text);
    // The time mode switch.
    const QRect label = ModeLabelRect();
    p.setPen(kTick);
    // The switch is filled and drawn after the ticks, so it hides those that run beneath it.
    p.setBrush(m_back);
    p.drawRoundedRect(QRectF(label).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(kLabel);
    p.drawText(label, Qt::AlignCenter, ModeLabelText());
    p.setPen(QColor(0x1A, 0x1A, 0x1A));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void SliderWidget::paintStrip(QPainter &p, const QRect &r)
{
    p.fillRect(r, kSlot);
    // Placeholders until the pictures arrive.
    p.setPen(QColor(0x46, 0x46, 0x46));
    p.setBrush(QColor(0x26, 0x26, 0x26));
    // The shot doubles as the key into the thumbnail cache. A picture that could not be made comes
    // back null like one still awaited, so its slot keeps the placeholder.
    for (const auto &[slot, shot] : stripSlots()) {
        // An outline drawn with a one-pixel pen is one pixel wider than its rectangle. A slot 112
        // wide gives an inner width of 109 and an outline of 110, leaving one pixel free on each
        // side.
        const QRect inner = slot.adjusted(1, 1, -2, -2);
        const QImage picture = m_strip->picture(shot);
        if (picture.isNull())
            p.drawRect(inner);
        else // shot at the slot's size: a plain blit, clipped by the slot
            p.drawImage(inner.topLeft(), picture, QRect(QPoint(0, 0), inner.size()));
    }
}

// Draws one vertical line per pixel column, from the lowest to the highest sample under it, about
// a centre line that stays visible where no peaks are at hand.
void SliderWidget::paintWave(QPainter &p, const QRect &r)
{
    p.fillRect(r, QColor(0x26, 0x26, 0x26));
    p.setPen(QColor(0x46, 0x46, 0x46));
    const int mid = r.center().y();
    p.drawLine(r.left(), mid, r.right(), mid);
    // What one clip needs during this paint. The shared pointer keeps the peak data alive until
    // painting ends.
    struct Shown
    {
        SliderModel::Clip clip;
        std::shared_ptr<const PeakLevels> peaks;
        double gain = 1.0;
    };
    std::vector<Shown> shown;
    for (SliderModel::Clip &clip : m_model.Clips()) {
        auto peaks = m_peaks->levels(clip.src);
        if (!peaks || peaks->sampleRate == 0 || peaks->levels.empty())
            continue;
        // Quiet files are raised (up to 8 times) so that their shape reads; the coarsest level
        // holds the file's extremes.
        const std::vector<std::int16_t> &top = peaks->levels.back();
        // Values are widened to int before taking the absolute value, because that of -32768 does
        // not fit in 16 bits.
        int extreme = 0;
        for (const std::int16_t v : top)
            extreme = std::max(extreme, std::abs(static_cast<int>(v)));
        // An extreme of 2000 would allow a gain of 16.4 and is held at 8; one of 20'000 gets 1.64
        // and just fills the row. A silent file keeps 1, which avoids dividing by zero.
        const double gain = extreme > 0 ? std::min(8.0, 32767.0 / extreme) : 1.0;
        shown.push_back({std::move(clip), std::move(peaks), gain});
    }
    if (shown.empty())
        return;
    const double half = (r.height() - 2) / 2.0;
    p.setPen(kWave);
    // Index of the first clip that has not ended before the current column. It only moves forward,
    // which relies on the clips being in timeline order and makes the pass linear.
    std::size_t at = 0;
    for (int x = std::max(r.left(), 0); x <= r.right(); ++x) {
        const std::int64_t t0 = m_axis.toTime(x);
        // A column spans at least one unit, even where two neighbouring pixels map to the same
        // time.
        const std::int64_t t1 = std::max(m_axis.toTime(x + 1), t0 + 1);
        while (at < shown.size() && t0 >= shown[at].clip.offset + shown[at].clip.length)
            ++at;
        if (at == shown.size())
            break;
        // A column over a boundary between files shows the samples of each file under it, so
        // that neither file's edge is lost to the pixel grid.
        double top = 0.0;
        double bottom = 0.0;
        bool drawn = false;
        // Walks on with its own index and leaves at alone, since the last clip under this column
        // may continue under the next.
        for (std::size_t i = at; i < shown.size() && shown[i].clip.offset < t1; ++i) {
            const Shown &s = shown[i];
            const std::int64_t from = std::max(t0, s.clip.offset);
            const std::int64_t to = std::min(t1, s.clip.offset + s.clip.length);
            if (from >= to)
                continue;
            // Timeline time to the file's samples; a clip near the latest time stays within it.
            const double rate = s.peaks->sampleRate / 10'000'000.0;
            // A clip placed at 50 s that begins 20 s into its file shows, at 53 s on the timeline,
            // the samples at 23 s of the file.
            const std::int64_t fileFrom = platform::addSaturated(s.clip.start, from - s.clip.offset);
            const std::int64_t fileTo = platform::addSaturated(s.clip.start, to - s.clip.offset);
            std::int16_t low = 0;
            std::int16_t high = 0;
            // The end is raised by one so that a column narrower than a sample still asks for one.
            // At 48 kHz, 1'000'500 to 1'000'600 gives 4802.4 and 4802.88, which become 4802 and
            // 4803.
            if (!s.peaks->range(static_cast<std::int64_t>(fileFrom * rate), static_cast<std::int64_t>(fileTo * rate) + 1,
                                low, high))
                continue;
            const double h = std::min(1.0, high * s.gain / 32767.0);
            const double l = std::max(-1.0, low * s.gain / 32767.0);
            // The first file sets both bounds outright. Comparing with the initial 0.0 would
            // stretch a column to the centre line when all its samples lie on one side.
            top = drawn ? std::max(top, h) : h;
            bottom = drawn ? std::min(bottom, l) : l;
            drawn = true;
        }
        if (!drawn)
            continue;
        // Positive samples go up, towards smaller y. With half at 20, a top of 0.5 ends 10 pixels
        // above the middle and a bottom of -0.25 ends 5 below.
        const int y0 = mid - static_cast<int>(std::lround(top * half));
        const int y1 = mid - static_cast<int>(std::lround(bottom * half));
        p.drawLine(x, y0, x, std::max(y0, y1));
    }
}

void SliderWidget::paintBand(QPainter &p, const QRect &r)
{
    // Each pixel column takes the look of the interval under it; the band and the shade over the
    // rows above are written pixel by pixel into two images and blitted, so that thousands of
    // narrow intervals cost no more than a few wide ones.
    enum : std::uint8_t { None = 0, Kept = 1, Cut = 2, Collapsed = 3, Selected = 0x10, Silent = 0x20 };
    const int w = width();
    if (w <= 0 || r.height() <= 0)
        return;
    std::int32_t selectedNumber = -1;
    std::int32_t state = SelectionNone;
    m_model.GetSelection(selectedNumber, state);
    // Another kind of selection may carry a number too; -1 matches no interval index.
    if (state != SelectionInterval)
        selectedNumber = -1;
    // One byte per column: the low four bits hold the look, and Selected and Silent are flags
    // above them. Hence the look is read with & 0x0F.
    std::vector<std::uint8_t> kind(static_cast<std::size_t>(w), None);
    for (std::int32_t i = 0; i < m_model.GetIntervalCount(); ++i) {
        SliderIntervalInfo info;
        if (FAILED(m_model.GetInterval(i, info)))
            continue;
        // Rounding outwards gives a narrow interval at least one column: 10.2 to 10.4 becomes 10
        // to 11. The clipping to the widget keeps the fill below inside the vector.
        const int x0 = std::max(0, static_cast<int>(std::floor(m_axis.toX(info.start))));
        const int x1 = std::min(w, static_cast<int>(std::ceil(m_axis.toX(info.end))));
        if (x1 <= x0)
            continue;
        // A read-only interval looks collapsed whether or not it is kept.
        std::uint8_t k = (info.flags & IntervalBit::ReadOnly) ? Collapsed : info.kept ? Kept : Cut;
        if (i == selectedNumber)
            k |= Selected;
        if (info.flags & IntervalBit::Silence)
            k |= Silent;
        // The whole byte is replaced, so where two intervals share a column the later one decides
        // both look and flags.
        std::fill(kind.begin() + x0, kind.begin() + x1, k);
    }

    const QRgb kept = kKept.rgb();
    const QRgb cut = kCut.rgb();
    const QRgb hatch = QColor(0x31, 0x31, 0x31).rgb();
    const QRgb selected = kSelected.rgb();
    const QRgb selectedCut = kSelected.darker(130).rgb();
    const QRgb collapsedBack = QColor(0x26, 0x26, 0x26).rgb();
    const QRgb collapsedLine = kCollapsed.rgb();
    const QRgb silentLine = QColor(0x1A, 0x1A, 0x1A).rgb();
    // Takes y in widget coordinates. Both callers add the top of their image, so the hatching of a
    // collapsed interval runs unbroken from the upper rows into the band.
    auto colourAt = [&](std::uint8_t k, int x, int y) -> QRgb {
        const bool stripe = (x + y) % 6 == 0;
        switch (k & 0x0F) {
        case Kept:
            return (k & Selected) ? selected : kept;
        case Cut:
            return stripe ? hatch : ((k & Selected) ? selectedCut : cut);
        case Collapsed:
            return (x + y) % 4 == 0 ? ((k & Selected) ? selected : collapsedLine) : collapsedBack;
        default:
            return qRgb(m_back.red(), m_back.green(), m_back.blue());
        }
    };
    QImage band(w, r.height(), QImage::Format_RGB32);
    // Silent intervals get a dark line one pixel high here: row 10 of a band 20 high.
    const int silentRow = r.height() / 2;
    for (int y = 0; y < r.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(band.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t k = kind[static_cast<std::size_t>(x)];
            line[x] = (k & Silent) && y == silentRow ? silentLine : colourAt(k, x, y + r.top());
        }
    }
    p.drawImage(r.topLeft(), band);

    // Over the strip and the waveform: cut-out parts shaded, collapsed ones hatched.
    const int top = StripRect().top();
    const int aboveHeight = r.top() - top;
    // Nothing to shade when neither row takes up space above the band.
    if (aboveHeight > 0) {
        QImage shade(w, aboveHeight, QImage::Format_ARGB32_Premultiplied);
        // All values written to this image are already valid premultiplied pixels: 0 is
        // transparent, black stays black at any alpha, and the hatch colours are opaque.
        const QRgb dim = qRgba(0, 0, 0, 120);
        for (int y = 0; y < aboveHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(shade.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint8_t k = kind[static_cast<std::size_t>(x)];
                line[x] = (k & 0x0F) == Cut ? dim : (k & 0x0F) == Collapsed ? colourAt(k, x, y + top) : 0;
            }
        }
        p.drawImage(QPoint(0, top), shade);
    }
    p.setPen(QColor(0x1A, 0x1A, 0x1A));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

namespace {

// A marker's flag, drawn once per look and blitted: a pennant right of the stem (left for a marker
// at the right edge), filled in its colour, outlined in white when selected.
const QImage &pennant(bool lit, bool selected, bool left)
{
    // The three choices form an index from 0 to 7; lit and left but not selected is 1 + 4 = 5. The
    // images are shared without a lock, so calls must stay on one thread.
    static QImage cache[8];
    QImage &image = cache[(lit ? 1 : 0) | (selected ? 2 : 0) | (left ? 4 : 0)];
    if (image.isNull()) {
        image = QImage(12, 15, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor colour = lit ? kMarkerLitColour : kMarkerColour;
        // The stem side lies at 0.5 for a flag to the right and at 11 for one to the left, with
        // the tip 10 pixels away.
        const double x = left ? 11.0 : 0.5;
        const double d = left ? -10 : 10;
        QPainterPath path;
        path.moveTo(x, 1);
        path.lineTo(x + d, 7);
        path.lineTo(x, 13);
        path.closeSubpath();
        p.setBrush(colour);
        p.setPen(selected ? QPen(Qt::white, 1.5) : QPen(colour.darker(160), 1));
        p.drawPath(path);
    }
    return image;
}

} // namespace

void SliderWidget::paintMarkers(QPainter &p)
{
    const QRect band = BandRect();
    const QRect flags = FlagRect();
    // Stems in two batches by colour; flags blitted. Where markers share a pixel column the
    // later one is drawn over the earlier.
    QVector<QLine> plain;
    QVector<QLine> lit;
    struct Flag
    {
        int x;
        bool lit;
        bool selected;
        bool left;
    };
    std::vector<Flag> heads;
    // A value no marker can have, so the first one is never taken for a repeat.
    int lastX = std::numeric_limits<int>::min();
    for (std::int32_t i = 0; i < m_model.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (FAILED(m_model.GetMarker(i, info)))
            continue;
        const int x = static_cast<int>(std::lround(m_axis.toX(info.timelineTime)));
        // A flag is 12 pixels wide, so a marker slightly left of the widget can still show part of
        // it.
        if (x < -12 || x > width())
            continue;
        const bool on = info.state == 1;
        const bool selected = info.selected != 0;
        // A plain marker on the column of the one before it would add nothing visible. Lit and
        // selected ones are always kept, since they look different.
        if (x == lastX && !on && !selected)
            continue;
        lastX = x;
        (on ? lit : plain).append(QLine(x, band.top(), x, flags.bottom()));
        // In a widget 400 wide, flags turn left from x = 390 on. They are then drawn 11 pixels
        // further left, which puts their stem side back on x.
        heads.push_back({x, on, selected, x > width() - 11});
    }
    p.setPen(QPen(kMarkerColour, 1));
    p.drawLines(plain);
    // Lit stems go over the plain ones, and all flags over both.
    p.setPen(QPen(kMarkerLitColour, 1));
    p.drawLines(lit);
    for (const Flag &f : heads)
        p.drawImage(f.left ? f.x - 11 : f.x, flags.top(), pennant(f.lit, f.selected, f.left));
}

void SliderWidget::paintCursor(QPainter &p)
{
    // The half pixel centres the one-pixel pen on a column, so the antialiased line stays sharp:
    // 100.3 becomes 100.5.
    const double x = std::round(m_axis.toX(m_model.GetPosition())) + 0.5;
    // The handle reaches 6 pixels to either side, so part of it may show while the line itself is
    // outside.
    if (x < -6 || x > width() + 6)
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kCursorColour, 1));
    p.drawLine(QPointF(x, 0), QPointF(x, FlagRect().bottom()));
    QPainterPath handle;
    handle.moveTo(x - 6, 0);
    handle.lineTo(x + 6, 0);
    handle.lineTo(x + 6, 7);
    handle.lineTo(x, 13);
    handle.lineTo(x - 6, 7);
    handle.closeSubpath();
    p.setBrush(kCursorColour);
    p.setPen(QPen(QColor(0x1A, 0x1A, 0x1A), 1));
    p.drawPath(handle);
    // The caller goes on painting with the same painter, so the hint is put back.
    p.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace slider
