/*
 * Builds the save dialog's filter string together with a table saying what each filter writes, and
 * answers lookups on both. The two are filled in step, so the nth description and pattern pair
 * belongs to table index n. BuildSaveFilterString comes first: it adds whole-file filters for the
 * source's type, then filters for single kinds of stream, then GIF and "All Files".
 * PreselectFilter can then suggest an index, and once selectedIndex is set the table's getters
 * report that entry's format and stream mode.
 */
#include "editing/OutputFormats.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "media/CMediaTypeChecker.h"
#include "media/MediaSubtypes.h"
#include "media/ProbeIds.h"
#include "platform/graph/MediaType.h"
#include "timeline/TimelineCodes.h"

namespace editing {

int OutputFilterTable::FindFilterByFormat(std::int32_t format) const
{
    // The map iterates in ascending index order, so when several entries write the same format the
    // lowest index wins.
    for (const auto &[index, entry] : entries)
        if (entry.format == format)
            return index;
    return -1;
}

std::int32_t OutputFilterTable::GetSelectedFormatFlag() const
{
    // Built indices start at 1, so the default selectedIndex of 0 finds no entry and gives 0.
    const auto it = entries.find(selectedIndex);
    return it == entries.end() ? 0 : it->second.format;
}

std::int32_t OutputFilterTable::GetSelectedStreamMode() const
{
    // A missing selection gives 0, which is also the mode for all streams, so the caller cannot
    // tell the two apart from this value.
    const auto it = entries.find(selectedIndex);
    return it == entries.end() ? 0 : it->second.streamMode;
}

namespace {

// Keeps text and table in step by letting add() be the one place that creates a pair and its
// entry. It holds references to the probe and the table, so both must outlive it.
class FilterBuilder
{
public:
    FilterBuilder(const CMediaTypeChecker &probe, OutputFilterTable &table) : m_probe(probe), m_table(table) {}

    // Appends one pair and its entry; the first pair has no leading "|".
    int add(const QString &description, const QString &pattern, OutputFormatEntry entry)
    {
        if (!m_text.isEmpty())
            m_text += u'|';
        m_text += description + u'|' + pattern;
        // The next index is the entry count plus one: with two entries present, the new pair gets
        // 3. This relies on the table being empty at the start and on entries not being removed in
        // between.
        const int index = static_cast<int>(m_table.entries.size()) + 1;
        m_table.entries[index] = std::move(entry);
        return index;
    }
    // An entry that carries every stream of every kind.
    OutputFormatEntry whole(std::int32_t format) const
    {
        // The stream mode keeps its default of 0, which PreselectFilter uses to recognise
        // whole-file entries.
        OutputFormatEntry entry;
        entry.format = format;
        for (int kind = 0; kind < 3; ++kind) {
            auto &list = entry.streams[kind];
            for (int i = 0; i < m_probe.GetStreamCount(kind); ++i)
                list.push_back(i);
        }
        return entry;
    }
    void addWhole(const QString &description, const QString &pattern, std::int32_t format)
    {
        add(description, pattern, whole(format));
    }
    void addNamed(const char *format, const QString &extension, std::int32_t code)
    {
        // The extension comes without a dot: "MPEG-2 Program Stream (*.%1)" with "ps" becomes
        // "MPEG-2 Program Stream (*.ps)", with the pattern "*.ps".
        const QString description = QString::fromLatin1(format).arg(extension);
        addWhole(description, QStringLiteral("*.") + extension, code);
    }
    // One pair per distinct key; a known key adds the index to its entry.
    void addPerKey(const QString &key, const QString &description, const QString &pattern, std::int32_t format,
                   int kind, std::int32_t index, std::int32_t mode)
    {
        const auto known = m_keys.find(key);
        if (known != m_keys.end()) {
            // The entry keeps the description, format and mode of the first call, and only the
            // stream list grows. If audio streams 0 and 2 share a subtype, they end up in one
            // entry with streams[1] = {0, 2}.
            m_table.entries[known->second].streams[kind].push_back(index);
            return;
        }
        OutputFormatEntry entry;
        entry.format = format;
        entry.streams[kind] = {index};
        entry.streamMode = mode;
        m_keys[key] = add(description, pattern, std::move(entry));
    }

    QString &text() { return m_text; }

private:
    const CMediaTypeChecker &m_probe;
    OutputFilterTable &m_table;
    QString m_text;
    // Maps a subtype's GUID text, or a side file's dotted extension, to the table index of its
    // pair.
    std::map<QString, int> m_keys;
};

GUID subtypeOf(const CMediaTypeChecker &probe, int kind, int index)
{
    platform::graph::MediaType mt;
    // A stream whose media type cannot be read is reported as GUID_NULL, so the loops over streams
    // carry on with the next one.
    if (FAILED(probe.GetStreamMediaType(kind, index, &mt)))
        return GUID_NULL;
    return mt.subtype;
}

void addPerStreamEntries(FilterBuilder &builder, const CMediaTypeChecker &probe, const SideFileTypeProbe &sideFileType)
{
    for (int j = 0; j < probe.GetVideoStreamCount(); ++j) {
        // Streams are grouped by exact subtype, so two different GUIDs that both pass the H.264
        // test get a pair each. A video subtype that passes none of the three tests gets no pair.
        const GUID subtype = subtypeOf(probe, 0, j);
        const QString key = GuidToString(subtype);
        if (IsH264Subtype(subtype))
            builder.addPerKey(key, QStringLiteral("H264 Video Elementary Stream (*.h264)"), QStringLiteral("*.h264"),
                              timeline::OutType::AvcVes, 0, j, 2);
        else if (IsMpeg2Subtype(subtype))
            builder.addPerKey(key, QStringLiteral("MPEG-2 Video Elementary Stream (*.ves)"), QStringLiteral("*.ves"),
                              timeline::OutType::MpgVes, 0, j, 2);
        else if (IsMpeg1Subtype(subtype))
            builder.addPerKey(key, QStringLiteral("MPEG-1 Video Elementary Stream (*.ves)"), QStringLiteral("*.ves"),
                              timeline::OutType::Mpg1Ves, 0, j, 2);
    }
    const QString audioOnly = GetLocalizedString(QStringLiteral("spl_audio_only_files"), QStringLiteral("Audio Only"));
    for (int j = 0; j < probe.GetAudioStreamCount(); ++j) {
        const GUID subtype = subtypeOf(probe, 1, j);
        const QString extension = AudioExtensionForSubtype(subtype);
        // An empty extension means there is no file type to offer for this audio stream alone.
        // Otherwise the extension must bring its own dot, since only "*" is put before it.
        if (extension.isEmpty())
            continue;
        builder.addPerKey(GuidToString(subtype), audioOnly + QStringLiteral(" (*") + extension + u')', u'*' + extension,
                          OutputTypeFromAudioExtension(extension), 1, j, 1);
    }
    const QString textOnly =
        GetLocalizedString(QStringLiteral("spl_text_only_files"), QStringLiteral("Subtitles Only"));
    for (int j = 0; j < probe.GetSubtitleStreamCount(); ++j) {
        const GUID subtype = subtypeOf(probe, 2, j);
        const QString extension = DataExtensionForSubtype(subtype);
        if (extension.isEmpty())
            continue;
        // Unlike side files, embedded subtitles are keyed by subtype, so two subtypes with the
        // same extension stay separate filters.
        builder.addPerKey(GuidToString(subtype), textOnly + QStringLiteral(" (*") + extension + u')', u'*' + extension,
                          OutputTypeFromDataExtension(extension), 2, j, 3);
    }
    for (int i = 0; i < probe.GetSideFileCount(); ++i) {
        const QString path = probe.GetSideFilePath(i);
        // The dot is added here because this extension serves both as the key and, after "*", as
        // the pattern. Two .srt side files therefore share one filter.
        const QString extension = u'.' + GetFileExtension(path);
        // Without a probe function the format is 0. When several side files share an extension,
        // the format of the first one stands.
        const std::int32_t format = sideFileType ? sideFileType(path) : 0;
        builder.addPerKey(extension, textOnly + QStringLiteral(" (*") + extension + u')', u'*' + extension, format, 2,
                          i, 3);
    }
}

} // namespace

QString BuildSaveFilterString(const CMediaTypeChecker &probe, const QString &sourceExtension, OutputFilterTable &table,
                              bool noGif, const SideFileTypeProbe &sideFileType)
{
    // Entries of an earlier dialog must go first, because new indices are counted from the table's
    // size. selectedIndex is not touched.
    table.entries.clear();
    FilterBuilder builder(probe, table);
    const QString &x = sourceExtension;
    const QString ownDescription = x + QStringLiteral(" files (*.") + x + u')';
    const QString ownPattern = QStringLiteral("*.") + x;
    // Cleared for sources that are a single stream already, where extracting one would only repeat
    // the whole-file filters.
    bool perStream = true;
    // The order of the calls in each case decides the filter indices. An AVI source named "avi"
    // gets its own type as index 1 and ASF as index 2, with the stream filters following.
    switch (probe.GetFileType()) {
    case media::FileType::Avi:
        builder.addWhole(ownDescription, ownPattern, timeline::OutType::None);
        builder.addWhole(QStringLiteral("ASF Files (*.asf)"), QStringLiteral("*.asf"), timeline::OutType::Asf);
        break;
    case media::FileType::Flv:
        builder.addWhole(ownDescription, ownPattern, timeline::OutType::None);
        builder.addWhole(QStringLiteral("MP4 Files (*.mp4)"), QStringLiteral("*.mp4"), timeline::OutType::Mp4);
        builder.addWhole(QStringLiteral("MKV Files (*.mkv)"), QStringLiteral("*.mkv"), timeline::OutType::Matroska);
        builder.addWhole(QStringLiteral("ASF Files (*.asf)"), QStringLiteral("*.asf"), timeline::OutType::Asf);
        break;
    case media::FileType::Mpeg1System:
        builder.addNamed("MPEG-1 System Stream (*.%1)", x, timeline::OutType::Mpg1Sys);
        break;
    case media::FileType::Mpeg1Video:
        // The system stream comes first, so the source's own elementary format is index 2 here.
        builder.addNamed("MPEG-1 System Stream (*.%1)", QStringLiteral("mpg"), timeline::OutType::Mpg1Sys);
        builder.addNamed("MPEG-1 Video Elementary Stream (*.%1)", x, timeline::OutType::None);
        perStream = false;
        break;
    case media::FileType::Mpeg2Transport:
        builder.addNamed("MPEG-2 Transport Stream (*.%1)", x, timeline::OutType::MpgTs);
        builder.addNamed("MPEG-2 Program Stream (*.%1)", QStringLiteral("ps"), timeline::OutType::MpgPs);
        break;
    case media::FileType::Mpeg2Program:
        builder.addNamed("MPEG-2 Transport Stream (*.%1)", QStringLiteral("ts"), timeline::OutType::MpgTs);
        builder.addNamed("MPEG-2 Program Stream (*.%1)", x, timeline::OutType::MpgPs);
        // The extension arrives as the file name spells it, so the comparison ignores case. The
        // extra .mpg filter is index 3 with the same format as index 2, so a search by format
        // still finds the source's own extension.
        if (x.compare(QStringLiteral("VOB"), Qt::CaseInsensitive) == 0)
            builder.addNamed("MPEG-2 Program Stream (*.%1)", QStringLiteral("mpg"), timeline::OutType::MpgPs);
        break;
    case media::FileType::Mpeg2Video:
        builder.addNamed("MPEG-2 Transport Stream (*.%1)", QStringLiteral("ts"), timeline::OutType::MpgTs);
        builder.addNamed("MPEG-2 Program Stream (*.%1)", QStringLiteral("ps"), timeline::OutType::MpgPs);
        builder.addNamed("MPEG-2 Video Elementary Stream (*.%1)", x, timeline::OutType::None);
        perStream = false;
        break;
    case media::FileType::MpegAudio:
    case media::FileType::Wav:
    case media::FileType::H264:
    case 13: // answered by no probe; written like the single-stream types
    case media::FileType::Srt:
    case media::FileType::Ass:
    case media::FileType::GpsText:
        builder.addWhole(ownDescription, ownPattern, timeline::OutType::None);
        perStream = false;
        break;
    default: // ASF, MKV/WebM, MP4 and every other code
        builder.addWhole(ownDescription, ownPattern, timeline::OutType::None);
        break;
    }
    if (perStream)
        addPerStreamEntries(builder, probe, sideFileType);
    // A GIF entry lists all video streams and uses mode 2, video only, so PreselectFilter's format
    // search passes over it. Sources without video do not get it.
    if (!noGif && probe.GetVideoStreamCount() > 0) {
        OutputFormatEntry gif;
        gif.format = timeline::OutType::Gif;
        for (int i = 0; i < probe.GetVideoStreamCount(); ++i)
            gif.streams[0].push_back(i);
        gif.streamMode = 2;
        builder.add(QStringLiteral("GIF Graphics Interchange Format (*.gif)"), QStringLiteral("*.gif"), std::move(gif));
    }
    // Added for every source, so the table is never empty after a build.
    builder.addWhole(GetLocalizedString(QStringLiteral("spl_all_files"), QStringLiteral("All Files")) +
                         QStringLiteral(" (*.*)"),
                     QStringLiteral("*.*"), timeline::OutType::None);
    // The double bar closes the last pair and leaves an empty one after it, where
    // FindFilterIndexByExtension stops.
    QString filter = builder.text() + QStringLiteral("||");
    LocalizeFilterString(filter);
    return filter;
}

int FindFilterIndexByExtension(const QString &filter, const QString &extension)
{
    // Descriptions fall on even positions and patterns on odd ones. In "A|*.a|B|*.b||" the pattern
    // "*.b" is part 3, and 3 / 2 + 1 gives filter index 2.
    const QStringList parts = filter.split(u'|');
    const QString wanted = QStringLiteral("*.") + extension;
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        // Both halves must be empty to end the search, so a pair with only a blank description is
        // still examined.
        if (parts[i - 1].isEmpty() && parts[i].isEmpty())
            break;
        if (parts[i] == wanted)
            return static_cast<int>(i / 2 + 1);
    }
    return -1;
}

int PreselectFilter(const OutputFilterTable &table, const QString &filter, std::int32_t sourceType,
                    const QString &proposalExtension)
{
    // Only whole-container entries count: an audio-only pair may share the source's code (.webm in
    // an MKV source) and must not be preselected for a whole save.
    if (sourceType != media::FileType::Unknown)
        for (const auto &[index, entry] : table.entries)
            if (entry.format == sourceType && entry.streamMode == 0)
                return index;
    // Reached for an unknown source type or when no whole-file entry has its code. This search
    // goes by pattern alone, so it can also return a filter for a single kind of stream.
    return FindFilterIndexByExtension(filter, proposalExtension);
}

} // namespace editing
