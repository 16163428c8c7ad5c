/*
 * Feeds SignatureCheck short byte strings and real media files and compares the type code it
 * returns. One helper wraps a string in an in-memory device and another builds packet streams; the
 * first test runs both from a table that sets accepted forms beside near misses, for which 0 is
 * expected. The second test pins down where the text searches stop and how many bytes count as
 * read, and the last repeats the comparison on fixture files.
 */
#include "media/SignatureCheck.h"

#include "common/TestEnv.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

int typeOfBytes(const std::string &bytes)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(static_cast<qint64>(bytes.size() / 2)); // the check starts at the beginning itself
    return SignatureCheck(buffer).TypeCode();
}

// Packets of `packet` bytes whose sync bytes start at `first`, over `total` bytes.
std::string transportStream(std::size_t first, std::size_t packet, std::size_t total)
{
    // The filler differs from the 0x47 sync byte, so syncs stand only at the chosen places: with
    // 0, 188 and 12000 there are 64 of them, the last at 63 * 188 = 11844.
    std::string s(total, '\x11');
    for (std::size_t at = first; at < total; at += packet)
        s[at] = '\x47';
    return s;
}

} // namespace

TEST(SignatureCheck, RecognisesEachSignatureInOrder)
{
    const struct
    {
        const char *name;
        // The s suffix keeps zero bytes inside a literal, where a plain C string would end at the
        // first one. Literals are split after a hex escape when the next letter is a hex digit
        // too: \x20 followed directly by ftyp would be read as \x20f.
        std::string bytes;
        int type;
    } rows[] = {
        {"timelines project", "\xFF\xFE<\0t\0i\0m\0e\0l\0i\0n\0e\0s\0 \0"s, 20},
        {"project without its mark", "<\0t\0i\0m\0e\0l\0i\0n\0e\0s\0 \0"s, 0},
        {"mp4 ftyp",
         "\0\0\0\x20"
         "ftypisom"s,
         12},
        {"mp4 moov", "\0\0\0\x20moov"s, 12},
        {"mp4 mdat", "\0\0\0\x20mdat"s, 12},
        {"mp4 skip", "\0\0\0\x20skip"s, 12},
        {"mov pnot", "\0\0\0\x14pnot"s, 12},
        {"mp4 starting with free",
         "\0\0\0\x08"
         "free\0\0\0\x20"
         "ftyp"s,
         0},
        {"mp4 starting with wide", "\0\0\0\x08wide"s, 0},
        {"flv", "FLV\x01\x05"s, 14},
        {"flv version 2", "FLV\x02\x05"s, 0},
        {"id3", "ID3\x03\0"s, 3},
        {"srt by its first line", "1\r\nanything"s, 15},
        {"srt by its arrow",
         "\xEF\xBB\xBF"
         "1\n00:00:01,000 --> 00:00:02,000\n"s,
         15},
        {"srt after a zero byte", "1\n00:00:01,000 \0--> 00:00:02,000\n"s, 0},
        {"utf-16 srt", "1\0\r\0\n\0-\0-\0>\0"s, 0},
        {"ass with a mark", "\xEF\xBB\xBFplain text"s, 16},
        {"ass without a mark", "[Script Info]\r\nScriptType: v4.00+\r\n"s, 16},
        {"ass header after other text", "; comment\r\n[Script Info]\r\n"s, 16},
        {"three bytes only", "[Sc"s, 0},
        {"gps rmc", "$GPRMC,120000.00,A"s, 17},
        {"glonass rmc", "$GLRMC,120000.00,A"s, 17},
        {"gps gga first", "$GPGGA,120000.00"s, 0},
        {"combined talker rmc", "$GNRMC,120000.00"s, 0},
        {"matroska", "\x1A\x45\xDF\xA3\x01"s, 11},
        {"transport stream", transportStream(0, 188, 12000), 5},
        {"m2ts with 4-byte time codes", transportStream(4, 192, 12000), 5},
        {"first sync at 192", transportStream(192, 188, 12000), 5},
        {"first sync at 193", transportStream(193, 188, 12000), 0},
        {"transport stream shorter than the window", transportStream(0, 188, 9000), 0},
        {"one lost sync byte",
         [] {
             std::string s = transportStream(0, 188, 12000);
             // The stream starts at 0, so position 188 * 30 = 5640 held a sync byte. This one gap
             // is enough to turn the expected 5 into 0.
             s[188 * 30] = 0;
             return s;
         }(),
         0},
        {"empty", ""s, 0},
        {"zeros", std::string(20000, '\0'), 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(typeOfBytes(row.bytes), row.type);
    }
}

TEST(SignatureCheck, TextSearchesStayInsideTheBytesRead)
{
    // A window full of text without a zero byte: the searches end at the bytes read.
    std::string text(SignatureCheck::kWindowSize, 'x');
    // The arrow fills the last three bytes of the window, so a search that stopped one byte early
    // would miss it.
    text.replace(text.size() - 3, 3, "-->");
    EXPECT_EQ(typeOfBytes(text), 15);
    std::string beyond(SignatureCheck::kWindowSize + 50, 'x');
    // This arrow starts ten bytes past the window, so finding it would mean that more than the
    // window was searched.
    beyond.replace(SignatureCheck::kWindowSize + 10, 3, "-->");
    EXPECT_EQ(typeOfBytes(beyond), 0);

    QByteArray data(40, 'a');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(SignatureCheck(buffer).bytesRead(), 40u);
    QBuffer closed;
    EXPECT_EQ(SignatureCheck(closed).bytesRead(), 0u);
}

TEST(SignatureCheck, GeneratedMediaFiles)
{
    // Containers without a signature of their own in the check, such as AVI, WMV and MPEG-2 PS,
    // must give 0, as must an MP3 without an ID3 tag.
    const struct
    {
        const char *name;
        int type;
    } rows[] = {
        {"mp4_h264_aac.mp4", 12},
        {"flv_h264_aac.flv", 14},
        {"audio_id3.mp3", 3},
        {"clip.srt", 15},
        {"clip.ass", 16},
        {"clip.txt", 17},
        {"mkv_vp8_vorbis_srt.mkv", 11},
        {"webm_vp8_vorbis.webm", 11},
        {"mpeg2_ts_2audio.ts", 5},
        {"avi_mpeg4_mp3.avi", 0},
        {"wmv_wmv2_wmav2.wmv", 0},
        {"audio_noid3.mp3", 0},
        {"mpeg2_ps.vob", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(clipwright::test::TestEnv::fixture(QString::fromLatin1(row.name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(SignatureCheck(file).TypeCode(), row.type);
    }
}
