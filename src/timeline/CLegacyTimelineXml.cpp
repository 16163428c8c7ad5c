#include "timeline/CLegacyTimelineXml.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/DecimalText.h"
#include "timeline/TimelinesText.h"

#include "core/TimeCodeText.h"
#include "platform/base/Text.h"

#include <QFile>

#include <algorithm>
#include <utility>

using namespace timeline;
using platform::xml::Node;

namespace {

const QLatin1String kRootSignature("<timeline>");

QString legacyAttributeText(const Node &node, const char *name)
{
    QString text;
    (void)CLegacyTimelineXml::GetAttributeText(text, node, QLatin1String(name));
    return text;
}

// Present and readable.
bool readAttribute(const Node &node, const char *name, QString &text)
{
    return CLegacyTimelineXml::GetAttributeText(text, node, QLatin1String(name)) == S_OK;
}

std::int32_t modeFromName(const QString &name)
{
    if (name == QLatin1String("joining"))
        return TaskType::Joining;
    if (name == QLatin1String("multiplexing"))
        return TaskType::Multiplexing;
    if (name == QLatin1String("indexation"))
        return TaskType::Indexation;
    return TaskType::Trimming;
}

// An unknown name leaves the field.
void readLegacyCompatibility(const Node &node, std::int32_t &field)
{
    static const char *const kNames[] = {"original", "GeoVision", "BlueSonicF008", "Undefined"};
    QString name;
    if (!readAttribute(node, "compatibility", name))
        return;
    for (std::int32_t code = 0; code < 4; ++code)
        if (name == QLatin1String(kNames[code]))
            field = code;
}

std::int32_t positionCode(const QString &name)
{
    if (name == QLatin1String("begin"))
        return static_cast<std::int32_t>(Position::Begin);
    if (name == QLatin1String("end"))
        return static_cast<std::int32_t>(Position::End);
    return static_cast<std::int32_t>(Position::None);
}

bool isTimeCodeUnit(const QString &format)
{
    return format.isEmpty() || format == QLatin1String("time10ms");
}

// The video_only and audio_only flags follow from which kinds the track leaves on: a missing
// attribute leaves its kind on. With neither kind on, the track has no flags at all.
std::uint32_t trackFlags(bool videoOn, bool audioOn, std::uint32_t otherFlags)
{
    if (videoOn && audioOn)
        return otherFlags;
    if (videoOn)
        return otherFlags | TrackFlag::VideoOnly;
    if (audioOn)
        return otherFlags | TrackFlag::AudioOnly;
    return 0;
}

} // namespace

bool IsLegacyTimelineFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(60);
    if (platform::hasUtf16LeMark(head))
        return head.size() >= 22 && platform::fromUtf16Le(head.first(22)) == kRootSignature;
    return head.startsWith("<timeline>");
}

std::int32_t LookupLegacyOutType(const QString &name)
{
    static const struct
    {
        const char *name;
        std::int32_t code;
    } kNames[] = {
        {"avi", OutType::Avi},        {"asf", OutType::Asf},          {"wmv", OutType::Asf},
        {"wma", OutType::Asf},        {"mpa", OutType::Mpa},          {"mp3", OutType::Mpa},
        {"mp1", OutType::Mpa},        {"mpg_ps", OutType::MpgPs},     {"mpg_ts", OutType::MpgTs},
        {"mpg_ves", OutType::MpgVes}, {"mpg1_sys", OutType::Mpg1Sys}, {"mpg1_ves", OutType::Mpg1Ves},
        {"wav", OutType::Wav},        {"avc_ves", OutType::AvcVes},   {"matroska", OutType::Matroska},
        {"mp4", OutType::Mp4},        {"raw", OutType::Raw},          {"gif", OutType::Gif},
    };
    for (const auto &entry : kNames)
        if (name == QLatin1String(entry.name))
            return entry.code;
    return OutType::Raw;
}

HRESULT CLegacyTimelineXml::LoadFile(const QString &path)
{
    m_document.reset();
    m_path.clear();
    if (!IsLegacyTimelineFile(path))
        return E_FAIL;
    const QString text = ReadTimelinesText(path);
    if (text.isEmpty())
        return E_FAIL;
    m_document.emplace();
    m_path = path;
    return m_document->loadXml(text) == platform::xml::LoadResult::Loaded ? S_OK : S_FALSE;
}

HRESULT CLegacyTimelineXml::GetAttributeText(QString &text, const Node &node, const QString &name)
{
    return CTimelinesXml::GetAttribute(node, name, text);
}

Node CLegacyTimelineXml::rootElement() const
{
    return m_document ? m_document->selectSingleNode(QStringLiteral("timeline")) : Node();
}

HRESULT CLegacyTimelineXml::GetGroupCount(std::int32_t *count) const
{
    if (!m_document)
        return E_FAIL;
    if (!count)
        return E_POINTER;
    const Node root = rootElement();
    if (root.isNull())
        return E_FAIL;
    *count = CTimelinesXml::CountChildren(root, QStringLiteral("group"));
    return S_OK;
}

HRESULT CLegacyTimelineXml::SelectGroupNode(std::int32_t groupIndex, Node &node) const
{
    node = Node();
    const Node root = rootElement();
    if (root.isNull())
        return E_FAIL;
    std::int32_t seen = 0;
    for (const Node &child : root.childNodes())
        if (child.nodeName() == QLatin1String("group") && seen++ == groupIndex) {
            node = child;
            return S_OK;
        }
    return E_FAIL;
}

HRESULT CLegacyTimelineXml::readPath(const Node &node, const char *name, QString &path) const
{
    QString text;
    const HRESULT hr = GetAttributeText(text, node, QLatin1String(name));
    if (hr != S_OK)
        return hr;
    text = ResolveDocumentPath(m_path, text);
    if (text.size() > kMaxPathLength)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    path = text;
    return S_OK;
}

QList<Node> CLegacyTimelineXml::GroupNodes() const
{
    QList<Node> nodes;
    const Node root = rootElement();
    if (root.isNull())
        return nodes;
    for (Node child = root.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.nodeName() == QLatin1String("group"))
            nodes.append(child);
    return nodes;
}

HRESULT CLegacyTimelineXml::ReadGroup(std::int32_t groupIndex, LegacyTimelineGroup &group)
{
    m_time10ms = false;
    Node element;
    if (SelectGroupNode(groupIndex, element) != S_OK)
        return E_FAIL;
    return ReadGroupElement(element, group);
}

HRESULT CLegacyTimelineXml::ReadGroupElement(const Node &element, LegacyTimelineGroup &group)
{
    m_time10ms = false;
    HRESULT hr = readPath(element, "name", group.name);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;

    QString text;
    if (readAttribute(element, "mode", text))
        group.mode = modeFromName(text);
    readLegacyCompatibility(element, group.compatibility);
    if (readAttribute(element, "out_type", text))
        group.out_type = LookupLegacyOutType(text);

    const QList<Node> children = element.childNodes();
    // The record holds ten tracks; a group with more cannot be read whole.
    if (children.size() > static_cast<qsizetype>(LegacyTimelineGroup::kMaxTracks))
        return E_FAIL;
    group.trackCount = static_cast<std::uint32_t>(children.size());
    HRESULT result = S_OK;
    for (qsizetype t = 0; t < children.size(); ++t) {
        LegacyTimelineTrack &track = group.tracks[static_cast<std::size_t>(t)];
        track = LegacyTimelineTrack();
        hr = readTrack(children[t], group, track);
        if (FAILED(hr))
            return hr;
        if (hr != S_OK)
            result = hr;
    }
    return result;
}

HRESULT CLegacyTimelineXml::readTrack(const Node &element, const LegacyTimelineGroup &group, LegacyTimelineTrack &track)
{
    QString video;
    QString audio;
    const bool videoGiven = readAttribute(element, "video", video);
    const bool audioGiven = readAttribute(element, "audio", audio);
    track.video = videoGiven ? toInt32(video) : (audioGiven ? 0 : 1);
    track.audio = audioGiven ? toInt32(audio) : (videoGiven ? 0 : 1);
    std::uint32_t flags = 0;
    if (toInt32(legacyAttributeText(element, "obey_sample_times")) == 1)
        flags |= TrackFlag::ObeySampleTimes;
    if (toInt32(legacyAttributeText(element, "trim_type")) == 1)
        flags |= TrackFlag::UseSeeking;
    track.flags = trackFlags(!videoGiven || track.video != 0, !audioGiven || track.audio != 0, flags);

    track.text = toInt32(legacyAttributeText(element, "text"));
    const QString accuracy = legacyAttributeText(element, "accuracy");
    track.accuracy = accuracy == QLatin1String("gop") ? 0 : accuracy == QLatin1String("frame") ? 1 : -1;
    readLegacyCompatibility(element, track.compatibility);
    QString splitMode;
    QString splitValue;
    if (readAttribute(element, "as_mode", splitMode) && readAttribute(element, "as_value", splitValue)) {
        if (splitMode == QLatin1String("time")) {
            track.autoSplitMode = 1;
            track.autoSplitValue = ParseTimeCode(splitValue);
        } else if (splitMode == QLatin1String("size")) {
            track.autoSplitMode = 2;
            track.autoSplitValue = ParseSizeText(splitValue);
        }
    }

    QString outType;
    if (readAttribute(element, "out_type", outType)) {
        track.out_type = LookupLegacyOutType(outType);
        // A given type is never 0, so a group without one has 0.
        if (group.out_type != OutType::None && track.out_type != group.out_type)
            return E_FAIL;
    }

    const HRESULT hr = readPath(element, "MPEG2_index_file", track.indexFile);
    if (FAILED(hr))
        return hr;

    const QList<Node> clips = element.childNodes();
    track.clips.reserve(static_cast<std::size_t>(clips.size()));
    track.clipCount = 0;
    HRESULT result = S_OK;
    for (const Node &clipElement : clips) {
        LegacyTimelineClip clip;
        if (readClip(clipElement, clip) == S_OK) {
            track.clips.push_back(std::move(clip));
            ++track.clipCount;
        } else {
            result = S_FALSE;
        }
    }
    return result;
}

HRESULT CLegacyTimelineXml::readClip(const Node &element, LegacyTimelineClip &clip)
{
    const QString format = legacyAttributeText(element, "timeFormat");
    QString start;
    QString stop;
    if (readAttribute(element, "start", start) && readAttribute(element, "stop", stop)) {
        if (format == QLatin1String("100ns_units")) {
            clip.start = toInt64(start);
            clip.stop = toInt64(stop);
        } else if (format == QLatin1String("position")) {
            clip.startPosition = positionCode(start);
            clip.stopPosition = positionCode(stop);
            if (clip.startPosition == 0 || clip.stopPosition == 0)
                return E_FAIL;
        } else if (isTimeCodeUnit(format)) {
            m_time10ms = true;
            clip.start = ParseTimeCode(start);
            clip.stop = ParseTimeCode(stop);
        } else {
            return E_FAIL;
        }
    }
    if (legacyAttributeText(element, "flags") == QLatin1String("audio_silence"))
        clip.flags = 1;
    return readPath(element, "src", clip.src);
}

HRESULT CLegacyTimelineXml::ReadView(KVN_TimeLineView &view) const
{
    const Node root = rootElement();
    const Node viewElement = root.isNull() ? Node() : root.selectSingleNode(QStringLiteral("view"));
    const Node markers = viewElement.isNull() ? Node() : viewElement.selectSingleNode(QStringLiteral("markers"));
    if (markers.isNull())
        return E_FAIL;
    const QList<Node> children = markers.childNodes();
    if (children.isEmpty())
        return S_OK;
    view.SetMarkerCount(static_cast<std::int32_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        KVN_TimeLineMarker &marker = view.markers[static_cast<std::size_t>(i)];
        const QString format = legacyAttributeText(children[i], "timeFormat");
        QString time;
        HRESULT hr = GetAttributeText(time, children[i], QStringLiteral("time"));
        if (hr == S_OK) {
            if (format == QLatin1String("100ns_units")) {
                marker.time = toInt64(time);
            } else if (format == QLatin1String("position")) {
                marker.position = positionCode(time);
                if (marker.position == 0)
                    hr = E_FAIL;
            } else if (isTimeCodeUnit(format)) {
                marker.time = ParseTimeCode(time);
            } else {
                hr = E_FAIL;
            }
        }
        if (hr != S_OK) {
            // Only the markers read before stay; none is left behind as a zero marker.
            view.markers.resize(static_cast<std::size_t>(i));
            return hr;
        }
        const QString flags = legacyAttributeText(children[i], "flags");
        if (flags.contains(QLatin1String("audio_silence")))
            marker.flags += MarkerFlag::AudioSilence;
        if (flags.contains(QLatin1String("select_interval")))
            marker.flags += MarkerFlag::SelectInterval;
        if (flags.contains(QLatin1String("collapse_interval")))
            marker.flags += MarkerFlag::CollapseInterval;
    }
    return S_OK;
}

HRESULT LoadLegacyTimelineFile(const QString &path, std::vector<KVN_TimeLineGroup> &groups)
{
    CLegacyTimelineXml reader;
    HRESULT hr = reader.LoadFile(path);
    if (FAILED(hr))
        return hr;
    std::int32_t count = 0;
    hr = reader.GetGroupCount(&count);
    if (FAILED(hr))
        return hr;
    const QList<Node> elements = reader.GroupNodes();
    for (const Node &element : elements) {
        LegacyTimelineGroup legacy;
        if (FAILED(reader.ReadGroupElement(element, legacy)))
            continue;
        KVN_TimeLineGroup group;
        ConvertLegacyGroup(group, legacy);
        groups.push_back(std::move(group));
        legacy.FreeItems();
    }
    reader.Close();
    return S_OK;
}

HRESULT LoadLegacyTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks)
{
    std::vector<KVN_TimeLineGroup> groups;
    const HRESULT hr = LoadLegacyTimelineFile(path, groups);
    if (FAILED(hr))
        return hr;
    for (const KVN_TimeLineGroup &group : groups) {
        KVN_TimeLine task;
        task.AddGroup(group);
        tasks.push_back(std::move(task));
    }
    return S_OK;
}

void ConvertLegacyGroup(KVN_TimeLineGroup &group, const LegacyTimelineGroup &legacy)
{
    group.output = legacy.name;
    group.out_type = legacy.out_type;
    if (legacy.mode == TaskType::Indexation || legacy.mode == TaskType::Joining) {
        group.SetTaskCount(1);
        group.tasks[0].type = legacy.mode;
    }
    const std::uint32_t trackCount = std::min(legacy.trackCount, LegacyTimelineGroup::kMaxTracks);
    if (trackCount > 0)
        group.SetTrackCount(static_cast<std::int32_t>(trackCount));
    for (std::uint32_t t = 0; t < trackCount; ++t) {
        const LegacyTimelineTrack &from = legacy.tracks[t];
        KVN_TimeLineTrack &track = group.tracks[t];
        track.video = from.video;
        track.audio = from.audio;
        track.accuracy = from.accuracy;
        track.flags = from.flags;
        const std::size_t clipCount =
            std::min(static_cast<std::size_t>(std::max(from.clipCount, 0)), from.clips.size());
        if (clipCount > 0)
            track.SetClipCount(static_cast<std::int32_t>(clipCount));
        for (std::size_t c = 0; c < clipCount; ++c) {
            const LegacyTimelineClip &source = from.clips[c];
            KVN_TimeLineClip &clip = track.clips[c];
            clip.src = source.src;
            if (!from.indexFile.isEmpty())
                clip.index = from.indexFile;
            if (source.flags == 1)
                clip.flags = TrackFlag::AudioSilence;
            if (source.startPosition != 0) {
                clip.timeFormat = TimeUnit::Position;
                clip.start = source.startPosition;
                clip.stop = source.stopPosition;
            } else {
                clip.timeFormat = TimeUnit::Units100ns;
                clip.start = source.start;
                clip.stop = source.stop;
            }
        }
    }
}
