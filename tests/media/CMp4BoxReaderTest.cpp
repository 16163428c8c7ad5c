/*
 * Assembles RIFF AVI data from nested chunk helpers and checks how CMp4BoxReader parses it. The
 * constructor that takes an HRESULT parses the stream headers at once; the one without it leaves
 * the reader unparsed, ready for stepping through chunks with ReadChunkHeader and SkipChunk.
 * Tables cover truncated, padded and mis-sized input, and later tests check record contents, the
 * stream limit, generated files and four-character codes. Failures show up as HRESULTs in the
 * parsing path and as DSException in the stepping path.
 */
#include "media/CMp4BoxReader.h"
#include "media/DSException.h"
#include "media/FourCC.h"

#include "platform/base/Guid.h"

#include "TestBytes.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

using clipwright::test::bufferDevice;
using clipwright::test::le;

namespace {

// A chunk with its pad byte; `declared` overrides the size field.
std::string chunk(const std::string &fcc, const std::string &body, std::int64_t declared = -1)
{
    // The pad follows the real body length and is not counted in the size field: a 5-byte body
    // declares 5 but occupies 6. The s suffix matters, since a plain "\0" literal would convert to
    // an empty string.
    return fcc + le(declared < 0 ? body.size() : static_cast<std::uint64_t>(declared), 4) + body +
           (body.size() % 2 ? "\0"s : ""s);
}

std::string list(const std::string &fcc, const std::string &type, const std::string &children)
{
    // The type is part of the body, so the size field holds 4 plus the length of the children.
    return chunk(fcc, type + children);
}

// A stream header body of `size` bytes (56 normally) with its type, scale and rate.
std::string strh(const std::string &type, std::uint32_t scale, std::uint32_t rate, std::size_t size = 56)
{
    // These fields take 28 bytes, with scale at offset 20 and rate at 24. Longer headers are
    // filled up with 0x07; shorter ones are first built whole and then cut by substr, so a size of
    // 25 keeps just one byte of the rate.
    std::string body = type + "XVID" + std::string(12, '\0') + le(scale, 4) + le(rate, 4);
    body.resize(std::max<std::size_t>(size, body.size()), '\x07');
    return chunk("strh", body.substr(0, size));
}

std::string avih(std::uint32_t width, std::uint32_t height)
{
    // Width lies at offset 32 and height at 36 of a 56-byte body.
    return chunk("avih", std::string(32, '\0') + le(width, 4) + le(height, 4) + std::string(16, '\0'));
}

std::string strl(const std::string &strhChunk)
{
    return list("LIST", "strl", strhChunk + chunk("strf", std::string(40, '\x01')));
}

const std::string kVideo = strl(strh("vids", 1, 25));
const std::string kAudio = strl(strh("auds", 1, 44100));
const std::string kMovi = list("LIST", "movi", chunk("00dc", "frame"));

// Extra headers go into the hdrl list behind avih, while rest follows that list inside the RIFF
// chunk.
std::string avi(const std::string &headers, const std::string &rest = kMovi)
{
    return list("RIFF", "AVI ", list("LIST", "hdrl", avih(160, 120) + headers) + rest);
}

} // namespace

TEST(CMp4BoxReader, ParsesTheHeadersInFrontOfMovi)
{
    const std::string full = avi(kVideo + kAudio);
    // Success depends on finding at least one audio or video stream header, so a file with only a
    // text stream fails. Data may end inside movi or lack it altogether, because the headers come
    // first, but a cut inside strh or strf is an error. In the row with a list size of 2, four
    // type bytes are present all the same, and the stream list behind them must still be found.
    const struct
    {
        const char *name;
        std::string bytes;
        HRESULT hr;
        std::size_t video;
        std::size_t audio;
    } rows[] = {
        {"video and audio", full, S_OK, 1, 1},
        {"interleaved DV counts as video", avi(strl(strh("iavs", 1, 25))), S_OK, 1, 0},
        {"text streams are dropped", avi(kAudio + strl(strh("txts", 1, 1))), S_OK, 0, 1},
        {"movi without stream headers", avi(strl(strh("txts", 1, 1))), E_FAIL, 0, 0},
        {"odd body size keeps the next chunk aligned", avi(strl(strh("vids", 1, 25, 25)) + kAudio), S_OK, 1, 1},
        {"not RIFF", "RIFX" + full.substr(4), E_FAIL, 0, 0},
        {"RIFF WAVE", list("RIFF", "WAVE", chunk("fmt ", std::string(16, '\0'))), E_FAIL, 0, 0},
        {"cut inside a stream header", full.substr(0, full.find("strh") + 30), E_FAIL, 0, 0},
        {"cut inside a chunk header", full.substr(0, full.find("strf") + 6), E_FAIL, 0, 0},
        {"cut inside movi", full.substr(0, full.find("00dc") + 6), S_OK, 1, 1},
        {"no movi at all", list("RIFF", "AVI ", list("LIST", "hdrl", kVideo)), S_OK, 1, 0},
        {"odd short stream header with its pad", avi(strl(strh("vids", 1, 30, 29)) + kAudio), S_OK, 1, 1},
        {"odd long stream header", avi(strl(strh("vids", 1, 30, 61)) + kAudio), S_OK, 1, 1},
        {"list size below 4", avi(chunk("LIST", "JUNK", 2) + kVideo), S_OK, 1, 0},
        {"chunk size past the end", avi(kVideo + chunk("JUNK", "xx", 0xFFFFFFFF)), S_OK, 1, 0},
        {"empty", "", E_FAIL, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HRESULT hr = E_UNEXPECTED;
        CMp4BoxReader reader(bufferDevice(row.bytes), hr);
        EXPECT_EQ(hr, row.hr);
        EXPECT_EQ(reader.parsed(), row.hr == S_OK);
        // Stream counts are compared only after a successful parse.
        if (row.hr != S_OK)
            continue;
        EXPECT_EQ(reader.videoStreamHeaders().size(), row.video);
        EXPECT_EQ(reader.audioStreamHeaders().size(), row.audio);
    }
}

TEST(CMp4BoxReader, StreamAndMainHeaderRecords)
{
    HRESULT hr = E_FAIL;
    CMp4BoxReader reader(bufferDevice(avi(strl(strh("vids", 1001, 30000, 25)) + kVideo)), hr);
    ASSERT_EQ(hr, S_OK);
    // The record is reused for both streams, so the zeros expected after the short header must
    // come from the reader.
    AviStreamHeaderChunk record;
    ASSERT_EQ(reader.GetVideoStreamHeader(&record, 0), S_OK);
    EXPECT_EQ(record.fcc, 0x68727473u); // "strh"
    // The declared length is kept as it was, although the record is filled out to its full layout.
    EXPECT_EQ(record.cb, 25u);
    EXPECT_EQ(record.header.fccHandler, 0x44495658u); // "XVID"
    EXPECT_EQ(record.header.dwScale, 1001u);
    // The rate 30000 is 0x7530, stored low byte first, so 0x30 is the one byte that survives.
    EXPECT_EQ(record.header.dwRate, 0x30u); // the 25 bytes end inside dwRate: the rest reads zero
    ASSERT_EQ(reader.GetVideoStreamHeader(&record, 1), S_OK);
    EXPECT_EQ(record.header.dwScale, 1u);
    EXPECT_EQ(record.header.dwRate, 25u);
    // Offsets 28 to 55 of a full-size header hold the 0x07 filler, which makes this field four
    // such bytes.
    EXPECT_EQ(record.header.dwSampleSize, 0x07070707u);
    // Two streams are stored, so valid indexes are 0 and 1.
    EXPECT_EQ(reader.GetVideoStreamHeader(&record, 2), E_INVALIDARG);
    EXPECT_EQ(reader.GetVideoStreamHeader(&record, -1), E_INVALIDARG);
    EXPECT_EQ(reader.GetVideoStreamHeader(nullptr, 0), E_POINTER);
    EXPECT_EQ(reader.mainHeader().header.dwWidth, 160u);
    EXPECT_EQ(reader.mainHeader().header.dwHeight, 120u);

    // Without the HRESULT argument nothing has been parsed, and the getter says so with S_FALSE
    // rather than rejecting index 0.
    CMp4BoxReader unparsed(bufferDevice(avi(kVideo)));
    EXPECT_EQ(unparsed.GetVideoStreamHeader(&record, 0), S_FALSE);

    std::string many;
    for (int i = 0; i < 150; ++i)
        many += kVideo;
    // Streams beyond the limit are dropped and the parse still succeeds.
    CMp4BoxReader capped(bufferDevice(avi(many)), hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(capped.videoStreamHeaders().size(), CMp4BoxReader::kMaxStreams);
}

TEST(CMp4BoxReader, ChunkAfterTheRiffChunk)
{
    // In the odd row the RIFF body is 4 + 1 = 5 bytes, so one pad byte precedes the next chunk, at
    // 8 + 5 + 1 = 14. In the last row a chunk does follow, but the RIFF size claims more than the
    // data holds, so stepping over it has to fail.
    const struct
    {
        const char *name;
        std::string bytes;
        bool found;
        std::string fourCC;
    } rows[] = {
        {"gps chunk behind", avi(kVideo) + chunk("gpsa", "$GPRMC"), true, "gpsa"},
        {"odd RIFF body", list("RIFF", "AVI ", "x") + chunk("gsen", "12"), true, "gsen"},
        {"nothing behind", avi(kVideo), false, ""},
        {"RIFF size past the end", chunk("RIFF", "AVI ", 0xFFFFFFFF) + chunk("gpsa", ""), false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CMp4BoxReader reader(bufferDevice(row.bytes));
        std::uint32_t fourCC = 0;
        std::uint32_t size = 0;
        std::uint32_t type = 0;
        try {
            // The calls must run in this order: the first read yields the size of the outer chunk,
            // which SkipChunk needs to reach the one behind it.
            reader.ReadChunkHeader(fourCC, size, type);
            EXPECT_EQ(type, platform::makeFourCC('A', 'V', 'I', ' '));
            reader.SkipChunk(size);
            reader.ReadChunkHeader(fourCC, size, type);
            EXPECT_TRUE(row.found);
            EXPECT_EQ(fourCC, platform::makeFourCC(row.fourCC[0], row.fourCC[1], row.fourCC[2], row.fourCC[3]));
        } catch (const DShowUtils::DSException &) {
            EXPECT_FALSE(row.found);
        }
    }
    // Construction does not throw for a missing file; the error surfaces at the first read or
    // skip.
    CMp4BoxReader missing(clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/none.avi"));
    std::uint32_t a = 0, b = 0, c = 0;
    EXPECT_THROW(missing.ReadChunkHeader(a, b, c), DShowUtils::DSException);
    EXPECT_THROW(missing.SkipChunk(4), DShowUtils::DSException);
}

TEST(CMp4BoxReader, GeneratedAviFiles)
{
    HRESULT hr = E_FAIL;
    CMp4BoxReader reader(clipwright::test::TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3.avi")), hr);
    ASSERT_EQ(hr, S_OK);
    AviStreamHeaderChunk record;
    ASSERT_EQ(reader.GetVideoStreamHeader(&record, 0), S_OK);
    EXPECT_EQ(record.header.dwScale, 1u);
    EXPECT_EQ(record.header.dwRate, 25u);
    EXPECT_EQ(reader.audioStreamHeaders().size(), 1u);

    CMp4BoxReader dv(clipwright::test::TestEnv::fixture(QStringLiteral("avi_dv.avi")), hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(dv.videoStreamHeaders().size(), 1u);

    // A WAV file is also RIFF, so it is the form type that gets it refused.
    CMp4BoxReader notAvi(clipwright::test::TestEnv::fixture(QStringLiteral("audio_pcm.wav")), hr);
    EXPECT_EQ(hr, E_FAIL);
    CMp4BoxReader missing(clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/none.avi"), hr);
    EXPECT_EQ(hr, E_FAIL);
}

// Box types: four characters with the first in the lowest byte; any other length throws.
TEST(CMp4BoxReader, FourCCFromString)
{
    // In "moov" the 'm' (0x6D) ends up in the lowest byte. The 0xFF row guards against sign
    // extension: a char widened as negative would set the upper bytes and hide the other three
    // characters.
    const struct
    {
        const char *text;
        std::uint32_t code;
        bool throws;
    } rows[] = {
        {"moov", 0x766F6F6Du, false},
        {"AVI ", 0x20495641u, false},
        {"\xFF\x01\x02\x03", 0x030201FFu, false},
        {"moo", 0, true},
        {"moovs", 0, true},
        {"", 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        if (row.throws)
            EXPECT_THROW((void)FourCCFromString(row.text), DShowUtils::DSException);
        else
            EXPECT_EQ(FourCCFromString(row.text), row.code);
    }
}
