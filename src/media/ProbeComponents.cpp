#include "ProbeComponents.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/graph/MediaGuids.h"

#include <QRegularExpression>

namespace probecomponents {

namespace {

int containerValue(const QString &type)
{
    static const char *const kNames[] = {"mpeg2", "mp4", "mkv", "avi", "flv"};
    for (int i = 0; i < 5; ++i) {
        if (type.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The "type" attribute of the entry text (a later item with the same key overrides).
int entryContainer(const QString &entry)
{
    static const QRegularExpression separators(QStringLiteral("[<;>]"));
    int value = -1;
    bool seen = false;
    for (const QString &item : entry.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0 || item.left(colon) != QLatin1String("type"))
            continue;
        value = containerValue(item.mid(colon + 1));
        seen = true;
    }
    return seen ? value : -1;
}

} // namespace

int demuxVendor(const QString &profile, int container)
{
    qsizetype position = 0;
    while (true) {
        const qsizetype role = profile.indexOf(QLatin1String("dmx"), position);
        if (role < 0)
            return -1;
        position = role + 3;
        const qsizetype underscore = profile.indexOf(u'_', position);
        if (underscore < 0)
            return -1;
        if (entryContainer(profile.mid(position, underscore - position)) != container)
            continue;
        const qsizetype next = profile.indexOf(QLatin1String("__"), underscore + 1);
        const QString code = profile.mid(underscore + 1, next < 0 ? -1 : next - underscore - 1);
        static const char *const kCodes[] = {"EL", "MC", "KV", "MS"};
        for (int i = 0; i < 4; ++i) {
            if (code == QLatin1String(kCodes[i]))
                return i;
        }
        return -1;
    }
}

CLSID demuxClsid(const QString &profile, int container)
{
    const int vendor = demuxVendor(profile, container);
    if ((vendor == 0 || vendor == 1) && container == kContainerMpeg2)
        return GUID::fromString("{136DCBF5-3874-4B70-AE3E-15997D6334F7}");
    if (vendor == 0 && container == kContainerMp4)
        return GUID::fromString("{9A79C4D0-84CC-46F3-824C-BC5793D5596C}");
    if (vendor == 2 && container == kContainerMp4)
        return GUID::fromString("{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}");
    if (vendor == 2 && container == kContainerAvi)
        return GUID::fromString("{C589E763-6942-43AA-8C5B-C501492AF638}");
    if (vendor == 2 && container == kContainerFlv)
        return GUID::fromString("{321A2C0D-60C1-4CAB-9432-5B97F528C95D}");
    if (vendor == 3 && container == kContainerAvi)
        return GUID::fromString("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
    return GUID_NULL;
}

QString componentName(const CLSID &clsid)
{
    static const struct
    {
        const char *clsid;
        const char *name;
    } kNames[] = {
        {"{136DCBF5-3874-4B70-AE3E-15997D6334F7}", "Elecard MPEG Demultiplexer"},
        {"{9A79C4D0-84CC-46F3-824C-BC5793D5596C}", "Elecard MP4 Demultiplexer"},
        {"{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}", "Korvane MP4 Demultiplexer"},
        {"{321A2C0D-60C1-4CAB-9432-5B97F528C95D}", "Korvane FLV Demultiplexer"},
    };
    for (const auto &row : kNames) {
        if (GUID::fromString(row.clsid) == clsid)
            return QString::fromLatin1(row.name);
    }
    return {};
}

HRESULT createFilter(const CLSID &clsid, const QString &, platform::graph::IBaseFilter **filter)
{
    return platform::graph::createInstance(clsid, platform::graph::IID_IBaseFilter, reinterpret_cast<void **>(filter));
}

} // namespace probecomponents
