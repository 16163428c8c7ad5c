/*
 * Checks two steps that build on each other: recognising a subtitle text's kind, encoding and
 * script version, and unpacking such a text from a GAB2 chunk to describe it as a media type.
 * Small SubRip and ASS texts serve both, and a chunk builder can write false lengths so that the
 * parser's bounds are exercised. The media type tests parse a chunk first and then ask the same
 * object for the type, because the type depends on the file found inside. A last test takes a
 * complete script from a fixture file through the whole path.
 */
#include "media/CAviTextSubtitle.h"
#include "media/CRenderedTextSubtitle.h"

#include "platform/graph/MediaType.h"

#include "TestBytes.h"
#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;
using Kind = CRenderedTextSubtitle::Kind;
using Encoding = CRenderedTextSubtitle::Encoding;

using clipwright::test::le;

namespace {

const std::string kSrt = "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n";
const std::string kAssHeader = "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\nFormat: Name\r\n"
                               "Style: Default\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Text\r\n";
// Built from kAssHeader, which must stay defined above it, since these strings are initialised in
// the order they are written. The split also gives the media type test the exact header it expects
// back.
const std::string kAss = kAssHeader + "Dialogue: 0,0:00:01.00,0:00:02.00,Hi\r\n";

std::string utf16(const std::u16string &text)
{
    // Each unit is written low byte first, so this yields UTF-16LE without a mark; rows that need
    // the mark add it themselves.
    std::string s;
    for (char16_t c : text)
        s += le(c, 2);
    return s;
}

// A GAB2 chunk: the name (UTF-16 with its zero) and the file, with lengths that may be overridden.
std::string gab2(const std::u16string &name, const std::string &file, std::int64_t nameLength = -1,
                 std::int64_t fileLength = -1)
{
    // The closing zero counts towards the name length: "A" becomes 4 bytes and "Deutsch" 16.
    const std::string nameBytes = utf16(name + u'\0');
    // The name length is at offset 7 and the name at 11, followed by a two-byte tag, the four-byte
    // file length and the file. A negative argument means the true length, so 0xFFFFFFFF still
    // works as an override because the parameters are 64 bits wide. With the name "Cut" (8 bytes)
    // the tag is at 19 and the file starts at 25.
    return "GAB2\0\x02\0"s + le(nameLength < 0 ? nameBytes.size() : static_cast<std::uint64_t>(nameLength), 4) +
           nameBytes + "\x04\0"s + le(fileLength < 0 ? file.size() : static_cast<std::uint64_t>(fileLength), 4) + file;
}

const auto *bytesOf(const std::string &s)
{
    return reinterpret_cast<const std::uint8_t *>(s.data());
}

} // namespace

TEST(CRenderedTextSubtitle, RecognisesKindEncodingAndScriptVersion)
{
    const struct
    {
        const char *name;
        std::string text;
        bool open;
        Kind kind;
        Encoding encoding;
        // 0 stands for SubRip, refused text or a script that states none before [Events].
        // Otherwise v3.00 gives 3, v4.00 gives 4, v4.00+ gives 5 and v4.00++ gives 6; a [V4+
        // Styles] section alone also gives 5.
        int version;
    } rows[] = {
        {"8-bit SubRip", kSrt, true, Kind::SubRip, Encoding::EightBit, 0},
        {"UTF-8 SubRip", "\xEF\xBB\xBF" + kSrt, true, Kind::SubRip, Encoding::Utf8, 0},
        {"UTF-16LE SubRip", "\xFF\xFE"s + utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n"), true, Kind::SubRip,
         Encoding::Utf16, 0},
        {"UTF-16BE SubRip",
         "\xFE\xFF\0001\0\n\0000\0:\0000\0:\0001\0.\0005\0 \0-\0-\0>\0 \0001\0:\0001\0:\0001\0,\0002"s, true,
         Kind::SubRip, Encoding::Utf16, 0},
        {"SubRip without a number, blank lines first", "\n\n 0:0:1.5-->0:0:2.0\nA\n", true, Kind::SubRip,
         Encoding::EightBit, 0},
        {"arrow without times", "1\n-->\n", false, Kind::None, Encoding::EightBit, 0},
        {"number without a timing line", "1\n", false, Kind::None, Encoding::EightBit, 0},
        {"ASS", kAss, true, Kind::Ssa, Encoding::EightBit, 5},
        {"ASS with a mark", "\xEF\xBB\xBF" + kAss, true, Kind::Ssa, Encoding::Utf8, 5},
        {"SSA v4", "[Script Info]\nScriptType: v4.00\n[Events]\n", true, Kind::Ssa, Encoding::EightBit, 4},
        {"v4.00++", "[script info]\nscripttype: V4.00++\n", true, Kind::Ssa, Encoding::EightBit, 6},
        {"SSA v3", "[Script Info]\nScriptType: v3.00\n", true, Kind::Ssa, Encoding::EightBit, 3},
        {"version from the styles section", "[Script Info]\nTitle: x\n[V4+ Styles]\n", true, Kind::Ssa,
         Encoding::EightBit, 5},
        {"no version", "[Script Info]\n[Events]\nScriptType: v4.00+\n", true, Kind::Ssa, Encoding::EightBit, 0},
        {"SAMI", "<SAMI><BODY><SYNC Start=0>Hi</SYNC></BODY></SAMI>", false, Kind::None, Encoding::EightBit, 0},
        {"empty", "", false, Kind::None, Encoding::EightBit, 0},
        {"a lone mark", "\xFF\xFE\x31", false, Kind::None, Encoding::EightBit, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CRenderedTextSubtitle kit;
        // Refused text must also leave kind None, 8-bit encoding and version 0, even when it
        // begins with a UTF-16 mark.
        EXPECT_EQ(kit.Open(bytesOf(row.text), row.text.size()), row.open);
        EXPECT_EQ(kit.kind(), row.kind);
        EXPECT_EQ(kit.encoding(), row.encoding);
        EXPECT_EQ(kit.scriptVersion(), row.version);
    }
    CRenderedTextSubtitle kit;
    // A null pointer must be refused even though the size claims five bytes.
    EXPECT_FALSE(kit.Open(nullptr, 5));
}

TEST(CAviTextSubtitle, ParseChecksEveryLengthOfTheChunk)
{
    const struct
    {
        const char *name;
        std::string sample;
        bool parsed;
        // The name expected after the parse. It is "keep" where the chunk fails before its name
        // has been read, and the new name where only the file part is wrong: cutting "Cut" to 40
        // bytes leaves the name whole but only 15 of the 43 file bytes.
        QString name_;
        // Stays 0 for a failed parse, so the file of the earlier chunk must not survive it.
        std::size_t fileLength;
    } rows[] = {
        {"complete", gab2(u"Deutsch", kSrt), true, QStringLiteral("Deutsch"), kSrt.size()},
        {"empty name and file", gab2(u"", ""), false, QStringLiteral("keep"), 0},
        {"empty file after a name", gab2(u"A", "") + "x", true, QStringLiteral("A"), 0},
        {"file cut short keeps the name", gab2(u"Cut", kSrt).substr(0, 40), false, QStringLiteral("Cut"), 0},
        {"file length past the sample", gab2(u"Far", kSrt, -1, 0xFFFFFFFF), false, QStringLiteral("Far"), 0},
        {"name length past the sample", gab2(u"N", kSrt, 0xFFFFFFF0), false, QStringLiteral("keep"), 0},
        {"name length wrapping 32 bits", gab2(u"N", kSrt, 0xFFFFFFFF), false, QStringLiteral("keep"), 0},
        {"wrong file tag",
         [] {
             std::string s = gab2(u"T", kSrt);
             // The name "T" takes 4 bytes from offset 11, so 15 is the first byte of the tag
             // before the file length.
             s[15] = 5;
             return s;
         }(),
         false, QStringLiteral("T"), 0},
        {"eleven bytes", "GAB2\0\x02\0\x02\0\0\0"s, false, QStringLiteral("keep"), 0},
        {"not GAB2", "GAB3" + gab2(u"X", kSrt).substr(4), false, QStringLiteral("keep"), 0},
        {"wrong name tag", "GAB2\0\x03\0"s + gab2(u"X", kSrt).substr(7), false, QStringLiteral("keep"), 0},
        {"odd name length", gab2(u"AB", kSrt, 5).substr(0, 11) + "A\0B\0\0\x04\0"s + le(kSrt.size(), 4) + kSrt, true,
         QStringLiteral("AB"), kSrt.size()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CAviTextSubtitle sub;
        // A good chunk goes in first, so that the checks below can tell what a failed parse keeps
        // from what it clears. On a new object an untouched name could not be told from an emptied
        // one.
        ASSERT_TRUE(sub.Parse(bytesOf(gab2(u"keep", "x")), gab2(u"keep", "x").size()));
        // Lengths have to be compared without 32-bit wrapping: a name length of 0xFFFFFFFF added
        // to offset 11 would wrap to 10 and seem to fit.
        EXPECT_EQ(sub.Parse(bytesOf(row.sample), row.sample.size()), row.parsed);
        EXPECT_EQ(sub.valid(), row.parsed ? 1 : 0);
        EXPECT_EQ(sub.GetName(), row.name_);
        EXPECT_EQ(sub.file().size(), row.fileLength);
    }
    CAviTextSubtitle sub;
    EXPECT_FALSE(sub.Parse(nullptr, 100));
}

TEST(CAviTextSubtitle, MediaTypeOfEachTextKind)
{
    using namespace platform::graph;
    const std::string bom = "\xEF\xBB\xBF";
    // The [Events] section's Format line is the last line that belongs to the header. A script
    // that ends at [Events] itself is expected to fail.
    const std::string ssaHeader = "[Script Info]\r\nScriptType: v3.00\r\n[Events]\r\nFormat: Start, End, Text\r\n";
    const struct
    {
        const char *name;
        std::string file;
        HRESULT hr;
        GUID major;
        GUID sub;
        GUID format;
        // The script header follows the fixed block, hence 520 for ASS and SSA. UTF-8 SubRip has
        // no header to carry and keeps 0.
        std::uint32_t dataOffset;
        // It ends after the line that follows [Events], so Dialogue lines are left out. A UTF-8
        // mark is kept in front of an ASS header but dropped from an SSA one.
        std::string header; // the bytes after the 520-byte block
    } rows[] = {
        {"8-bit SubRip", kSrt, S_OK, MEDIATYPE_Text, GUID_NULL, FORMAT_None, 0, ""},
        {"UTF-8 SubRip", bom + kSrt, S_OK, MEDIATYPE_Subtitle, MEDIASUBTYPE_UTF8, FORMAT_SubtitleInfo, 0, ""},
        {"UTF-16 SubRip", "\xFF\xFE"s + utf16(u"1\r\n0:0:1,0 --> 0:0:2,0\r\n"), E_FAIL, MEDIATYPE_Video, GUID_NULL,
         GUID_NULL, 0, ""},
        {"ASS keeps its header", kAss, S_OK, MEDIATYPE_Subtitle, MEDIASUBTYPE_ASS, FORMAT_SubtitleInfo, 520,
         kAssHeader},
        {"ASS with its mark", bom + kAss, S_OK, MEDIATYPE_Subtitle, MEDIASUBTYPE_ASS, FORMAT_SubtitleInfo, 520,
         bom + kAssHeader},
        {"SSA without its mark", ssaHeader + "Dialogue: x\r\n", S_OK, MEDIATYPE_Subtitle, MEDIASUBTYPE_SSA,
         FORMAT_SubtitleInfo, 520, ssaHeader},
        {"SSA with its mark", bom + ssaHeader, S_OK, MEDIATYPE_Subtitle, MEDIASUBTYPE_SSA, FORMAT_SubtitleInfo, 520,
         ssaHeader},
        {"[Events] is the last line", "[Script Info]\r\nScriptType: v4.00+\r\n[Events]\r\n", E_FAIL, MEDIATYPE_Subtitle,
         MEDIASUBTYPE_ASS, FORMAT_SubtitleInfo, 0, ""},
        {"no [Events]", "[Script Info]\r\nScriptType: v4.00+\r\n", E_FAIL, MEDIATYPE_Subtitle, MEDIASUBTYPE_ASS,
         FORMAT_SubtitleInfo, 0, ""},
        {"not a subtitle text", "hello", E_FAIL, MEDIATYPE_Video, GUID_NULL, GUID_NULL, 0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string sample = gab2(u"S", row.file);
        CAviTextSubtitle sub;
        ASSERT_TRUE(sub.Parse(bytesOf(sample), sample.size()));
        MediaType mt(MEDIATYPE_Video, GUID_NULL); // what the stream held before
        // A text that gets no type at all must leave mt as it was, so those rows expect the video
        // type set above. A script that fails for want of its header lines has already changed the
        // type, subtype and format.
        EXPECT_EQ(sub.GetMediaType(mt), row.hr);
        EXPECT_EQ(mt.majortype, row.major);
        EXPECT_EQ(mt.subtype, row.sub);
        EXPECT_EQ(mt.formattype, row.format);
        // Only a successful result with FORMAT_SubtitleInfo carries a format block. The other rows
        // must have an empty one, and reading it further down would fail.
        if (row.format != FORMAT_SubtitleInfo || row.hr != S_OK) {
            EXPECT_EQ(mt.cbFormat, 0u);
            continue;
        }
        SUBTITLEINFO info;
        ASSERT_TRUE(readFormat(mt, info));
        EXPECT_EQ(info.dwOffset, row.dataOffset);
        EXPECT_STREQ(info.IsoLang, "eng");
        // The chunk's own name, "S" here, is not copied into the block.
        EXPECT_EQ(info.TrackName[0], u'\0');
        // Has to hold before the bytes are compared, because the next check reads
        // row.header.size() bytes past the fixed block.
        ASSERT_EQ(mt.cbFormat, sizeof(SUBTITLEINFO) + row.header.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(mt.pbFormat) + sizeof(SUBTITLEINFO), row.header.size()),
                  row.header);
    }

    CAviTextSubtitle empty;
    MediaType mt;
    // Without a parsed chunk there is no file to describe, so the call must fail.
    EXPECT_EQ(empty.GetMediaType(mt), E_FAIL);
}

TEST(CAviTextSubtitle, GeneratedAssScriptInAChunk)
{
    QFile file(clipwright::test::TestEnv::fixture(QStringLiteral("clip.ass")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray script = file.readAll();
    const std::string sample =
        gab2(u"English", std::string(script.constData(), static_cast<std::size_t>(script.size())));
    CAviTextSubtitle sub;
    ASSERT_TRUE(sub.Parse(bytesOf(sample), sample.size()));
    EXPECT_EQ(sub.GetName(), QStringLiteral("English"));
    platform::graph::MediaType mt;
    // The header is cut out of the format block below, which is only possible if the call
    // succeeded and filled it.
    ASSERT_EQ(sub.GetMediaType(mt), S_OK);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_ASS);
    const std::string header(reinterpret_cast<const char *>(mt.pbFormat) + 520, mt.cbFormat - 520);
    EXPECT_TRUE(header.starts_with("[Script Info]"));
    EXPECT_NE(header.find("[Events]\r\nFormat:"), std::string::npos);
    // The cut must fall on a line end, after the Format line and before the first Dialogue line.
    EXPECT_TRUE(header.ends_with("\r\n"));
    EXPECT_EQ(header.find("Dialogue:"), std::string::npos);
}
