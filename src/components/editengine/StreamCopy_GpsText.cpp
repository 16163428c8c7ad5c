#include "components/editengine/StreamCopyInternal.h"

#include "core/FileNameUtils.h"

#include <QFileInfo>

namespace editengine {

namespace {

// The time of an NMEA recommended-minimum record ($..RMC: hhmmss.ss and ddmmyy), 100-ns units
// from an arbitrary day; -1 when the line is no such record.
std::int64_t nmeaRecordTime(const QByteArray &line)
{
    if (line.size() < 7 || line[0] != '$' || line.mid(3, 3) != "RMC")
        return -1;
    const QList<QByteArray> fields = line.split(',');
    if (fields.size() < 2 || fields[1].size() < 6)
        return -1;
    bool ok = false;
    const int h = fields[1].left(2).toInt(&ok);
    const int m = ok ? fields[1].mid(2, 2).toInt(&ok) : 0;
    const double sec = ok ? fields[1].mid(4).toDouble(&ok) : 0;
    // Seconds are two digits and a fraction: a damaged record's more (whose time would not fit)
    // times nothing.
    if (!ok || !(sec >= 0 && sec < 100))
        return -1;
    std::int64_t day = 0;
    if (fields.size() > 9 && fields[9].size() == 6) {
        const QDate date(2000 + fields[9].mid(4, 2).toInt(), fields[9].mid(2, 2).toInt(), fields[9].left(2).toInt());
        if (date.isValid())
            day = date.toJulianDay();
    }
    return ((day * 24 + h) * 60 + m) * 60 * kSecond + static_cast<std::int64_t>(sec * kSecond);
}

} // namespace

// The lines of a GPS text file whose records fall in [start, stop) of the file's own time, which
// begins at its first record; lines before the first record go with it.
QByteArray cutGpsLines(const QByteArray &text, std::int64_t start, std::int64_t stop)
{
    QByteArray out;
    std::int64_t first = -1;
    bool keep = true;
    for (const QByteArray &raw : text.split('\n')) {
        if (raw.isEmpty())
            continue;
        const std::int64_t t = nmeaRecordTime(raw.trimmed());
        if (t >= 0) {
            if (first < 0)
                first = t;
            keep = t - first >= start && t - first < stop;
        }
        if (keep && (t >= 0 || first >= 0 || start == 0))
            out += raw + '\n';
    }
    return out;
}

bool isGpsTextGroup(const KVN_TimeLineGroup &group)
{
    if (group.out_type == timeline::OutType::Gps)
        return true;
    if (group.out_type != timeline::OutType::None && group.out_type != timeline::OutType::Raw)
        return false;
    for (const KVN_TimeLineTrack &track : group.tracks)
        for (const KVN_TimeLineClip &clip : track.clips)
            if (!clip.src.isEmpty()) {
                const QString ext = GetFileExtension(clip.src).toLower();
                return ext == QLatin1String("txt") || ext == QLatin1String("gps") || ext == QLatin1String("nmea");
            }
    return false;
}

} // namespace editengine
