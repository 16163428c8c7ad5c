/*
 * Checks that the ASF reader opens or refuses files, indexes their packets and answers questions
 * about their streams, using both recorded fixtures and files put together in memory. Built files
 * pass through writeTemp to get a path, openReader turns a path into an owned reader or null, and
 * the results are compared with a decoder's pictures or with numbers known from the recipe. A
 * reader answers header questions as soon as it is open, while the stream indexes are examined
 * after IndexRange has walked the packets. Damage in the header shows as a null reader, damage in
 * the packets as the code of the walk.
 */
#include "AsfSynth.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "components/asf/AsfCodes.h"
#include "components/asf/CAsfReader.h"


#include <gtest/gtest.h>

#include <memory>

using namespace asf;
using clipwright::test::TestEnv;

namespace {

using ReaderPtr = std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)>;

// Null means the file was refused. The deleter is the reader's own delete function, and unique_ptr
// does not call it for null, so a refused file needs no special care.
ReaderPtr openReader(const QString &path)
{
    return ReaderPtr(CreateAsfReaderW(path), &DeleteAsfReader);
}

// The bytes go through a QByteArray with their explicit size, so zero bytes inside a built file do
// not end it early.
QString writeTemp(const std::string &bytes, const QString &name = QStringLiteral("synth.wmv"))
{
    const QString path = TestEnv::makeTempDir() + QLatin1Char('/') + name;
    clipwright::test::writeFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return path;
}

// The number of the first video stream, or 0 for none. Stream numbers in ASF start at 1, so 0
// cannot be mistaken for a real one.
int videoStream(const CAsfReader &reader)
{
    for (int i = 0; i < reader.GetStreamNumCount(); ++i)
        if (reader.IsVideoStream(reader.GetStreamNum(i)))
            return reader.GetStreamNum(i);
    return 0;
}

} // namespace

// The fixtures and their damaged copies: what opens, what the walk answers, and what it indexes.
TEST(CAsfReader, FixtureFilesAndTheirDamagedCopies)
{
    const QString text = writeTemp("just some words, no media\n", QStringLiteral("notes.txt"));
    const struct
    {
        QString path;
        bool opens;
        // What IndexRange answers for the whole file; not looked at when the file does not open.
        std::uint32_t walk;
        bool video;
    } rows[] = {
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), true, kAsfOk, true},
        {TestEnv::fixture(QStringLiteral("audio_wmav2.wma")), true, kAsfOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_unindexed.wmv")), true, kAsfOk, true},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_cut60.wmv")), true, kAsfDataCut, true},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), true, kAsfOk, true},
        {text, false, 0, false},
        {TestEnv::makeTempDir() + QStringLiteral("/missing.wmv"), false, 0, false},
    };
    // The decoder's view of the undamaged file is the measure for its damaged copies too.
    const auto healthy = mediatest::decodeFile(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")));
    ASSERT_TRUE(healthy.ok);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        auto reader = openReader(row.path);
        ASSERT_EQ(reader != nullptr, row.opens);
        if (!reader)
            continue;
        // The audio file and the damaged copies share the preroll and, within 50 ms, the play
        // duration, so one expectation serves each row that opens.
        EXPECT_EQ(reader->GetBufferWindow(0), 3100u);
        EXPECT_NEAR(reader->GetPlayDuration(), 2046, 50);
        // From 0 to the largest 32-bit time is the whole file. The cut copy opens, as its header
        // is whole, and only this walk reports the missing data.
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), row.walk);
        const int video = videoStream(*reader);
        // Fatal on a mismatch, since the stream number is used below to fetch an index.
        ASSERT_EQ(video != 0, row.video);
        int audio = 0;
        for (int i = 0; i < reader->GetStreamNumCount(); ++i)
            audio += reader->IsAudioStream(reader->GetStreamNum(i)) ? 1 : 0;
        EXPECT_EQ(audio, 1);
        if (!video)
            continue;
        const CStreamIndex *index = reader->GetStreamIndex(video);
        ASSERT_NE(index, nullptr);
        EXPECT_TRUE(index->IsKeyFrame(0));
        // Presentation times carry the preroll.
        EXPECT_EQ(index->GetTime(0), 3100 + healthy.frames.front().time / 10'000);
        // Matches only the undamaged video, because the copies have a suffix between this stem and
        // the extension.
        if (row.path.endsWith(QStringLiteral("wmv_wmv2_wmav2.wmv"))) {
            // One entry per picture, key frames where the decoder finds them.
            ASSERT_EQ(index->GetCount(), static_cast<int>(healthy.frames.size()));
            for (int i = 0; i < index->GetCount(); ++i)
                EXPECT_EQ(index->IsKeyFrame(i), healthy.frames[static_cast<std::size_t>(i)].key) << i;
        } else {
            // The other copies need not hold each picture, so only bounds are checked: at least
            // six entries, and no more than the healthy file has pictures.
            EXPECT_GT(index->GetCount(), 5);
            EXPECT_LE(index->GetCount(), static_cast<int>(healthy.frames.size()));
        }
    }
}

// A video index is a simple index object with entries after the data: other objects may stand
// before it and anything may follow it, but an empty or overstated one is none, and neither is one in
// a file without video.
TEST(CAsfReader, VideoIndexAfterTheData)
{
    using namespace asfsynth;
    // `count` is what the object claims and `written` what it holds, at 6 bytes an entry. With
    // 1000 and 2 it claims 6000 bytes of entries but carries 12, while the object's own size stays
    // correct.
    const auto simpleIndex = [](std::uint32_t count, std::uint32_t written) {
        std::string body = std::string(16, '\x11') + le(10'000'000, 8) + le(1, 4) + le(count, 4);
        for (std::uint32_t i = 0; i < written; ++i)
            body += le(i, 4) + le(1, 2);
        return object(kSimpleIndexObjectId, body);
    };
    // A well-formed object of another kind, which can be stepped over by its size to reach what
    // follows.
    const std::string other = object(platform::Guid::fromString("{D6E229D3-35DA-11D1-9034-00A0C90349BE}"), "xxxx");
    const struct
    {
        const char *name;
        bool audio;
        std::string trailer;
        bool indexed;
    } rows[] = {
        {"no trailer", false, "", false},
        {"index", false, simpleIndex(3, 3), true},
        {"other object, then index", false, other + simpleIndex(2, 2), true},
        {"index, then bytes that are no object", false, simpleIndex(2, 2) + "garbage", true},
        {"empty index", false, simpleIndex(0, 0), false},
        {"more entries than the object holds", false, simpleIndex(1000, 2), false},
        {"bytes that are no object, then an index", false, "garbage" + simpleIndex(2, 2), false},
        {"audio only", true, simpleIndex(3, 3), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Recipe recipe;
        recipe.frames = frames(20);
        recipe.audio = row.audio;
        // The built file ends with its data object, so the trailer starts exactly where the
        // declared data ends.
        auto reader = openReader(writeTemp(file(recipe) + row.trailer));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->HasVideoIndex(), row.indexed);
    }
    for (const auto &[name, indexed] :
         {std::pair{"wmv_wmv2_wmav2.wmv", true}, std::pair{"wmv_wmv2_wmav2_unindexed.wmv", false}}) {
        SCOPED_TRACE(name);
        auto reader = openReader(TestEnv::fixture(QString::fromLatin1(name)));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->HasVideoIndex(), indexed);
    }
}

// Header sub-objects and every bounded size: a malformed header refuses the file.
TEST(CAsfReader, HeaderSubObjectsAndMalformedHeaders)
{
    asfsynth::Recipe recipe;
    recipe.frames = asfsynth::frames(12);
    // Script times are in milliseconds and marker times in 100-ns units; the reader gives both
    // back as they are stored.
    recipe.scriptTimesMs = {500, 2000};
    recipe.markerTimes = {9'990'000, 30'000'000};
    const std::string good = asfsynth::file(recipe);
    {
        auto reader = openReader(writeTemp(good));
        ASSERT_NE(reader, nullptr);
        const AsfHeaderSubObj *scripts = reader->GetHeaderSubObj(CAsfReader::kScriptCommandKind, 0);
        const AsfHeaderSubObj *markers = reader->GetHeaderSubObj(CAsfReader::kMarkerKind, 0);
        ASSERT_TRUE(scripts && markers);
        EXPECT_EQ(scripts->times, (std::vector<std::uint64_t>{500, 2000}));
        EXPECT_EQ(markers->times, (std::vector<std::uint64_t>{9'990'000, 30'000'000}));
        // The second argument picks among objects of the same kind; the file has one marker
        // object, so position 1 is past the end.
        EXPECT_EQ(reader->GetHeaderSubObj(CAsfReader::kMarkerKind, 1), nullptr);
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfOk);
        EXPECT_EQ(reader->GetStreamIndex(1)->GetCount(), 12);
        // The header stores 1480 ms, preroll included; less the preroll of 1000 that leaves 12
        // frames of 40 ms.
        EXPECT_EQ(reader->GetPlayDuration(), 480u);
    }
    // Offsets into the file: header object size at 16, header count at 24, then the file properties
    // (body at 54: packet sizes at 54+68 and 54+72), the stream properties and the commands after them.
    const std::size_t fpoBody = 30 + 24;
    // 30 bytes of header object, 104 of file properties (24 + 80), then the 24-byte head of the
    // stream properties: its body starts at 158. That body is 54 bytes, so with one more object
    // head the script body starts at 236. A change to the builder's header layout moves these.
    const std::size_t streamBody = 30 + 104 + 24;
    const std::size_t scriptBody = 30 + 104 + 24 + 54 + 24;
    // The last row counts from the end instead: 12 packets of 64 bytes and the 50 bytes before
    // them lead to the data object's identifier. The row for too small packets overwrites both
    // sizes alike, so that they still agree and only their smallness is wrong.
    const struct
    {
        const char *what;
        std::size_t at;
        std::string bytes;
        bool opens = false;
    } rows[] = {
        {"header size past the file", 16, asfsynth::le(1ull << 40, 8)},
        {"header size below its own", 16, asfsynth::le(29, 8)},
        // The walk ends at the header's end whatever the count claims.
        {"count beyond the objects", 24, asfsynth::le(0xFFFFFFFFu, 4), true},
        {"object past the header", 30 + 16, asfsynth::le(1ull << 33, 8)},
        {"object smaller than its header", 30 + 16, asfsynth::le(3, 8)},
        {"packet sizes differ", fpoBody + 68, asfsynth::le(63, 4)},
        {"packets too small", fpoBody + 68, std::string("\x04\0\0\0\x04\0\0\0", 8)},
        {"stream number 0", streamBody + 48, asfsynth::le(0, 2)},
        {"type data past the object", streamBody + 40, asfsynth::le(1000, 4)},
        {"command count past the object", scriptBody + 16, asfsynth::le(900, 2)},
        {"command name past the object", scriptBody + 20, asfsynth::le(0x7FFF, 2)},
        {"no data object", good.size() - 12 * 64 - 50, std::string(16, '\0')},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::string bad = good;
        // The replacement is as long as what it covers, so the file keeps its length and each
        // other field its place.
        bad.replace(row.at, row.bytes.size(), row.bytes);
        EXPECT_EQ(openReader(writeTemp(bad)) != nullptr, row.opens);
    }
    // Cut inside the header: refused at every length.
    for (std::size_t length : {0, 10, 29, 30, 100, 400})
        EXPECT_EQ(openReader(writeTemp(good.substr(0, length))), nullptr) << length;
}

// Damaged packets end the walk with a code of their own; progress goes to the hooked handler, which
// can stop the walk.
TEST(CAsfReader, WalkProgressStopAndBadPackets)
{
    asfsynth::Recipe recipe;
    recipe.frames = asfsynth::frames(20);
    const std::string good = asfsynth::file(recipe);
    // Where the first packet starts, as the 20 packets of 64 bytes close the file.
    const std::size_t data = good.size() - 20 * 64;
    struct Seen
    {
        std::vector<std::uint64_t> positions;
        // The handler's call number that cancels; 0 never does, since the count is at least 1 when
        // compared.
        std::size_t stopAt = 0;
    };
    // Captures nothing, so that it can serve as a plain function; what it records travels through
    // `context`.
    const auto handler = [](void *context, const std::uint8_t *bytes, std::size_t size) -> std::uint32_t {
        auto *seen = static_cast<Seen *>(context);
        EXPECT_GE(size, kIndexProgressPositionAt + 8);
        std::uint64_t position = 0;
        // The position is stored lowest byte first, so it is put together from the highest byte
        // down.
        for (int b = 7; b >= 0; --b)
            position = (position << 8) | bytes[kIndexProgressPositionAt + static_cast<std::size_t>(b)];
        seen->positions.push_back(position);
        return seen->positions.size() == seen->stopAt ? kAsfCancelled : 0;
    };
    {
        auto reader = openReader(writeTemp(good));
        ASSERT_NE(reader, nullptr);
        Seen seen;
        reader->HookEventHandler(kAsfEventIndexProgress, handler, &seen);
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfOk);
        ASSERT_EQ(seen.positions.size(), 20u);
        // The position reported is the end of the packet just walked: 64 bytes past the data start
        // for the first, the file's end for the last.
        EXPECT_EQ(seen.positions.front(), data + 64);
        EXPECT_EQ(seen.positions.back(), good.size());
        // Assigned in place, so the pointer already hooked stays good. The same reader walks again
        // from the start and stops within the third call.
        seen = Seen{{}, 3};
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfCancelled);
        EXPECT_EQ(seen.positions.size(), 3u);
        reader->UnhookAllHandlers();
        // With a stop at the first call, a handler still hooked would cancel the walk at once.
        seen = Seen{{}, 1};
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfOk);
        EXPECT_TRUE(seen.positions.empty());
    }
    const struct
    {
        const char *what;
        // The first 12 bytes are the packet's own head, the payload follows; 12 + 6 is its
        // replicated data length.
        std::size_t at; // into packet 5
        std::string bytes;
    } rows[] = {
        {"error correction length type", 0, "\xE2"},
        {"stream number of two bytes", 4, "\x9D"},
        {"padding past the packet", 5, "\xF0"},
        {"replicated data of 3 bytes", 12 + 6, "\x03"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::string bad = good;
        bad.replace(data + 5 * 64 + row.at, row.bytes.size(), row.bytes);
        auto reader = openReader(writeTemp(bad));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfBadPacket);
        // Packets 0 to 4 hold one object each and come before the damage, so their five entries
        // stay although the walk failed.
        EXPECT_EQ(reader->GetStreamIndex(1)->GetCount(), 5);
    }
}

// Payloads of every kind: several in one packet, an object split over two packets, and a compressed
// payload of two whole objects.
TEST(CAsfReader, MultipleSplitAndCompressedPayloads)
{
    auto reader = openReader(TestEnv::sourceDir() +
                             QStringLiteral("/tests/components/asf/fuzz/corpus/fuzz_asf_reader/"
                                            "two-streams-compressed-markers.wmv"));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->IndexRange(0, 0xFFFFFFFFu, 0), kAsfOk);
    EXPECT_EQ(reader->GetHeaderSubObj(CAsfReader::kScriptCommandKind, 0)->times,
              (std::vector<std::uint64_t>{500, 1500}));
    EXPECT_EQ(reader->GetHeaderSubObj(CAsfReader::kMarkerKind, 0)->times, (std::vector<std::uint64_t>{15'000'000}));
    const CStreamIndex *video = reader->GetStreamIndex(1);
    const CStreamIndex *audio = reader->GetStreamIndex(2);
    ASSERT_TRUE(video && audio);
    ASSERT_EQ(video->GetCount(), 2);
    EXPECT_TRUE(video->IsKeyFrame(0));
    // The first picture is the one split over two packets: one entry that counts both.
    EXPECT_EQ(video->GetPacketCount(0), 2u);
    EXPECT_EQ(video->GetTime(1), 1040u);
    EXPECT_FALSE(video->IsKeyFrame(1));
    ASSERT_EQ(audio->GetCount(), 3);
    // The numbers skip 1, so the index must give those stored in the file and not count its
    // entries.
    const std::uint32_t numbers[] = {0, 2, 3};
    const std::uint32_t times[] = {1000, 1023, 1046};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(audio->GetMediaObjNum(i), numbers[i]) << i;
        EXPECT_EQ(audio->GetTime(i), times[i]) << i;
    }
}
