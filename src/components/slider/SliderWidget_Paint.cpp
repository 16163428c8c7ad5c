#include "SliderWidget.h"

#include "AudioPeaks.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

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
const QColor kMarker(0xA6, 0xA6, 0xA6);
const QColor kMarkerLit(0xFC, 0xB9, 0x5F);
const QColor kCursorColour(0xF2, 0xF2, 0xF2);
const QColor kSlot(0x1A, 0x1A, 0x1A);
const QColor kWave(0x8F, 0xC8, 0xE8);

constexpr std::int64_t kSecond = 10'000'000;

// Ruler steps in 100-ns units: labels at least this far apart.
constexpr std::array<std::int64_t, 19> kSteps{
    400'000,        1'000'000,      2'000'000,      5'000'000,       kSecond,          2 * kSecond,
    5 * kSecond,    10 * kSecond,   15 * kSecond,   30 * kSecond,    60 * kSecond,     120 * kSecond,
    300 * kSecond,  600 * kSecond,  900 * kSecond,  1800 * kSecond,  3600 * kSecond,   7200 * kSecond,
    18000 * kSecond};

QFont smallFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    return f;
}

} // namespace

QString SliderWidget::timeText(std::int64_t time, std::int64_t step) const
{
    const std::int64_t totalMs = time / 10'000;
    const std::int64_t h = totalMs / 3'600'000;
    const std::int64_t m = totalMs / 60'000 % 60;
    const std::int64_t s = totalMs / 1000 % 60;
    QString text = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'))
                         : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
    if (m_timeMode == 1) {
        const auto frame = static_cast<std::int64_t>(std::floor(static_cast<double>(time % kSecond) / m_frameDuration));
        text += QStringLiteral(";%1").arg(frame, 2, 10, QChar(u'0'));
    } else if (step < kSecond) {
        text += QStringLiteral(".%1").arg(totalMs % 1000, 3, 10, QChar(u'0'));
    }
    return text;
}

void SliderWidget::paintAll(QPainter &p)
{
    p.fillRect(rect(), m_back);
    if (!m_model.HasSource() || m_model.GetLength() <= 0) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(kInfo);
        p.drawText(rect(), Qt::AlignCenter, m_emptyText);
    } else {
        paintRuler(p, RulerRect());
        if (stripVisible())
            paintStrip(p, StripRect());
        if (waveVisible())
            paintWave(p, WaveRect());
        paintBand(p, BandRect());
        paintMarkers(p);
        paintCursor(p);
    }
    if (!isEnabled())
        p.fillRect(rect(), QColor(0x31, 0x31, 0x31, 150));
}

void SliderWidget::paintRuler(QPainter &p, const QRect &r)
{
    p.fillRect(r, kRulerBack);
    p.setFont(smallFont());
    const QFontMetrics fm(p.font());
    const double perPixel = m_axis.timePerPixel();
    const int labelWidth = fm.horizontalAdvance(timeText(m_model.GetLength(), 1)) + 16;
    std::int64_t step = kSteps.back();
    for (const std::int64_t s : kSteps) {
        if (static_cast<double>(s) / std::max(perPixel, 1e-9) >= labelWidth) {
            step = s;
            break;
        }
    }
    const std::int64_t first = m_axis.visibleStart() / step * step;
    const std::int64_t last = m_axis.visibleEnd();
    const std::int64_t minor = step / 5 > 0 ? step / 5 : step;
    p.setPen(kTick);
    for (std::int64_t t = first; t <= last; t += minor) {
        const int x = static_cast<int>(std::lround(m_axis.toX(t)));
        const bool major = t % step == 0;
        p.drawLine(x, r.bottom() - (major ? 8 : 3), x, r.bottom());
    }
    const QRect label = ModeLabelRect();
    // A label never overlaps the one before it (collapsed bands bring times close together).
    int freeFrom = label.right() + 4;
    p.setPen(kLabel);
    for (std::int64_t t = first; t <= last; t += step) {
        const int x = static_cast<int>(std::lround(m_axis.toX(t)));
        const QString text = timeText(t, step);
        if (x + 3 < freeFrom)
            continue;
        p.drawText(QRect(x + 3, r.top() + 1, labelWidth, r.height() - 9), Qt::AlignLeft | Qt::AlignVCenter, text);
        freeFrom = x + 3 + fm.horizontalAdvance(text) + 6;
    }
    // The time mode switch.
    p.setPen(kTick);
    p.setBrush(m_back);
    p.drawRoundedRect(QRectF(label).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(kLabel);
    p.drawText(label, Qt::AlignCenter, m_timeMode == 1 ? QStringLiteral("frames") : QStringLiteral("time"));
    p.setPen(QColor(0x1A, 0x1A, 0x1A));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void SliderWidget::paintStrip(QPainter &p, const QRect &r)
{
    p.fillRect(r, kSlot);
    // Placeholders until the pictures arrive.
    p.setPen(QColor(0x46, 0x46, 0x46));
    p.setBrush(QColor(0x26, 0x26, 0x26));
    for (const auto &[slot, shot] : stripSlots()) {
        const QRect inner = slot.adjusted(1, 1, -2, -2);
        const QImage picture = m_strip->picture(shot);
        if (picture.isNull())
            p.drawRect(inner);
        else
            p.drawImage(inner, picture);
    }
}

void SliderWidget::paintWave(QPainter &p, const QRect &r)
{
    p.fillRect(r, QColor(0x26, 0x26, 0x26));
    p.setPen(QColor(0x46, 0x46, 0x46));
    const int mid = r.center().y();
    p.drawLine(r.left(), mid, r.right(), mid);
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
        int extreme = 0;
        for (const std::int16_t v : top)
            extreme = std::max(extreme, std::abs(static_cast<int>(v)));
        const double gain = extreme > 0 ? std::min(8.0, 32767.0 / extreme) : 1.0;
        shown.push_back({std::move(clip), std::move(peaks), gain});
    }
    if (shown.empty())
        return;
    const double half = (r.height() - 2) / 2.0;
    p.setPen(kWave);
    std::size_t at = 0;
    for (int x = std::max(r.left(), 0); x <= r.right(); ++x) {
        const std::int64_t t0 = m_axis.toTime(x);
        const std::int64_t t1 = std::max(m_axis.toTime(x + 1), t0 + 1);
        while (at < shown.size() && t0 >= shown[at].clip.offset + shown[at].clip.length)
            ++at;
        if (at == shown.size())
            break;
        const Shown &s = shown[at];
        if (t0 < s.clip.offset)
            continue;
        // Timeline time to the file's samples.
        const double rate = s.peaks->sampleRate / 10'000'000.0;
        const auto from = static_cast<std::int64_t>((s.clip.start + t0 - s.clip.offset) * rate);
        const auto to = static_cast<std::int64_t>((s.clip.start + t1 - s.clip.offset) * rate) + 1;
        std::int16_t low = 0;
        std::int16_t high = 0;
        if (!s.peaks->range(from, to, low, high))
            continue;
        const int top = mid - static_cast<int>(std::lround(std::min(1.0, high * s.gain / 32767.0) * half));
        const int bottom = mid - static_cast<int>(std::lround(std::max(-1.0, low * s.gain / 32767.0) * half));
        p.drawLine(x, top, x, std::max(top, bottom));
    }
}

void SliderWidget::paintBand(QPainter &p, const QRect &r)
{
    std::int32_t selectedNumber = -1;
    std::int32_t state = SelectionNone;
    m_model.GetSelection(selectedNumber, state);
    if (state != SelectionInterval)
        selectedNumber = -1;
    const QRect above(0, StripRect().top(), width(), r.top() - StripRect().top());
    for (std::int32_t i = 0; i < m_model.GetIntervalCount(); ++i) {
        SliderIntervalInfo info;
        if (FAILED(m_model.GetInterval(i, info)))
            continue;
        const double x0 = m_axis.toX(info.start);
        const double x1 = m_axis.toX(info.end);
        if (x1 < 0 || x0 > width())
            continue;
        const QRectF cell(x0, r.top(), x1 - x0, r.height());
        const bool collapsed = info.flags & IntervalBit::ReadOnly;
        if (collapsed) {
            // A narrow hatched band over everything above it.
            const QRectF column(x0, above.top(), x1 - x0, r.bottom() + 1 - above.top());
            p.fillRect(column, QColor(0x26, 0x26, 0x26));
            p.fillRect(column, QBrush(i == selectedNumber ? kSelected : kCollapsed, Qt::BDiagPattern));
            continue;
        }
        if (info.kept) {
            p.fillRect(cell, i == selectedNumber ? kSelected : kKept);
        } else {
            p.fillRect(cell, i == selectedNumber ? kSelected.darker(130) : kCut);
            p.fillRect(cell, QBrush(QColor(0x31, 0x31, 0x31), Qt::BDiagPattern));
            // Cut-out parts are dimmed in the rows above as well.
            if (above.height() > 0)
                p.fillRect(QRectF(x0, above.top(), x1 - x0, above.height()), QColor(0, 0, 0, 120));
        }
        if (info.flags & IntervalBit::Silence) {
            p.setPen(QColor(0x1A, 0x1A, 0x1A));
            p.drawLine(QPointF(x0 + 2, r.center().y()), QPointF(x1 - 2, r.center().y()));
        }
    }
    p.setPen(QColor(0x1A, 0x1A, 0x1A));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void SliderWidget::paintMarkers(QPainter &p)
{
    const QRect band = BandRect();
    const QRect flags = FlagRect();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::int32_t i = 0; i < m_model.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (FAILED(m_model.GetMarker(i, info)))
            continue;
        const double x = std::round(m_axis.toX(info.timelineTime)) + 0.5;
        if (x < -12 || x > width() + 1)
            continue;
        const QColor colour = info.state == 1 ? kMarkerLit : kMarker;
        p.setPen(QPen(colour, 1));
        p.drawLine(QPointF(x, band.top()), QPointF(x, flags.bottom()));
        // The flag: a pennant right of the stem; the end marker's points left so it stays inside.
        const bool left = x > width() - 10;
        const double d = left ? -10 : 10;
        QPainterPath pennant;
        pennant.moveTo(x, flags.top() + 1);
        pennant.lineTo(x + d, flags.top() + 7);
        pennant.lineTo(x, flags.top() + 13);
        pennant.closeSubpath();
        p.setBrush(colour);
        p.setPen(info.selected ? QPen(Qt::white, 1.5) : QPen(colour.darker(160), 1));
        p.drawPath(pennant);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void SliderWidget::paintCursor(QPainter &p)
{
    const double x = std::round(m_axis.toX(m_model.GetPosition())) + 0.5;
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
    p.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace slider
