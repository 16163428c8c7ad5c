/*
 * Opens files of each container type through the real filters and checks the graph that results:
 * its filters, pins, stream descriptors, options, log and failures. All tests but the project one
 * go through `open`, which sets the path and runs Init on a BuildPlayer; with rendering off, only
 * the filters made before that step are in the graph. Three inputs steer a build: the global codec
 * profile, the settings of the shared `view`, and an observer that can answer during the build.
 * The fixture resets the profile before each test, but `view` keeps its state between the rows of
 * one test, so a row sets or clears what it depends on.
 */
#include "GraphBuildSupport.h"

#include "components/filters/FilterIds.h"
#include "observer/CObserver.h"
#include "mediaindex/MediaIndex.h"
#include "media/CMPAIndexer.h"
#include "platform/ui/ModalHook.h"
#include "player/GraphLookups.h"

#include <QDir>
#include <QFileInfo>

using namespace playertest;

namespace {

// Flattens each descriptor to "codec|language", so a whole list is compared in one check. A stream
// without a language keeps the bar, as in "FMP4|".
QStringList describe(const QVector<tagVIDEOAUDIOINFO> &infos)
{
    QStringList out;
    for (const tagVIDEOAUDIOINFO &info : infos)
        out << info.codecName + u'|' + info.language;
    return out;
}

// One `view` serves every player a test makes. As a fixture member it outlives the players, which
// are locals of the test body and receive its address.
class GraphBuildTest : public GraphBuildEnvironment
{
protected:
    // Builds the player on the file; the graph stops before rendering when `render` is false.
    HRESULT open(BuildPlayer &player, const QString &path, bool render = true)
    {
        // Set before Init, which reaches the overridden BuildGraph; with the flag on, that
        // override returns S_OK without rendering.
        player.skipBuild = !render;
        // The null last argument means no source probes; only the project test passes some.
        player.SetPath(path, QString(), nullptr);
        return player.Init();
    }

    ViewDouble view;
};

// Each container: its type, what CreateFilters put into the graph (sources, demultiplexers and
// decoders, in the order they were added), the filter whose pins are the streams, the pin counts
// and the stream descriptors; then the whole build renders its first video and audio stream.
TEST_F(GraphBuildTest, EachContainerGetsItsSourceSplitterAndDecoders)
{
    // The filter order is the order of adding, and here the demultiplexer comes before the reader
    // that feeds it. In the DV file the stream pins belong to the second splitter, so that one is
    // named. The MP3 file has an empty splitter name and zero pins because its demultiplexer is
    // not registered as the player's splitter.
    const struct
    {
        const char *file;
        MediaFileType type;
        QStringList filters;
        const char *splitter;
        int video, audio, subtitles;
        QStringList videoInfo, audioInfo, subtitleInfo;
    } cases[] = {
        {"avi_mpeg4_mp3.avi", 1, {"AVI Demuxer", "AsyncReader"}, "AVI Demuxer", 1, 1, 0, {"FMP4|"}, {"MPEG1 L-3|"}, {}},
        {"avi_dv.avi", 1, {"AVI Demuxer", "AsyncReader", "DV Splitter"}, "DV Splitter", 1, 0, 0, {"dvsd|"}, {}, {}},
        {"audio_pcm.wav", 9, {"Wav parser", "AsyncReader"}, "Wav parser", 0, 1, 0, {}, {"PCM|"}, {}},
        {"mpeg2_ps.vob",
         4,
         {"MPEG2 Demuxer", "AsyncReader", "MPEG2 Decoder"},
         "MPEG2 Demuxer",
         1,
         1,
         0,
         {"MPEG2|"},
         {"MPEG1|"},
         {}},
        {"mpeg2_ts_2audio.ts",
         5,
         {"MPEG2 Demuxer", "AsyncReader", "MPEG2 Decoder"},
         "MPEG2 Demuxer",
         1,
         2,
         0,
         {"MPEG2|"},
         {"MPEG1|English", "MPEG1|German"},
         {}},
        {"h264_es.h264",
         10,
         {"MPEG2 Demuxer", "AsyncReader", "Elecard AVC Decoder"},
         "MPEG2 Demuxer",
         1,
         0,
         0,
         {"MPEG4 AVC|"},
         {},
         {}},
        {"mkv_vp8_vorbis_srt.mkv",
         11,
         {"KVN MKV Splitter", "AsyncReader", "Korvane VP8 Decoder", "Korvane Vorbis Decoder"},
         "KVN MKV Splitter",
         1,
         1,
         1,
         {"VP80|"},
         {"Vorbis2|English"},
         {"S_TEXT/UTF8|German"}},
        {"mp4_h264_aac.mp4",
         12,
         {"Korvane MP4 Demultiplexer", "AsyncReader", "Elecard AVC Decoder"},
         "Korvane MP4 Demultiplexer",
         1,
         1,
         0,
         {"MPEG4 AVC|"},
         {"AAC|"},
         {}},
        {"flv_h264_aac.flv",
         14,
         {"Korvane FLV Demultiplexer", "AsyncReader", "Elecard AVC Decoder"},
         "Korvane FLV Demultiplexer",
         1,
         1,
         0,
         {"MPEG4 AVC|"},
         {"AAC|"},
         {}},
        {"wmv_wmv2_wmav2.wmv",
         2,
         {"WM/ASF Reader", "WMVideo Decoder DMO"},
         "WM/ASF Reader",
         1,
         1,
         0,
         {"WMV8|"},
         {"WMAudio V7/8|"},
         {}},
        {"audio_id3.mp3", 3, {"AsyncReader", "KVN MPA Demuxer"}, "", 0, 0, 0, {}, {}, {}},
    };
    // Every file is opened twice: first without rendering, to see the bare result of the filter
    // step, then in full.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        {
            // The inner scope destroys this player before the second one opens the same file.
            BuildPlayer player(&view);
            ASSERT_EQ(open(player, fixture(QString::fromLatin1(c.file)), false), S_OK);
            EXPECT_EQ(player.fileType(), c.type);
            EXPECT_EQ(player.filterNames(), c.filters);
            EXPECT_EQ(player.splitterName(), QString::fromLatin1(c.splitter));
            EXPECT_EQ(player.GetVideoPinCount(), c.video);
            EXPECT_EQ(player.GetAudioPinCount(), c.audio);
            EXPECT_EQ(player.GetSubtitlePinCount(), c.subtitles);
            EXPECT_EQ(describe(player.GetVideoStreamsInfo()), c.videoInfo);
            EXPECT_EQ(describe(player.GetAudioStreamsInfo()), c.audioInfo);
            EXPECT_EQ(describe(player.GetSubtitleStreamsInfo()), c.subtitleInfo);
        }
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QString::fromLatin1(c.file))), S_OK);
        EXPECT_EQ(player.HasVideo(), c.video > 0 ? 1 : 0);
        // The condition groups as (audio > 0 or type 3) ? 1 : 0. The MP3 row needs the type test:
        // it counts no audio pins, since there is no splitter, yet its audio is rendered.
        EXPECT_EQ(player.HasAudio(), c.audio > 0 || c.type == 3 ? 1 : 0);
        // The list is not cleared between rows, so a complaint about one file would also fail the
        // rows after it.
        EXPECT_TRUE(view.cantRender.empty());
        EXPECT_TRUE(player.everyFilterConnected());
    }
}

} // namespace

namespace {

// A project of one clip plays through the timeline source, which is handed the source probes'
// records; a subtitle file has no demultiplexer and fails.
TEST_F(GraphBuildTest, ProjectAndUnplayableFile)
{
    const QString media = fixture(QStringLiteral("mp4_h264_aac.mp4"));
    HRESULT hr = E_FAIL;
    // The constructor can't return a result, so it reports through `hr`; starting from E_FAIL
    // keeps an untouched value from passing as success.
    CMediaTypeChecker source(media, 0, &hr, QString::fromUtf16(kDefaultCodecProfile), QString(), 0, kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    const QString project = writeOneClipProject(media);

    // Holds a plain pointer to `source`; both are locals declared before the player and so outlive
    // it.
    const std::vector<const CMediaTypeChecker *> probes{&source};
    BuildPlayer player(&view);
    // Needed before Init: GetModuleConfig wraps a filter's option interface only while this is
    // set, so earlier calls would go unrecorded.
    player.recordOptions = true;
    player.SetPath(project, QString(), &probes);
    ASSERT_EQ(player.Init(), S_OK);
    EXPECT_EQ(player.fileType(), 20);
    EXPECT_EQ(player.splitterName(), QStringLiteral("TimeLineSource"));
    EXPECT_EQ(player.filterNames().front(), QStringLiteral("TimeLineSource"));
    EXPECT_EQ(player.GetVideoPinCount(), 1);
    EXPECT_EQ(player.GetAudioPinCount(), 1);
    EXPECT_EQ(player.HasVideo(), 1);
    EXPECT_EQ(player.HasAudio(), 1);
    const std::vector<OptionCall> calls = player.callsOn(filters::CLSID_TimelinePreviewSource);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().option, filters::kTimelineSourceRecords);
    // One probe was passed, so the block must be exactly one record long. It is also the first
    // option the timeline source receives, ahead of any other.
    EXPECT_EQ(calls.front().value.toBytes().size, sizeof(tagMEDIAFILEINFO));

    BuildPlayer subtitles(&view);
    subtitles.SetPath(fixture(QStringLiteral("clip.srt")), QString(), nullptr);
    EXPECT_TRUE(FAILED(subtitles.Init()));
    // Detection has already stored type 15 when Init fails, so the failure comes from building and
    // not from an unknown type.
    EXPECT_EQ(subtitles.fileType(), 15);
}

} // namespace

namespace {

// The view's probe type decides only for the file it describes; any other file is detected.
TEST_F(GraphBuildTest, ViewProbeTypeAppliesToItsOwnFileOnly)
{
    // The file is a program stream, type 4 when detected. With the view's path equal to it, the
    // wrong type 12 (MP4 in the container table) is taken as it stands and the build fails; with
    // the path of another file, type 12 is ignored and detection yields 4.
    const QString vob = fixture(QStringLiteral("mpeg2_ps.vob"));
    const struct
    {
        const char *name;
        QString probePath;
        bool succeeds;
        MediaFileType type;
    } cases[] = {
        {"same file: the view's type, unchecked", vob, false, 12},
        {"another file: detected", fixture(QStringLiteral("mp4_h264_aac.mp4")), true, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.probeType = 12;
        view.probePath = c.probePath;
        BuildPlayer player(&view);
        EXPECT_EQ(SUCCEEDED(open(player, vob, false)), c.succeeds);
        // Checked for the failing row as well: type 12 there shows that the view's answer was used
        // and not replaced by detection.
        EXPECT_EQ(player.fileType(), c.type);
    }
}

// The codec profile picks the demultiplexers: the AVI one by its entry, the MP4 one with its
// vendor's options in order; a vendor without such a component is told to the user.
TEST_F(GraphBuildTest, CodecProfileChoosesDemultiplexersAndTheirOptions)
{
    const QString base = QString::fromUtf16(kDefaultCodecProfile);
    const struct
    {
        const char *entry;
        CLSID demuxer;
    } aviRows[] = {
        {"__dmx<type:AVI>_KV", filters::CLSID_KvnAviSplitter},
        {"__dmx<type:AVI>_MS", filters::CLSID_AviSplitter},
        {"", filters::CLSID_AviSplitter},
    };
    for (const auto &row : aviRows) {
        SCOPED_TRACE(row.entry);
        // The entry is appended to the default profile. The last row appends nothing and must end
        // on the same class as the `_MS` row.
        g_ComponentProfile = base + QString::fromLatin1(row.entry);
        BuildPlayer player(&view);
        ASSERT_EQ(open(player, fixture(QStringLiteral("avi_mpeg4_mp3.avi")), false), S_OK);
        EXPECT_TRUE(static_cast<bool>(FindFilterByCLSID(player.get(), row.demuxer)));
        // Both demultiplexers appear in the graph under this one name, so only the class lookup
        // above tells them apart.
        EXPECT_EQ(player.filterNames().front(), QStringLiteral("AVI Demuxer"));
    }

    const platform::Variant on(true), off(false);
    const struct
    {
        const char *vendor;
        CLSID demuxer;
        // The full sequence is compared, not the final values. In the KV row the creation option
        // is set on and then off; a check of the end state would miss the first call. In the EL
        // row the commit must fall after options A and B and before the other two.
        std::vector<std::pair<GUID, platform::Variant>> options; // a null option is a commit
    } mp4Rows[] = {
        {"EL",
         filters::CLSID_ElecardMp4Demuxer,
         {{filters::kElecardMp4OptionA, off},
          {filters::kElecardMp4OptionB, on},
          {GUID{}, platform::Variant()},
          {filters::kKvnCreationOption, off},
          {filters::kMp4InterlacedNavigation, off}}},
        {"KV",
         filters::CLSID_KvnMp4Demuxer,
         {{filters::kKvnCreationOption, on},
          {filters::kKvnCreationOption, off},
          {filters::kMp4InterlacedNavigation, off}}},
    };
    for (const auto &row : mp4Rows) {
        SCOPED_TRACE(row.vendor);
        g_ComponentProfile = base;
        // Swaps the vendor suffix inside the default profile, so the tag must be present there;
        // otherwise nothing changes and the EL row finds no calls on its class. The KV row
        // replaces the tag with itself.
        g_ComponentProfile.replace(QStringLiteral("dmx<type:MP4>_KV"),
                                   QStringLiteral("dmx<type:MP4>_") + QString::fromLatin1(row.vendor));
        BuildPlayer player(&view);
        player.recordOptions = true;
        ASSERT_EQ(open(player, fixture(QStringLiteral("mp4_h264_aac.mp4")), false), S_OK);
        std::vector<std::pair<GUID, platform::Variant>> seen;
        // Calls on other filters are left out. A commit was recorded with a null GUID and an empty
        // value, which is how the expected lists write it.
        for (const OptionCall &call : player.callsOn(row.demuxer))
            seen.emplace_back(call.option, call.value);
        EXPECT_EQ(seen, row.options);
    }

    const struct
    {
        // Each row points a container at a vendor suffix for which the player has no
        // demultiplexer; the MPEG2 row, for example, turns `_EL` into `_KV`.
        const char *entry, *replacement, *file;
        MediaFileType type;
        const char *text;
    } missing[] = {
        {"dmx<type:MP4>_KV", "dmx<type:MP4>_MC", "mp4_h264_aac.mp4", 12, "Can't create MP4 Demuxer"},
        {"dmx<type:FLV>_KV", "dmx<type:FLV>_MS", "flv_h264_aac.flv", 14, "Can't create FLV Demuxer"},
        {"dmx<type:MPEG2>_EL", "dmx<type:MPEG2>_KV", "mpeg2_ps.vob", 4, "Can't create MPEG2 Demuxer"},
    };
    for (const auto &row : missing) {
        SCOPED_TRACE(row.text);
        g_ComponentProfile = base;
        g_ComponentProfile.replace(QString::fromLatin1(row.entry), QString::fromLatin1(row.replacement));
        // Must be set up before the build, which raises its message box from inside Init. A new
        // script per row also restarts the list of questions, so the count of one below belongs to
        // this row alone.
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK);
        // Known to the view: detecting an MPEG file would need the missing demultiplexer too.
        view.probePath = fixture(QString::fromLatin1(row.file));
        view.probeType = row.type;
        BuildPlayer player(&view);
        EXPECT_TRUE(FAILED(open(player, view.probePath, false)));
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked().front().text, QString::fromLatin1(row.text));
        EXPECT_EQ(script.asked().front().caption, QStringLiteral("Clipwright"));
    }
}

} // namespace

namespace {

// Asks for an MPEG-2 index and may hand one back while it is asked.
class IndexObserver final : public HelperClasses::CObserver
{
public:
    explicit IndexObserver(BuildPlayer &player) : m_player(player) {}
    // Called while the build is still running, so a path set here is in place when the
    // demultiplexer is given its index.
    void HandleEvent(const HelperClasses::ObserverEvent *event) override
    {
        if (event->code != HelperClasses::ObserverEvent::kIndexRequest)
            return;
        // Noted before the answer, so a request that gets no reply is still counted.
        asked << event->path;
        // An empty `supply` plays an observer that stays silent.
        if (!supply.isEmpty())
            m_player.SetIndexFileName(supply);
    }

    QString supply;
    QStringList asked;

private:
    BuildPlayer &m_player;
};

// Reads the index path back from the demultiplexer itself, not from the player, to show what the
// filter ended up with. "?" marks a failed query, which an empty string would hide, as that is the
// expected value when there is no index.
QString demuxerIndex(BuildPlayer &player)
{
    ComPtr<IModuleConfig> config;
    platform::Variant value;
    if (FAILED(player.mpeg2Demuxer()->QueryInterface(IID_IModuleConfig, config.putVoid())) ||
        FAILED(config->GetValue(&filters::kMpeg2IndexPath, &value)))
        return QStringLiteral("?");
    return value.toText();
}

// The MPEG-2 demultiplexer gets the index an observer hands back during the request; without
// video, with indexing off or without an answer it plays without one, and an index it refuses is
// logged and dropped without failing the build.
TEST_F(GraphBuildTest, Mpeg2IndexComesFromTheObserver)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir();
    const QString index = folder + QStringLiteral("/clip.idx");
    {
        // The inner scope closes the file, so its content is on disk before a player reads it.
        QFile file(index);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("index");
    }
    // Lies in the same folder but is not created, which is what makes the demultiplexer refuse it.
    const QString missing = folder + QStringLiteral("/gone.idx");
    const QString vob = fixture(QStringLiteral("mpeg2_ps.vob"));
    const QString audioOnly = fixture(QStringLiteral("mpeg_ps_audio.mpg"));
    // `asked` is the number of requests the observer should see, and `applied` the path read back
    // from the filter afterwards. In the refused case the filter reads back ":", neither the
    // missing path nor an empty one.
    const struct
    {
        const char *name;
        QString file;
        bool indexing;
        QString supply;
        int asked;
        QString applied;
    } cases[] = {
        {"index handed back", vob, true, index, 1, index},
        {"no answer", vob, true, QString(), 1, QString()},
        {"indexing off", vob, false, index, 0, QString()},
        {"no video pins", audioOnly, true, index, 0, QString()},
        {"refused index", vob, true, missing, 1, QStringLiteral(":")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startLog();
        view.indexMpeg = c.indexing;
        view.probePath = audioOnly; // the audio-only program stream is taken as one
        // Affects only the audio-only row; the other rows open a different path, so their type is
        // detected.
        view.probeType = 4;
        BuildPlayer player(&view);
        IndexObserver observer(player);
        // Attached and given its answer before `open`, because the request is sent during the
        // build.
        player.Attach(&observer);
        observer.supply = c.supply;
        // S_OK is required in every row, the refused index included: playing without an index is
        // not a build failure.
        ASSERT_EQ(open(player, c.file), S_OK);
        EXPECT_EQ(observer.asked.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(observer.asked.front(), c.file);
        }
        EXPECT_EQ(demuxerIndex(player), c.applied);
        // Checked both ways: the line must appear for the missing index and must be absent from
        // the other rows. 80070002 is the HRESULT for "file not found".
        EXPECT_EQ(logText().contains(QStringLiteral("CMpegPlayerAdv::BuildMPEG2Graph FAILED to load index ") + missing +
                                     QStringLiteral(" hr= 80070002")),
                  c.supply == missing);
        // Ends this row's log so the next one starts in a fresh folder. If an ASSERT leaves the
        // test early, TearDown closes it instead.
        stopLog();
    }
}

// The MPEG audio index is handed over only when it exists and IndexMPA is on.
TEST_F(GraphBuildTest, MpegAudioIndexWhenPresentAndWanted)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir();
    const QString media = folder + QStringLiteral("/song.mp3");
    // Works on a copy because the index name is derived from the media path, and the first pass
    // relies on no index being there yet.
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("audio_id3.mp3")), media));
    const QString index = CMPAIndexer::GetIndexFileName(media);
    // The order matters: the index is written at the start of the second pass and stays, so the
    // pass without one has to come first.
    for (const bool present : {false, true}) {
        if (present) {
            mediaindex::MediaIndexFile file;
            file.kind = mediaindex::IndexKind::MpegAudio;
            // The index carries the identity of the media it belongs to, so this part is filled
            // from the copied file before writing.
            ASSERT_EQ(mediaindex::identify(media, file.media), S_OK);
            QString error;
            ASSERT_EQ(mediaindex::write(index, file, error), S_OK);
        }
        for (const bool wanted : {false, true}) {
            SCOPED_TRACE(QStringLiteral("index %1, IndexMPA %2").arg(present).arg(wanted).toStdString());
            view.indexMpa = wanted;
            BuildPlayer player(&view);
            player.recordOptions = true;
            ASSERT_EQ(open(player, media, false), S_OK);
            // Null even though a demultiplexer is in the graph; its options are therefore looked
            // up by class below.
            EXPECT_EQ(player.GetSplitter(), nullptr);
            const bool handed = present && wanted;
            EXPECT_EQ(player.GetIndexFileName(), handed ? index : QString());
            const std::vector<OptionCall> calls = player.callsOn(filters::CLSID_KvnMpaDemuxer);
            // Of the four combinations only present and wanted hands the index over. The count of
            // one also shows that no commit follows, since commits are recorded too.
            ASSERT_EQ(calls.size(), handed ? 1u : 0u);
            if (handed) {
                EXPECT_EQ(calls.front().option, filters::kMpaIndexPath);
                EXPECT_EQ(calls.front().value.toText(), index);
            }
        }
    }
}

// A stream that cannot be rendered is told to the user with its codec: for MPEG audio the build
// fails, for the other containers it goes on without the stream.
TEST_F(GraphBuildTest, UnrenderableStreamNamesItsCodec)
{
    // `listed` is the decoder class barred from the build, which leaves the stream without a
    // decoder. `dialog` is what the view is told: the stream with its codec name, the reason, and
    // the codec's tag, such as 0x0055 for MP3.
    const struct
    {
        const char *file;
        CLSID listed;
        bool succeeds;
        QStringList dialog;
    } cases[] = {
        {"audio_id3.mp3",
         filters::CLSID_ClipwrightAudioDecoder,
         false,
         {"Can't render an audio (MPEG1 L-3).", "The necessary codecs are not found.", "0x0055_MP3"}},
        {"avi_mpeg4_mp3.avi",
         filters::CLSID_ClipwrightVideoDecoder,
         true,
         {"Can't render a video (FMP4).", "The necessary codecs are not found.", "FMP4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The view is shared, so without this the second row would count the first row's message
        // as well.
        view.cantRender.clear();
        BuildPlayer player(&view);
        // Has to come before `open`, as the list is consulted while decoders are being chosen.
        player.AddToBlackList(c.listed.toString());
        EXPECT_EQ(SUCCEEDED(open(player, fixture(QString::fromLatin1(c.file)))), c.succeeds);
        ASSERT_EQ(view.cantRender.size(), 1u);
        EXPECT_EQ(view.cantRender.front(), c.dialog);
    }
}

// The build's steps in the log, with the description of the filters left in the graph.
TEST_F(GraphBuildTest, BuildIsLogged)
{
    // Every line is searched for on its own, so the table doesn't assert their order. The result
    // -2147467259 in the last row is E_FAIL (0x80004005) printed as a signed decimal.
    const struct
    {
        const char *file;
        QStringList lines;
    } cases[] = {
        {"mp4_h264_aac.mp4",
         {"\r\nCMpegPlayerAdv::CreateFilters-IN\r\n{\r\n\tCreateFilters: SetPath Success\r\n",
          "\tDetectFileType OK GetFileType()=12\r\n", "FileTypeDetected ft=12\n", "CGraph::AddFilter(Silent).\r\n",
          "\t Filter name: Korvane MP4 Demultiplexer\r\n", "\tCreateFilters: CreateFilters res = 0\r\n",
          "\tCreateFilters: Type = 12\r\n", "CMpegPlayerAdv::CreateFilters-OUT#regular\r\n\r\n",
          "\tBuildGraph: Build6\r\n", "CMpegPlayerAdv::BuildGraph filters in preview:\r\n",
          "Korvane MP4 Demultiplexer | {5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4} | ",
          "CMpegPlayerAdv::BuildGraph-OUT#regular\r\n"}},
        {"mpeg2_ps.vob",
         {"DemuxerPath=(", "CMpegPlayerAdvBase<T>::BuildGraph BuildMPEG2Graph begin\r\n",
          "CMpegPlayerAdvBase<T>::BuildGraph disable hardware accell end\r\n", "MPEG2 Decoder Added "}},
        {"clip.srt", {"\tCreateFilters: CreateFilters res = -2147467259\r\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        startLog();
        // Made after startLog, so that everything the player writes lands in this row's file.
        BuildPlayer player(&view);
        (void)open(player, fixture(QString::fromLatin1(c.file)));
        // Read while the log is still open, so the lines must have reached the file by now.
        const QString log = logText();
        for (const QString &line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line.toStdString();
        stopLog();
    }
}

} // namespace

namespace {

// A file of no known type fails before any filter is made; a file the demultiplexer cannot read
// fails the build, and Reset lets go of what was made.
TEST_F(GraphBuildTest, UnreadableFilesFailTheBuild)
{
    const QString junk = clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/junk.bin");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 equal bytes, which match no known file type.
        file.write(QByteArray(4096, '\x5a'));
    }
    {
        BuildPlayer player(&view);
        // The view has not been told about this file yet, so detection runs and gives the exact
        // error.
        EXPECT_EQ(open(player, junk), VFW_E_INVALID_FILE_FORMAT);
        EXPECT_TRUE(player.filterNames().isEmpty());
    }
    // Naming the same file with type 12 skips detection, so the build gets as far as making
    // filters and fails on reading the content.
    view.probePath = junk;
    view.probeType = 12;
    BuildPlayer player(&view);
    EXPECT_TRUE(FAILED(open(player, junk)));
    EXPECT_EQ(player.IsInitialized(), 0);
    // A failed build keeps its filters in the graph; they go only with the Reset below.
    EXPECT_FALSE(player.filterNames().isEmpty());
    player.Reset();
    EXPECT_EQ(player.get(), nullptr);
}

// A path far longer than the old 259-character limit reaches the source whole.
TEST_F(GraphBuildTest, LongPathsAreLoadedWhole)
{
    // Each pass adds a slash and 80 letters, 324 characters in four passes, and "/sound.wav" adds
    // 10 more. The path thus exceeds 330 whatever the temporary folder is called, while each
    // single name stays short enough for the file system.
    QString folder = clipwright::test::TestEnv::makeTempDir();
    for (int i = 0; i < 4; ++i)
        folder += u'/' + QString(80, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString media = folder + QStringLiteral("/sound.wav");
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("audio_pcm.wav")), media));
    ASSERT_GT(media.size(), 330);
    BuildPlayer player(&view);
    ASSERT_EQ(open(player, media), S_OK);
    EXPECT_EQ(player.HasAudio(), 1);
}

// Removing what follows a pin takes its whole chain and nothing else; an open pin has nothing to remove.
TEST_F(GraphBuildTest, DownstreamFiltersOfAPinAreRemoved)
{
    BuildPlayer player(&view);
    ASSERT_EQ(open(player, fixture(QStringLiteral("avi_mpeg4_mp3.avi"))), S_OK);
    const QStringList before = player.filterNames();
    ASSERT_TRUE(before.contains(QStringLiteral("VMR")));
    // Fetched before the removal and kept, so that the same pin can be checked and passed in again
    // afterwards.
    const DSUtils::CDSPin video = player.splitterPin(true);
    EXPECT_EQ(player.RemoveDownstreamFilters(video.get()), S_OK);
    EXPECT_FALSE(video.IsConnected());
    // Derived from the names before the removal, so the order of the remaining filters is checked
    // too. The video branch is the decoder and the renderer behind it.
    QStringList expected = before;
    expected.removeAll(QStringLiteral("Clipwright Video Decoder"));
    expected.removeAll(QStringLiteral("VMR"));
    EXPECT_EQ(player.filterNames(), expected);
    // The audio branch hangs on the same splitter and must stay connected.
    EXPECT_TRUE(player.splitterPin(false).IsConnected());
    // The pin is open now; the call still returns S_OK and the graph keeps its filters.
    EXPECT_EQ(player.RemoveDownstreamFilters(video.get()), S_OK);
    EXPECT_EQ(player.filterNames(), expected);
}

} // namespace
