/*
 * Checks how CParseFrame reads MPEG audio frame headers: which it accepts, what sizes and
 * durations it derives, and where a scan through a buffer stops. The two tables feed it a buffer
 * holding one header, so offset 0 means accepted and -1 refused. The last test walks an encoded
 * file, each search starting where the previous frame should end, so a wrong length shows up as a
 * gap.
 */
#include "media/CParseFrame.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Most significant byte first, as the header stands in a stream: 0xFFFB9064 becomes FF FB 90 64.
Bytes headerBytes(std::uint32_t h)
{
    return {static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16), static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h)};
}

// Each call gets a fresh result, so no offset carries over from an earlier search. A referenceRate
// of 0 accepts any sample rate, and start is passed on unchecked so that tests can try negative
// values.
MpaFrameInfo find(CParseFrame &parser, const Bytes &bytes, int start = 0, int referenceRate = 0)
{
    MpaFrameInfo result;
    MpaFrameInfo reference;
    reference.sampleRate = referenceRate;
    return parser.FindFrame(result, bytes.data(), static_cast<std::int32_t>(bytes.size()), start, reference);
}

} // namespace

TEST(CParseFrame, HeaderValidity)
{
    // Except for the MPEG-2.5 row, each later row changes one field of the first header, so a
    // failure points to one check. FB to F9 in the second byte, for example, turns the layer bits
    // from 01 to 00.
    const struct
    {
        const char *name;
        std::uint32_t header;
        bool valid;
    } rows[] = {
        {"MPEG-1 Layer III", 0xFFFB9064, true},
        {"sync bits incomplete", 0xFFDB9064, false},
        {"reserved version", 0xFFEB9064, false},
        {"reserved layer", 0xFFF99064, false},
        {"free format bit rate", 0xFFFB0064, false},
        {"bit rate index 15", 0xFFFBF064, false},
        {"sample rate index 3", 0xFFFB9C64, false},
        {"emphasis 2", 0xFFFB9066, false},
        {"emphasis 1", 0xFFFB9065, true},
        {"MPEG-2.5 Layer III", 0xFFE31064, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CParseFrame parser;
        const MpaFrameInfo frame = find(parser, headerBytes(row.header));
        // Holds for refused headers too: the four bytes are stored whatever the verdict.
        EXPECT_EQ(parser.header(), row.header);
        EXPECT_EQ(parser.IsValidHeader(), row.valid);
        EXPECT_EQ(frame.offset, row.valid ? 0 : -1);
    }
}

TEST(CParseFrame, FrameLengthsRatesAndDurations)
{
    const struct
    {
        const char *name;
        std::uint32_t header;
        int samples;
        int bitRate;
        int sampleRate;
        int length;
        int channelMode;
    } rows[] = {
        {"MPEG-1 L3 128k 44.1k", 0xFFFB9040, 1152, 128000, 44100, 417, 1},
        {"MPEG-1 L3 128k 44.1k padded", 0xFFFB9240, 1152, 128000, 44100, 418, 1},
        {"MPEG-1 L3 320k 48k mono", 0xFFFBE4C0, 1152, 320000, 48000, 960, 3},
        {"MPEG-1 L2 192k 48k", 0xFFFDA400, 1152, 192000, 48000, 576, 0},
        {"MPEG-2 L3 64k 22.05k", 0xFFF38080, 576, 64000, 22050, 208, 2},
        {"MPEG-2 L2 160k 16k padded", 0xFFF5EA00, 1152, 160000, 16000, 1441, 0},
        {"MPEG-2.5 L3 8k 8k", 0xFFE31800, 576, 8000, 8000, 72, 0},
        {"MPEG-1 L1 32k 44.1k", 0xFFFF1000, 384, 32000, 44100, 32, 0},
        {"MPEG-1 L1 32k 44.1k padded", 0xFFFF1200, 384, 32000, 44100, 36, 0},
        {"MPEG-1 L1 448k 32k padded", 0xFFFFEA00, 384, 448000, 32000, 676, 0},
        {"MPEG-2 L1 256k 24k padded", 0xFFF7E600, 384, 256000, 24000, 516, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CParseFrame parser;
        const MpaFrameInfo frame = find(parser, headerBytes(row.header));
        ASSERT_EQ(frame.offset, 0);
        EXPECT_EQ(frame.samplesPerFrame, row.samples);
        EXPECT_EQ(parser.GetSamplesPerFrame(), row.samples);
        EXPECT_EQ(frame.bitRate, row.bitRate);
        EXPECT_EQ(frame.sampleRate, row.sampleRate);
        EXPECT_EQ(frame.frameLength, row.length);
        EXPECT_EQ(frame.channelMode, row.channelMode);
        // In 100 ns units and not rounded: 1152 samples at 44100 Hz last about 261224.49.
        EXPECT_DOUBLE_EQ(frame.frameDuration, row.samples * 10'000'000.0 / row.sampleRate);
    }
}

TEST(CParseFrame, ScanStartsReferencesAndShortBuffers)
{
    // A 48 kHz header at 2, a 44.1 kHz header at 9.
    Bytes bytes{0, 0xFF};
    for (std::uint8_t b : headerBytes(0xFFFB9440))
        bytes.push_back(b);
    bytes.insert(bytes.end(), {1, 2, 3});
    for (std::uint8_t b : headerBytes(0xFFFB9040))
        bytes.push_back(b);

    CParseFrame parser;
    // Offset 1 also starts with sync bits (FF FF FB 94), but its bit rate index is 15, so the scan
    // moves on to 2.
    EXPECT_EQ(find(parser, bytes).offset, 2);
    EXPECT_EQ(find(parser, bytes, 0, 48000).offset, 2);
    EXPECT_EQ(find(parser, bytes, 0, 44100).offset, 9);
    EXPECT_EQ(find(parser, bytes, 3).offset, 9);
    EXPECT_EQ(find(parser, bytes, 0, 32000).offset, -1);
    EXPECT_EQ(find(parser, bytes, 10).offset, -1);   // three bytes after the start
    EXPECT_EQ(find(parser, bytes, 1000).offset, -1); // start past the end
    EXPECT_EQ(find(parser, bytes, -5).offset, -1);
    EXPECT_EQ(find(parser, Bytes{0xFF, 0xFB, 0x90}).offset, -1);
    MpaFrameInfo result;
    EXPECT_EQ(parser.FindFrame(result, nullptr, 100, 0, MpaFrameInfo{}).offset, -1);
}

TEST(CParseFrame, FramesOfAnEncodedFileFollowEachOther)
{
    QFile file(clipwright::test::TestEnv::fixture(QStringLiteral("audio_noid3.mp3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
    const auto size = static_cast<std::int32_t>(data.size());

    CParseFrame parser;
    MpaFrameInfo frame;
    parser.FindFrame(frame, bytes, size, 0, MpaFrameInfo{});
    ASSERT_EQ(frame.offset, 0);
    EXPECT_EQ(frame.sampleRate, 44100);
    EXPECT_EQ(frame.bitRate, 64000);
    EXPECT_EQ(frame.channelMode, 3);
    int frames = 1;
    int padded = 0;
    while (true) {
        const std::int32_t next = frame.offset + frame.frameLength;
        // Bit 9 is the padding bit, read here because the next search replaces the stored header.
        padded += (parser.header() >> 9) & 1u;
        if (parser.FindFrame(frame, bytes, size, next, MpaFrameInfo{}).offset < 0)
            break;
        // With a wrong length the search could still find a later header; comparing offsets turns
        // that jump into a failure.
        ASSERT_EQ(frame.offset, next) << "frame " << frames;
        ++frames;
    }
    EXPECT_GT(frames, 70); // two seconds at 38 frames per second
    EXPECT_GT(padded, 0);  // the padded frames were counted with their extra byte
}
