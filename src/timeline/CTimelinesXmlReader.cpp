// The reading half of CTimelinesXml: the prepared text is parsed by the XML layer and the records
// are filled element by element, each field keeping its initial value where the document is
// silent.

#include "timeline/CTimelinesXml.h"

#include "timeline/DecimalText.h"
#include "timeline/TimelinesText.h"

#include "core/TimeCodeText.h"

#include <QRegularExpression>

#include <limits>
#include <set>
#include <utility>

using namespace timeline;
using platform::xml::Node;

namespace {

// Decimal floating point as the C library reads it, the decimal point always ".": the longest
// number at the start after blanks; 0 when there is none.
double toDouble(const QString &text)
{
    // The match takes only the leading number, so "1.5e" gives 1.5 because an exponent needs
    // digits, and "1,5" gives 1. The caller's test for an empty attribute matters, since blank or
    // wordy text comes back as 0.0 and not as an error.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// A unit name of a task or clip; none or an unknown one is the time-code unit.
std::int32_t timeUnitFromName(const QString &name)
{
    for (std::int32_t unit :
         {TimeUnit::Units100ns, TimeUnit::Time10ms, TimeUnit::Position, TimeUnit::Bytes, TimeUnit::Parts})
        if (name == timeUnitName(unit))
            return unit;
    return TimeUnit::Time10ms;
}

// Position::None doubles as the answer for an unknown word. ReadMarkers turns it into E_FAIL,
// while ReadTask and ReadClip store it as it is, so a misspelt position there is kept as no
// position.
std::int64_t positionFromName(const QString &name)
{
    if (name == QLatin1String("begin"))
        return Position::Begin;
    if (name == QLatin1String("end"))
        return Position::End;
    return Position::None;
}

// The names from outTypeName are tried before the aliases, so an alias cannot take over a name
// that the main table knows. The loop steps through the codes from Avi to Last one by one, so that
// range has to stay contiguous. An unknown name gives Raw, which means a caller that wants to keep
// its own value must test for empty text first, as ReadGroup does.
std::int32_t outTypeFromName(const QString &name)
{
    static const struct
    {
        const char *name;
        std::int32_t code;
    } kAliases[] = {{"wmv", OutType::Asf}, {"wma", OutType::Asf}, {"mp3", OutType::Mpa}, {"mp1", OutType::Mpa}};
    for (std::int32_t code = OutType::Avi; code <= OutType::Last; ++code)
        if (name == outTypeName(code))
            return code;
    for (const auto &alias : kAliases)
        if (name == QLatin1String(alias.name))
            return alias.code;
    return OutType::Raw;
}

// The compatibility code of a name, or nullopt for an unknown name.
std::optional<std::int32_t> compatibilityFromName(const QString &name)
{
    for (std::int32_t code = Compatibility::Original; code <= Compatibility::Undefined; ++code)
        if (name == compatibilityName(code))
            return code;
    return std::nullopt;
}

// The attribute's text; empty when it is missing or cannot be unescaped.
QString attributeText(const Node &element, const char *name)
{
    // The result can be dropped because GetAttribute clears the text before anything else. The
    // price is that callers see missing, empty and badly escaped attributes as the same empty
    // string.
    QString text;
    (void)CTimelinesXml::GetAttribute(element, QLatin1String(name), text);
    return text;
}

// Reads a stream number attribute when it is present and not empty.
void readStream(const Node &element, const char *name, std::int32_t &field)
{
    const QString text = attributeText(element, name);
    // An explicit "0" is not empty and does overwrite the field, so stream 0 stays distinct from a
    // stream the document does not name.
    if (!text.isEmpty())
        field = toInt32(text);
}

// Reads a compatibility name: none or empty is "original", an unknown name leaves the field.
void readCompatibility(const Node &element, std::int32_t &field)
{
    const QString name = attributeText(element, "compatibility");
    if (name.isEmpty())
        field = Compatibility::Original;
    else if (const auto code = compatibilityFromName(name))
        field = *code;
}

// Reads the direct children named `name` into the records, which the caller has sized to their
// number; the first failed read ends it. One pass over the children: a list of thousands of clips
// reads in linear time.
template <typename Record, typename Read>
HRESULT readChildren(const Node &element, const QString &name, std::vector<Record> &records, Read read)
{
    // The records must be sized with the same rule used here, direct children of exactly this
    // name, which is what CountChildren applies. With three records and two matching children the
    // walk ends at i = 2 and returns E_FAIL. With no records the loop does not run and the result
    // is S_OK.
    std::size_t i = 0;
    for (Node child = element.firstChild(); !child.isNull() && i < records.size(); child = child.nextSibling()) {
        if (child.nodeName() != name)
            continue;
        const HRESULT hr = read(child, records[i++]);
        // Any result other than S_OK stops the walk, S_FALSE included, and the records after this
        // one keep their initial values.
        if (hr != S_OK)
            return hr;
    }
    return i == records.size() ? S_OK : E_FAIL;
}

// The count is passed by reference so that it runs on through the recursion. Take a parent with
// children A and B, both of the wanted name, where A holds a nested C of that name: index 0 is A,
// 1 is B and 2 is C. This is not document order, in which C would come before B. On failure the
// node is left untouched, so FindNode empties it beforehand.
bool findNodeCounting(const Node &parent, const QString &name, int index, int &count, Node &node)
{
    const QList<Node> children = parent.childNodes();
    for (const Node &child : children)
        if (child.nodeName() == name) {
            if (count == index) {
                node = child;
                return true;
            }
            ++count;
        }
    // Subtrees are entered only once the direct children are used up, so a near element wins over
    // a deeper one that comes earlier in the text. A child that matched is searched as well.
    for (const Node &child : children)
        if (findNodeCounting(child, name, index, count, node))
            return true;
    return false;
}

// Every node named `name` below the parent, in the order FindNode counts them.
void collectNodes(const Node &parent, const QString &name, QList<Node> &nodes)
{
    // The order must stay the same as in findNodeCounting, because indexes and collected lists are
    // used for the same nodes. Collecting once also avoids the repeated walk from the start that
    // one FindNode call per index would cost.
    const QList<Node> children = parent.childNodes();
    for (const Node &child : children)
        if (child.nodeName() == name)
            nodes.append(child);
    for (const Node &child : children)
        collectNodes(child, name, nodes);
}

} // namespace

HRESULT CTimelinesXml::LoadFile(const QString &path)
{
    // The old state goes first, so after a refused file the queries find no document and fail,
    // rather than answering from the file loaded before. It also keeps a stale folder from
    // anchoring relative paths.
    m_document.reset();
    m_path.clear();
    m_errorText.clear();
    if (!IsTimelinesFile(path))
        return E_FAIL;
    m_document.emplace();
    const QString text = ReadTimelinesText(path);
    m_path = path;
    return m_document->loadXml(text) == platform::xml::LoadResult::Loaded ? S_OK : S_FALSE;
}

HRESULT CTimelinesXml::LoadString(const QString &text)
{
    m_document.emplace();
    // With no file path there is no folder to join, which is what leaves relative paths relative.
    // Clearing it matters when the same object loaded a file earlier.
    m_path.clear();
    m_errorText.clear();
    QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    // For a text starting with <?xml version="1.0"?>, the declaration is at 0 and its end mark at
    // 19, so 19 + 2 - 0 = 21 characters are removed. Without an end mark the second search gives
    // -1, the test fails and the text goes to the parser uncut.
    const qsizetype declaration = body.indexOf(QLatin1String("<?xml"));
    if (declaration >= 0) {
        const qsizetype end = body.indexOf(QLatin1String("?>"));
        if (end > declaration)
            body.remove(declaration, end + 2 - declaration);
    }
    return m_document->loadXml(PrepareWideText(body)) == platform::xml::LoadResult::Loaded ? S_OK : S_FALSE;
}

HRESULT CTimelinesXml::GetAttribute(const Node &element, const QString &name, QString &text)
{
    text.clear();
    // Loops over childNodes() may hand in nodes that are not elements. Answering S_FALSE with
    // empty text lets such loops treat them as elements without the attribute.
    if (!element.isElement())
        return S_FALSE;
    const std::optional<QString> value = element.attribute(name);
    if (!value)
        return S_FALSE;
    return DecodeAttributeValue(*value, text);
}

HRESULT CTimelinesXml::FindNode(const Node &parent, const QString &name, int index, Node &node)
{
    // The node is emptied first so that E_FAIL comes with a null node, not with the result of an
    // earlier search. A negative index matches nothing and fails the same way.
    int count = 0;
    node = Node();
    return findNodeCounting(parent, name, index, count, node) ? S_OK : E_FAIL;
}

int CTimelinesXml::CountChildren(const Node &parent, const QString &name)
{
    // Only direct children count, unlike CountTimelineNodes, which goes through the whole subtree.
    // The result sizes the record lists for readChildren, so the two must keep agreeing on what is
    // counted.
    int count = 0;
    for (const Node &child : parent.childNodes())
        if (child.nodeName() == name)
            ++count;
    return count;
}

QString CTimelinesXml::ResolvePath(const QString &text) const
{
    return ResolveDocumentPath(m_path, text);
}

HRESULT CTimelinesXml::GetTimelineNode(const QString &name, int index, Node &node) const
{
    node = Node();
    if (!m_document)
        return E_FAIL;
    const Node root = m_document->selectSingleNode(QStringLiteral("timelines"));
    if (root.isNull())
        return E_FAIL;
    // The root needs its own case because FindNode looks below the node it is given and would not
    // find the root itself. There is one root, so only index 0 is accepted.
    if (name == QLatin1String("timelines")) {
        if (index != 0)
            return E_FAIL;
        node = root;
        return S_OK;
    }
    return FindNode(root, name, index, node);
}

int CTimelinesXml::CountTimelineNodes(const QString &name) const
{
    // Counting goes through the collected list so that the valid indexes for GetTimelineNode are
    // exactly 0 to the count minus 1, nested elements included. Without a document the list stays
    // empty and the count is 0.
    QList<Node> nodes;
    CollectTimelineNodes(name, nodes);
    return static_cast<int>(nodes.size());
}

void CTimelinesXml::CollectTimelineNodes(const QString &name, QList<Node> &nodes) const
{
    Node root;
    if (GetTimelineNode(QStringLiteral("timelines"), 0, root) != S_OK)
        return;
    if (name == QLatin1String("timelines"))
        nodes.append(root);
    else
        collectNodes(root, name, nodes);
}

QString CTimelinesXml::ReadClipSource(const Node &element) const
{
    return ResolvePath(attributeText(element, "src"));
}

HRESULT CTimelinesXml::ReadPath(const Node &element, const char *name, bool resolve, QString &field)
{
    QString text = attributeText(element, name);
    // An absent path is no error: the field keeps its value and the caller reads on.
    if (text.isEmpty())
        return S_OK;
    if (resolve)
        text = ResolvePath(text);
    // The length is tested after resolving, so the document's folder counts too: a short relative
    // name can be refused when the file lies in a deep folder. Exactly kMaxPathLength units still
    // pass. A refused path leaves the field unchanged and sets the error text.
    if (text.size() > kMaxPathLength) {
        m_errorText = PathTooLongText(text);
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    field = text;
    return S_OK;
}

HRESULT CTimelinesXml::ReadTimeline(KVN_TimeLine &timeline)
{
    Node element;
    const HRESULT hr = GetTimelineNode(QStringLiteral("timeline"), 0, element);
    if (hr != S_OK)
        return hr;
    return ParseTimeline(element, timeline);
}

HRESULT CTimelinesXml::ParseTimeline(const Node &element, KVN_TimeLine &timeline)
{
    HRESULT refused = S_OK; // a path too long for the records, reported after what could be read

    Node viewElement;
    if (FindNode(element, QStringLiteral("view"), 0, viewElement) == S_OK) {
        // The view is read into a local record first, so one that fails halfway does not replace
        // the view the timeline already has. An error other than an over-long path, such as a
        // marker with an unknown unit, drops the view alone and the groups are still read.
        KVN_TimeLineView view;
        const HRESULT hr = ReadView(viewElement, view);
        if (SUCCEEDED(hr)) {
            timeline.ResetView();
            timeline.view->Assign(view);
        } else if (hr == HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)) {
            refused = hr;
        }
    }

    // Groups are taken from any depth below the timeline, not just from its direct children.
    QList<Node> groupElements;
    collectNodes(element, QStringLiteral("group"), groupElements);
    for (const Node &groupElement : std::as_const(groupElements)) {
        KVN_TimeLineGroup group;
        const HRESULT hr = ReadGroup(groupElement, group);
        if (SUCCEEDED(hr))
            timeline.AddGroup(group);
        if (hr == HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE))
            refused = hr;
        // The first group that does not read cleanly ends the list. With three groups and an
        // over-long output path in the second, the first is appended, the second is dropped, the
        // third is not looked at, and the path error is returned.
        if (hr != S_OK)
            break;
    }
    return refused;
}

HRESULT CTimelinesXml::ReadGroup(const Node &element, KVN_TimeLineGroup &group)
{
    // The paths come first, each read only if the one before succeeded, so an over-long one ends
    // the group before any track is parsed. Only the output path is resolved against the
    // document's folder; outmask and outdir are kept as written.
    HRESULT hr = ReadPath(element, "output", true, group.output);
    if (SUCCEEDED(hr))
        hr = ReadPath(element, "outmask", false, group.outmask);
    if (SUCCEEDED(hr))
        hr = ReadPath(element, "outdir", false, group.outdir);
    if (FAILED(hr))
        return hr;

    const QString outType = attributeText(element, "out_type");
    if (!outType.isEmpty())
        group.out_type = outTypeFromName(outType);
    readCompatibility(element, group.compatibility);

    const QString track = QStringLiteral("track");
    // The list gets its full size before reading, since readChildren fills existing records and
    // does not add any.
    group.SetTrackCount(CountChildren(element, track));
    hr = readChildren(element, track, group.tracks,
                      [this](const Node &child, KVN_TimeLineTrack &record) { return ReadTrack(child, record); });
    if (hr != S_OK)
        return hr;

    // Tasks are read whether or not the group has tracks (a demultiplexing or indexing job may
    // have none).
    const QString task = QStringLiteral("task");
    group.SetTaskCount(CountChildren(element, task));
    return readChildren(element, task, group.tasks,
                        [this](const Node &child, KVN_TimeLineTask &record) { return ReadTask(child, record); });
}

HRESULT CTimelinesXml::ReadTask(const Node &element, KVN_TimeLineTask &task)
{
    const QString type = attributeText(element, "type");
    // Trimming is set before the names are compared, so a missing or unknown type reads as
    // trimming.
    task.type = TaskType::Trimming;
    for (std::int32_t code : {TaskType::Joining, TaskType::Multiplexing, TaskType::Demultiplexing, TaskType::Indexation,
                              TaskType::Autosplit})
        if (type == taskTypeName(code))
            task.type = code;

    const QString time = attributeText(element, "time");
    // Leaving here skips the unit as well: a task without a time keeps the initial timeFormat even
    // when the attribute is present.
    if (time.isEmpty())
        return S_OK;
    task.timeFormat = timeUnitFromName(attributeText(element, "timeFormat"));
    switch (task.timeFormat) {
    case TimeUnit::Time10ms:
        task.time = ParseTimeCode(time);
        break;
    case TimeUnit::Position:
        task.time = positionFromName(time);
        break;
    // The 100 ns, byte and part units all hold plain integers for a task. ReadClip differs here,
    // as it ignores times in bytes and parts.
    default:
        task.time = toInt64(time);
        break;
    }
    return S_OK;
}

HRESULT CTimelinesXml::ReadTrack(const Node &element, KVN_TimeLineTrack &track)
{
    readCompatibility(element, track.compatibility);
    readStream(element, "video", track.video);
    readStream(element, "audio", track.audio);
    readStream(element, "text", track.text);

    ReadAdditionalParams(element, track);
    ReadTrackFlags(element, track);

    const QString accuracy = attributeText(element, "accuracy");
    // Any other word, or none, leaves the accuracy as the record was constructed.
    if (accuracy == accuracyName(Accuracy::Gop))
        track.accuracy = Accuracy::Gop;
    else if (accuracy == accuracyName(Accuracy::Frame))
        track.accuracy = Accuracy::Frame;

    const QString clipName = QStringLiteral("clip");
    const int clips = CountChildren(element, clipName);
    // A track without clip elements keeps its clip list as constructed, and the completing call
    // below is still made. A clip that fails returns before that call, so the track is then left
    // incomplete.
    if (clips > 0) {
        track.SetClipCount(clips);
        const HRESULT hr =
            readChildren(element, clipName, track.clips,
                         [this](const Node &child, KVN_TimeLineClip &record) { return ReadClip(child, record); });
        if (hr != S_OK)
            return hr;
    }
    // What a clip leaves open comes from its track.
    track.CompleteAsRead();
    return S_OK;
}

void CTimelinesXml::ReadTrackFlags(const Node &element, KVN_TimeLineTrack &track)
{
    // The writer's word and the older number both mean seeking.
    const QString trimType = attributeText(element, "trim_type");
    // Flags are only added here, so bits already set in the record survive, and "0" or a missing
    // attribute does not clear one.
    if (toInt32(trimType) == 1 || trimType == QLatin1String("use_seeking"))
        track.flags |= TrackFlag::UseSeeking;
    if (toInt32(attributeText(element, "obey_sample_times")) == 1)
        track.flags |= TrackFlag::ObeySampleTimes;
    // Names are looked for anywhere in the text; none is part of another.
    const QString flags = attributeText(element, "flags");
    for (const FlagName &flag : kTrackFlagNames)
        if (flags.contains(QLatin1String(flag.name)))
            track.flags |= flag.bit;
}

void CTimelinesXml::ReadAdditionalParams(const Node &element, KVN_TimeLineTrack &track)
{
    // The further streams of a track are the additional_param lines between it and the next track.
    std::set<std::int32_t> video, audio, text;
    // The parameters belong to the track before them by position alone, so the walk has to stop at
    // the next track or it would take over that track's streams. Other elements in between are
    // passed over. Lines with audio 2, 1 and 2 again give extraAudio {1, 2}, as the set sorts and
    // removes repeats.
    for (Node sibling = element.nextSibling(); !sibling.isNull(); sibling = sibling.nextSibling()) {
        const QString name = sibling.nodeName();
        if (name == QLatin1String("track"))
            break;
        if (name != QLatin1String("additional_param"))
            continue;
        const std::pair<const char *, std::set<std::int32_t> *> kinds[] = {
            {"video", &video}, {"audio", &audio}, {"text", &text}};
        // One additional_param may name a video, an audio and a text stream at once, so all three
        // attributes are tried on each line.
        for (const auto &[kind, values] : kinds) {
            const QString value = attributeText(sibling, kind);
            if (!value.isEmpty())
                values->insert(toInt32(value));
        }
    }
    track.extraVideo.assign(video.begin(), video.end());
    track.extraAudio.assign(audio.begin(), audio.end());
    track.extraText.assign(text.begin(), text.end());
}

HRESULT CTimelinesXml::ReadClip(const Node &element, KVN_TimeLineClip &clip)
{
    // The unit has to be known before start and stop can be read, since the same text means
    // different things under each. There is no test for empty times as in ReadTask; under the
    // position unit a missing one becomes Position::None.
    clip.timeFormat = timeUnitFromName(attributeText(element, "timeFormat"));
    const QString start = attributeText(element, "start");
    const QString stop = attributeText(element, "stop");
    switch (clip.timeFormat) {
    case TimeUnit::Time10ms:
        clip.start = ParseTimeCode(start);
        clip.stop = ParseTimeCode(stop);
        break;
    case TimeUnit::Units100ns:
        clip.start = toInt64(start);
        clip.stop = toInt64(stop);
        break;
    case TimeUnit::Position:
        clip.start = positionFromName(start);
        clip.stop = positionFromName(stop);
        break;
    default: // byte and part units carry no clip times
        break;
    }
    readStream(element, "video", clip.video);
    readStream(element, "audio", clip.audio);
    readStream(element, "text", clip.text);

    HRESULT hr = ReadPath(element, "src", true, clip.src);
    if (SUCCEEDED(hr))
        hr = ReadPath(element, "index", true, clip.index);
    // The clip is partly filled at this point. That does no harm in ParseTimeline, because the
    // error travels up through the track and the whole group is left out.
    if (FAILED(hr))
        return hr;
    if (attributeText(element, "flags").contains(QLatin1String("audio_silence")))
        clip.flags |= TrackFlag::AudioSilence;
    return S_OK;
}

HRESULT CTimelinesXml::ReadView(const Node &element, KVN_TimeLineView &view)
{
    // One node serves every section in turn, which works because FindNode empties it before each
    // search. A section that is absent leaves its part of the view at the initial values.
    Node part;
    if (FindNode(element, QStringLiteral("markers"), 0, part) == S_OK) {
        const HRESULT hr = ReadMarkers(part, view);
        if (hr != S_OK)
            return hr;
    }

    if (FindNode(element, QStringLiteral("slider"), 0, part) == S_OK) {
        const QString time = attributeText(part, "time");
        // The slider time is read as a plain integer with no unit attribute, whereas a marker
        // without a unit is read as a time code.
        if (!time.isEmpty())
            view.sliderTime = toInt64(time);
    }

    if (FindNode(element, QStringLiteral("timeline_presentation"), 0, part) == S_OK) {
        KVN_TimeLinePresentation &presentation = view.presentation;
        QString value = attributeText(part, "scale");
        if (!value.isEmpty())
            presentation.scale = toDouble(value);
        value = attributeText(part, "scroll");
        if (!value.isEmpty())
            presentation.scroll = toInt64(value);
        value = attributeText(part, "thumbnails");
        if (!value.isEmpty())
            presentation.thumbnails = toInt32(value);
        value = attributeText(part, "audio_waveform");
        if (!value.isEmpty())
            presentation.audio_waveform = toInt32(value);
        value = attributeText(part, "mode");
        // A mode that is present but unknown resets to None, while a missing one keeps the initial
        // mode. Case is ignored, so "Cut" and "cut" are the same.
        if (!value.isEmpty()) {
            if (value.compare(QLatin1String("cut"), Qt::CaseInsensitive) == 0)
                presentation.mode = PresentationMode::Cut;
            else if (value.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0)
                presentation.mode = PresentationMode::Keep;
            else
                presentation.mode = PresentationMode::None;
        }
    }

    if (FindNode(element, QStringLiteral("preview_streams"), 0, part) == S_OK) {
        // The record is made only when the element exists, so a null pointer goes on meaning that
        // the document named no preview streams.
        if (!view.previewStreams)
            view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
        readStream(part, "video", view.previewStreams->video);
        readStream(part, "audio", view.previewStreams->audio);
        readStream(part, "text", view.previewStreams->text);
    }

    if (FindNode(element, QStringLiteral("media_library"), 0, part) == S_OK) {
        // The pointer itself is passed by reference, so that the list is created only for an
        // element that is there.
        const HRESULT hr = ReadFileList(part, view.mediaLibrary);
        if (hr != S_OK)
            return hr;
    }
    if (FindNode(element, QStringLiteral("timeline_files"), 0, part) == S_OK) {
        const HRESULT hr = ReadFileList(part, view.timelineFiles);
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT CTimelinesXml::ReadMarkers(const Node &element, KVN_TimeLineView &view)
{
    // A marker without a time is skipped: it must not become a marker at 0.
    std::vector<KVN_TimeLineMarker> markers;
    // Element names are not checked: any child with a time counts as a marker.
    for (const Node &child : element.childNodes()) {
        const QString time = attributeText(child, "time");
        if (time.isEmpty())
            continue;
        KVN_TimeLineMarker marker;
        const QString format = attributeText(child, "timeFormat");
        // The unit is compared by hand because timeUnitFromName would turn an unknown unit into a
        // time code and place the marker at a wrong time. Bytes and parts end in E_FAIL along with
        // unknown names.
        if (format == timeUnitName(TimeUnit::Units100ns)) {
            marker.time = toInt64(time);
        } else if (format.isEmpty() || format == timeUnitName(TimeUnit::Time10ms)) {
            marker.time = ParseTimeCode(time);
        } else if (format == timeUnitName(TimeUnit::Position)) {
            // A marker at "begin" or "end" is held in its position field and its time keeps the
            // initial value, so users of a marker must look at both.
            marker.position = static_cast<std::int32_t>(positionFromName(time));
            if (marker.position == Position::None)
                return E_FAIL;
        } else {
            return E_FAIL;
        }
        const QString flags = attributeText(child, "flags");
        if (flags.contains(QLatin1String("audio_silence")))
            marker.flags |= MarkerFlag::AudioSilence;
        if (flags.contains(QLatin1String("select_interval")))
            marker.flags |= MarkerFlag::SelectInterval;
        if (flags.contains(QLatin1String("collapse_interval")))
            marker.flags |= MarkerFlag::CollapseInterval;
        markers.push_back(marker);
    }
    // The list is handed over only when every marker was read, so an error above leaves the view's
    // markers as they were.
    view.markers = std::move(markers);
    return S_OK;
}

HRESULT CTimelinesXml::ReadFileList(const Node &element, std::unique_ptr<KVN_TimeLineFileList> &list)
{
    if (!list)
        list = std::make_unique<KVN_TimeLineFileList>();
    list->name.clear();
    HRESULT hr = ReadPath(element, "name", false, list->name);
    if (FAILED(hr))
        return hr;
    const QList<Node> children = element.childNodes();
    if (children.isEmpty())
        return S_OK;
    // Every child gets an entry whatever its name, which keeps entry i and child i in step below.
    // A child without src or index leaves those paths at their initial values.
    list->SetCount(static_cast<std::int32_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        KVN_TimeLineFileEntry &entry = list->entries[i];
        hr = ReadPath(children[i], "src", true, entry.src);
        if (SUCCEEDED(hr))
            hr = ReadPath(children[i], "index", true, entry.index);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT LoadTimelineList(const QString &path, std::vector<KVN_TimeLine> &list, QString *errorText)
{
    CTimelinesXml xml;
    const HRESULT loaded = xml.LoadFile(path);
    // Errors from loading are passed on without touching errorText, so a caller that shows it
    // should set it empty beforehand.
    if (FAILED(loaded))
        return loaded;
    if (loaded != S_OK) // not well formed: an error, never an empty list
        return E_FAIL;

    // Records gather here first, so that a path error in the third timeline does not leave the
    // first two in the caller's list.
    std::vector<KVN_TimeLine> read;
    QList<Node> elements;
    // A well-formed file without timeline elements gives an empty list here and ends in S_OK with
    // nothing appended.
    xml.CollectTimelineNodes(QStringLiteral("timeline"), elements);
    for (const Node &element : std::as_const(elements)) {
        KVN_TimeLine timeline;
        const HRESULT hr = xml.ParseTimeline(element, timeline);
        if (FAILED(hr)) {
            if (errorText)
                *errorText = xml.GetErrorText();
            return hr;
        }
        read.push_back(std::move(timeline));
    }
    for (KVN_TimeLine &timeline : read)
        list.push_back(std::move(timeline));
    return S_OK;
}
