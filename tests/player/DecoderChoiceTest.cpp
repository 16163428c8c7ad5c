/*
 * Checks which decoders the player puts into its graph and which options it sets on them. A test
 * either asks for one decision on a new graph or runs Init on a fixture file, then compares the
 * names of the filters present or the recorded option calls. The view double supplies the user's
 * choices, such as the streams and field navigation. Those choices, and the player's switches for
 * skipping the build and recording options, have to be set before Init, which acts on them.
 */
#include "GraphBuildSupport.h"

#include "components/filters/FilterIds.h"

using namespace playertest;

namespace {

class DecoderChoiceTest : public GraphBuildEnvironment
{
protected:
    // Matches by prefix, so two decoders of one kind are both counted even if the graph's names
    // for them differ at the end.
    static int countOf(const QStringList &names, const QString &prefix)
    {
        return static_cast<int>(
            std::count_if(names.begin(), names.end(), [&](const QString &name) { return name.startsWith(prefix); }));
    }

    // Keeps its values from one table row to the next, so a loop has to set the fields its rows
    // differ in. It also outlives the players, which are local to the test bodies and hold its
    // address.
    ViewDouble view;
};

// The decision table on a stream's first video type: exact GUID equality, so a FourCC's letter
// case counts, and H.264 pictures wider than 1920 skip the profile's decoder.
TEST_F(DecoderChoiceTest, SubtypeDecidesTheDecoder)
{
    // The two H.264 rows lie on either side of the 1920 limit. DX50 and dx50 are both known but
    // Dx50 is not: a FourCC's character codes are part of the GUID, so the mixed spelling is a
    // third, different value.
    const struct
    {
        const char *name;
        GUID subtype;
        int width;
        QStringList added;
    } cases[] = {
        {"H.264 1280 wide", MEDIASUBTYPE_H264, 1280, {"Elecard AVC Decoder"}},
        {"H.264 3840 wide", MEDIASUBTYPE_AVC1, 3840, {"Microsoft DTV-DVD Video Decoder"}},
        {"MPEG-2", MEDIASUBTYPE_MPEG2_VIDEO, 720, {"MPEG2 Decoder"}},
        {"MPEG-1 payload", MEDIASUBTYPE_MPEG1Payload, 352, {"MPEG2 Decoder"}},
        {"VP80", GUID::fromFourCC("VP80"), 640, {"Korvane VP8 Decoder"}},
        {"WMV2", GUID::fromFourCC("WMV2"), 640, {"WMVideo Decoder DMO"}},
        {"DX50", GUID::fromFourCC("DX50"), 640, {"Mpeg4s Decoder DMO"}},
        {"dx50", GUID::fromFourCC("dx50"), 640, {"Mpeg4s Decoder DMO"}},
        {"Dx50", GUID::fromFourCC("Dx50"), 640, {}},
        {"MP43", GUID::fromFourCC("MP43"), 640, {"Mpeg43 Decoder DMO"}},
        {"other", GUID::fromFourCC("FMP4"), 640, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each row, as decoders added for an earlier row would otherwise appear
        // in the names compared.
        BuildPlayer player(&view);
        player.newGraph();
        VIDEOINFOHEADER vih;
        // The width is what varies here; the height stays at 480, even for the 3840 row.
        vih.bmiHeader = makeBitmapInfoHeader(c.width, 480, c.subtype.fourCC(), 24);
        // A subtype without a decoder is no error: the rows with an empty list expect S_OK too.
        EXPECT_EQ(player.addVideoDecoderFor(makeVideoInfo(c.subtype, vih)), S_OK);
        EXPECT_EQ(player.filterNames(), c.added);
    }
}

// Which streams get decoders: the preview video stream (pin 0 when the index is beyond the pins),
// both cameras' streams in two-camera mode, and the chosen preview audio stream.
TEST_F(DecoderChoiceTest, ChosenStreamsGetTheirDecoders)
{
    // An index of -1 means that no stream is chosen. With two cameras, a file with one pin gets
    // one decoder, not two for the same stream. Beyond the pins, video falls back to the first
    // one, but audio does not: index 5 gives the Vorbis decoder as index 1 does, while index 0
    // gives none.
    const struct
    {
        const char *name;
        const char *file;
        int video, audio;
        bool twoCameras;
        QString decoder;
        int count;
    } cases[] = {
        {"preview index beyond the one pin", "mp4_h264_aac.mp4", 2, 0, false, "Elecard AVC Decoder", 1},
        {"two cameras, one pin", "mp4_h264_aac.mp4", 0, 0, true, "Elecard AVC Decoder", 1},
        {"two cameras, two pins", "mkv_2video.mkv", 1, 0, true, "Elecard AVC Decoder", 2},
        {"no video chosen", "mkv_vp8_vorbis_srt.mkv", -1, 0, false, "Korvane VP8 Decoder", 0},
        {"no video chosen, audio still decided", "mkv_vp8_vorbis_srt.mkv", -1, 0, false, "Korvane Vorbis Decoder", 1},
        {"first audio chosen", "mkv_aac_vorbis.mkv", 0, 0, false, "Korvane Vorbis Decoder", 0},
        {"second audio chosen", "mkv_aac_vorbis.mkv", 0, 1, false, "Korvane Vorbis Decoder", 1},
        {"audio index beyond the pins", "mkv_aac_vorbis.mkv", 0, 5, false, "Korvane Vorbis Decoder", 1},
        {"no audio chosen", "mkv_aac_vorbis.mkv", 0, -1, false, "Korvane Vorbis Decoder", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.previewVideo = c.video;
        view.previewAudio = c.audio;
        view.twoCameras = c.twoCameras;
        BuildPlayer player(&view);
        player.skipBuild = true;
        player.SetPath(fixture(QString::fromLatin1(c.file)), QString(), nullptr);
        ASSERT_EQ(player.Init(), S_OK);
        // A count, not a full list, because these files also bring in other filters, and the
        // two-camera case needs the same decoder twice.
        EXPECT_EQ(countOf(player.filterNames(), c.decoder), c.count);
    }
}

// An H.264 picture wider than 1920 in MP4 first turns the demultiplexer's option off; when the
// demultiplexer refuses, no decoder is added at all, and the file still builds.
TEST_F(DecoderChoiceTest, WideAvcNeedsTheMp4OptionOff)
{
    // Both runs use the same file, so the missing decoder in the second comes from the refusal
    // alone.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        BuildPlayer player(&view);
        player.skipBuild = true;
        player.recordOptions = true;
        if (refused) {
            // Refuses just the switch to off; turning the option on, and other options, still
            // work, so the demultiplexer is created as usual.
            player.refuse = [](const GUID &option, const platform::Variant &value) {
                return option == filters::kKvnCreationOption && !value.toBool();
            };
        }
        player.SetPath(fixture(QStringLiteral("mp4_h264_3840.mp4")), QString(), nullptr);
        ASSERT_EQ(player.Init(), S_OK);
        const QStringList expected =
            refused ? QStringList{"Korvane MP4 Demultiplexer", "AsyncReader"}
                    : QStringList{"Korvane MP4 Demultiplexer", "AsyncReader", "Microsoft DTV-DVD Video Decoder"};
        EXPECT_EQ(player.filterNames(), expected);
        // Refused calls are recorded as well: the count of four holds for both runs.
        const std::vector<OptionCall> calls = player.callsOn(filters::CLSID_KvnMp4Demuxer);
        // Created on, off before listing, off again for the decoder, then the fields option.
        ASSERT_EQ(calls.size(), 4u);
        // Index 2 is the call made for the decoder; index 1 carries the same option but belongs to
        // the listing of the streams.
        EXPECT_EQ(calls[2].option, filters::kKvnCreationOption);
        EXPECT_FALSE(calls[2].value.toBool());
    }
}

// The build is not skipped here, because it is what connects the audio pin. HasAudio is asserted
// first so that E_FAIL cannot simply mean a graph without sound.
TEST_F(DecoderChoiceTest, ConnectedAudioPinIsRefused)
{
    BuildPlayer player(&view);
    player.SetPath(fixture(QStringLiteral("mkv_vp8_vorbis_srt.mkv")), QString(), nullptr);
    ASSERT_EQ(player.Init(), S_OK);
    ASSERT_EQ(player.HasAudio(), 1);
    EXPECT_EQ(player.addAudioDecoder(), E_FAIL);
}

} // namespace

namespace {

using Calls = std::vector<std::pair<GUID, platform::Variant>>;

// Keeps the order of the calls and drops the filter they went to, so comparing with a table row
// checks the options, their values, their order and their number at once.
Calls optionsOn(const BuildPlayer &player, const CLSID &filter)
{
    Calls out;
    for (const OptionCall &call : player.callsOn(filter))
        out.emplace_back(call.option, call.value);
    return out;
}

const GUID kMode = GUID::fromString("{D4A86DC5-DB02-4319-A434-430F0A3ABB50}");
const GUID kRecovery = GUID::fromString("{BB8F00E9-655B-47C4-966A-A4B4BBF8D2D2}");
const GUID kAcceleration = GUID::fromString("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}");
// An empty value. In the tables below it is paired with the null GUID and follows each setting, so
// one setting makes two recorded calls.
const platform::Variant kCommit;

// The settings the profile's decoders are given, in order: the AVC decoder's mode (3 for
// interlaced fields in MP4 when navigating by fields) and error recovery; the MPEG-2 decoder's mode
// and, once the graph is built, its hardware acceleration off.
TEST_F(DecoderChoiceTest, DecodersAreGivenTheirSettings)
{
    // The tables state signedness as well as the number: in each row the first mode value is
    // signed and the later values are unsigned.
    const auto i4 = [](std::int32_t v) { return platform::Variant(v); };
    const auto u4 = [](std::uint32_t v) { return platform::Variant(v); };
    // Mode 3 needs both an interlaced picture and field navigation: the first row has just the
    // navigation, the third just the interlacing, and neither gets it. The second row therefore
    // has eight calls, one setting and its commit more than the six of the other AVC rows. Its
    // recovery value is 5 instead of 1 because frames are to be restored.
    const struct
    {
        const char *name;
        const char *file;
        bool fields, restore;
        CLSID decoder;
        Calls calls;
    } cases[] = {
        {"progressive AVC",
         "mp4_h264_aac.mp4",
         true,
         false,
         filters::CLSID_ElecardAvcDecoderHd,
         {{kMode, i4(0)}, {GUID{}, kCommit}, {kMode, u4(0)}, {GUID{}, kCommit}, {kRecovery, u4(1)}, {GUID{}, kCommit}}},
        {"interlaced AVC, fields navigated, frames restored",
         "mp4_h264_interlaced.mp4",
         true,
         true,
         filters::CLSID_ElecardAvcDecoderHd,
         {{kMode, i4(0)},
          {GUID{}, kCommit},
          {kMode, u4(0)},
          {GUID{}, kCommit},
          {kMode, u4(3)},
          {GUID{}, kCommit},
          {kRecovery, u4(5)},
          {GUID{}, kCommit}}},
        {"interlaced AVC, fields not navigated",
         "mp4_h264_interlaced.mp4",
         false,
         false,
         filters::CLSID_ElecardAvcDecoderHd,
         {{kMode, i4(0)}, {GUID{}, kCommit}, {kMode, u4(0)}, {GUID{}, kCommit}, {kRecovery, u4(1)}, {GUID{}, kCommit}}},
        {"MPEG-2",
         "mpeg2_ps.vob",
         false,
         false,
         filters::CLSID_ElecardMpeg2Decoder,
         {{kMode, i4(0)}, {GUID{}, kCommit}, {kAcceleration, u4(0)}, {GUID{}, kCommit}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.interlacedFields = c.fields;
        view.restoreFrames = c.restore;
        BuildPlayer player(&view);
        // Recording is switched on before Init, where these settings are made. The build is not
        // skipped, since the acceleration setting comes after it.
        player.recordOptions = true;
        player.SetPath(fixture(QString::fromLatin1(c.file)), QString(), nullptr);
        ASSERT_EQ(player.Init(), S_OK);
        EXPECT_EQ(optionsOn(player, c.decoder), c.calls);
    }
}

} // namespace
