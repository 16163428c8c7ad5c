/*
 * Checks how a codec profile text is turned into a vendor and a component class id. Such a text is
 * a chain of entries joined by a double underscore, each with a role word, attributes in angle
 * brackets and a vendor code after one underscore, as in dmx<type:MP4>_KV. The table tests load a
 * text into a parser, ask for a role, kind and value, and compare both answers with the row. The
 * later tests cover the resolution query, rewriting a vendor code in place, component names, and
 * the shared parser, which takes over the text of the latest GetCodecProfile call.
 */
#include "core/ProfileParser.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

using P = ProfileParser;

using clipwright::test::q;

// Gives a null id as an empty text, so that a row can write "" for "no component" and be compared
// like the rows that hold an id.
QString clsidOf(P &parser, int role, int kind, int value)
{
    const CLSID clsid = parser.GetComponentCLSID(role, kind, value);
    return clsid.isNull() ? QString() : clsid.toString();
}

// One parser answers all rows in turn, so a lookup must not change what the next one finds.
TEST(ProfileParser, DefaultProfileChoosesComponents)
{
    const struct
    {
        // What value means depends on kind: 1 is AVC under Codec but MP4 under Container, so the
        // two must be read together.
        int role, kind, value, vendor;
        const char *clsid;
    } rows[] = {
        {P::Decoder, P::Codec, 1, P::Elecard, "{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}"},
        {P::Encoder, P::Codec, 1, P::Elecard, "{E09EDEC9-05E3-4AAA-9554-149F94C24780}"},
        {P::Decoder, P::Codec, 0, P::Elecard, "{BC4EB321-771F-4E9F-AF67-37C631ECA106}"},
        {P::Encoder, P::Codec, 0, P::Elecard, "{51A2EBA2-3219-4E37-9170-EE9B85C7E349}"},
        {P::Demultiplexer, P::Container, 0, P::Elecard, "{136DCBF5-3874-4B70-AE3E-15997D6334F7}"},
        {P::Multiplexer, P::Container, 0, P::Elecard, "{0FD7F9F6-747D-46CF-AC0B-FA9DAE4F6299}"},
        {P::IndexReader, P::Container, 0, P::Elecard, "{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}"},
        {P::Demultiplexer, P::Container, 1, P::Maker, "{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}"},
        {P::Multiplexer, P::Container, 1, P::Maker, "{2816F675-7419-403E-81DF-5A8ACED2DA51}"},
        {P::Demultiplexer, P::Container, 4, P::Maker, "{321A2C0D-60C1-4CAB-9432-5B97F528C95D}"},
        {P::Multiplexer, P::Container, 4, P::Maker, "{3628B659-0014-4833-B8D7-E8EBB863C91B}"},
        // No entry yet for AVI, none for index writers, no such role.
        {P::Demultiplexer, P::Container, 3, P::NoVendor, ""},
        {P::IndexWriter, P::Container, 0, P::NoVendor, ""},
        {6, P::Container, 0, P::NoVendor, ""},
        {P::Demultiplexer, 4, 0, P::NoVendor, ""},
    };
    P parser{QString::fromUtf16(kDefaultCodecProfile)};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.role << "/" << row.kind << "/" << row.value);
        EXPECT_EQ(parser.GetComponentVendor(row.role, row.kind, row.value), row.vendor);
        EXPECT_EQ(clsidOf(parser, row.role, row.kind, row.value), q(row.clsid));
    }
}

// Each row parses its own text. The encoder rows show that one entry can depend on another: for
// enc<type:AVC>_EL the resolution comes from the AVC decoder entry, so cif, sd and uhd there give
// three different encoder ids, while the decoder itself has the same id for SD and cif.
TEST(ProfileParser, TextRules)
{
    const struct
    {
        const char *profile;
        int role, kind, value, vendor;
        const char *clsid;
    } rows[] = {
        // Empty profile: nothing.
        {"", P::Decoder, P::Codec, 1, P::NoVendor, ""},
        // Attribute values ignore case; later keys override; items without ":" are skipped.
        {"dmx<type:mp4>_KV", P::Demultiplexer, P::Container, 1, P::Maker, "{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}"},
        {"dmx<type:FLV;junk;type:AVI>_MS", P::Demultiplexer, P::Container, 3, P::Microsoft,
         "{1B544C20-FD0B-11CE-8C63-00AA0044B51E}"},
        // Role words and vendor codes match exactly.
        {"DMX<type:MP4>_KV", P::Demultiplexer, P::Container, 1, P::NoVendor, ""},
        {"dmx<type:MP4>_kv", P::Demultiplexer, P::Container, 1, P::NoVendor, ""},
        // The first entry of the role with the value wins, in any order.
        {"mux<type:MP4>_EL__dmx<type:AVI>_KV__dmx<type:AVI>_MS", P::Demultiplexer, P::Container, 3, P::Maker,
         "{C589E763-6942-43AA-8C5B-C501492AF638}"},
        // The vendor code runs to the end without a following entry.
        {"ixr<type:MPEG2>_MC", P::IndexReader, P::Container, 0, P::MainConcept,
         "{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}"},
        {"mux<type:MPEG2>_MC", P::Multiplexer, P::Container, 0, P::MainConcept,
         "{CFD28198-115C-4606-BD64-27A7E0051D2A}"},
        {"mux<type:MPEG2>_KV", P::Multiplexer, P::Container, 0, P::Maker, "{BAD9D537-8D86-4AB0-BB7D-F7DEF9985F48}"},
        // An entry of the role without the attribute ends the search.
        {"dmx<ver:v1>_KV__dmx<type:MP4>_KV", P::Demultiplexer, P::Container, 1, P::NoVendor, ""},
        // Unknown vendor code.
        {"dmx<type:MP4>_XX", P::Demultiplexer, P::Container, 1, P::NoVendor, ""},
        // The "EL" vendor's AVC rows follow the AVC decoder's resolution.
        {"dec<type:AVC;resolution:SD>_EL", P::Decoder, P::Codec, 1, P::Elecard,
         "{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}"},
        {"dec<type:AVC;resolution:cif>_EL", P::Decoder, P::Codec, 1, P::Elecard,
         "{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}"},
        {"dec<type:AVC;resolution:cif>_EL__enc<type:AVC>_EL", P::Encoder, P::Codec, 1, P::Elecard,
         "{9BE74C05-9113-4AF1-874D-27C7A294F29A}"},
        {"dec<type:AVC;resolution:sd>_EL__enc<type:AVC>_EL", P::Encoder, P::Codec, 1, P::Elecard,
         "{50FE4845-BF4B-4E56-AD65-E31B44DDF718}"},
        {"dec<type:AVC;resolution:uhd>_EL__enc<type:AVC>_EL", P::Encoder, P::Codec, 1, P::Elecard,
         "{E09EDEC9-05E3-4AAA-9554-149F94C24780}"},
        // Without an AVC decoder entry the AVC rows give nothing.
        {"enc<type:AVC>_EL", P::Encoder, P::Codec, 1, P::Elecard, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.profile);
        P parser{q(row.profile)};
        // Vendor and class id are checked apart because the first can be found without the second:
        // enc<type:AVC>_EL alone yields its vendor but an empty id.
        EXPECT_EQ(parser.GetComponentVendor(row.role, row.kind, row.value), row.vendor);
        EXPECT_EQ(clsidOf(parser, row.role, row.kind, row.value), q(row.clsid));
    }
}

// The second argument is the codec value. The AVC decoder entry with cif gives 1, codec 0 gives 2
// where the only other decoder entry has no resolution, and the encoder role, which has no entry
// here, gives 3.
TEST(ProfileParser, Resolution)
{
    // The AVC entry stands second, so the search has to pass a decoder entry of another type
    // before it meets the resolution.
    P parser{q("dec<type:MPEG2>_EL__dec<type:AVC;resolution:cif>_EL")};
    EXPECT_EQ(parser.GetResolution(P::Decoder, 1), 1);
    EXPECT_EQ(parser.GetResolution(P::Decoder, 0), 2);
    EXPECT_EQ(parser.GetResolution(P::Encoder, 1), 3);
}

// The entry is found by its text without the vendor code, and only the code behind it changes. In
// the second row the replacement must stop before the double underscore, or the mux entry would be
// lost. An entry that is not in the text leaves it as it was, and an empty text stays empty.
TEST(ProfileParser, SetEntryVendor)
{
    const struct
    {
        const char *profile, *entry, *code, *result;
    } rows[] = {
        {"dmx<type:MP4>_KV__dmx<type:AVI>_KV", "dmx<type:AVI>", "MS", "dmx<type:MP4>_KV__dmx<type:AVI>_MS"},
        {"dmx<type:AVI>_KV__mux<type:MP4>_KV", "dmx<type:AVI>", "MS", "dmx<type:AVI>_MS__mux<type:MP4>_KV"},
        {"dmx<type:MP4>_KV", "dmx<type:AVI>", "MS", "dmx<type:MP4>_KV"},
        {"", "dmx<type:AVI>", "MS", ""},
        // An entry without a vendor code gets one.
        {"dmx<type:AVI>", "dmx<type:AVI>", "KV", "dmx<type:AVI>_KV"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.profile);
        P parser{q(row.profile)};
        EXPECT_EQ(parser.SetEntryVendor(q(row.entry), q(row.code)), q(row.result));
        // The returned text and the one the parser keeps must agree.
        EXPECT_EQ(parser.GetProfileText(), q(row.result));
    }
    // A lookup after the change has to follow the new text: with KV replaced by MS, the AVI
    // demultiplexer's vendor changes too.
    P parser{q("dmx<type:AVI>_KV")};
    parser.SetEntryVendor(q("dmx<type:AVI>"), q("MS"));
    EXPECT_EQ(parser.GetComponentVendor(P::Demultiplexer, P::Container, 3), P::Microsoft);
}

TEST(ProfileParser, NamesAndProgramWideParser)
{
    // Names depend on the class id alone, so a parser without any profile text can give them.
    P parser{QString()};
    EXPECT_EQ(parser.GetComponentName(CLSID::fromString("{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}")),
              q("Korvane MP4 Demultiplexer"));
    EXPECT_EQ(parser.GetComponentName(CLSID::fromString("{00098205-76CC-497E-98A1-6EF10D0BF26C}")),
              q("MainConcept MPEG-2 Video Encoder"));
    // An id can be in use as a component and still have no name: the AVI rows above expect this
    // one for KV, yet the name is empty.
    EXPECT_TRUE(parser.GetComponentName(CLSID::fromString("{C589E763-6942-43AA-8C5B-C501492AF638}")).isEmpty());

    // Both calls return the same object, and the second replaces its text. A reference kept from
    // the first call therefore answers for the EL profile afterwards.
    ProfileParser &first = GetCodecProfile(q("dmx<type:MP4>_KV"));
    ProfileParser &second = GetCodecProfile(q("dmx<type:MP4>_EL"));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.GetComponentVendor(P::Demultiplexer, P::Container, 1), P::Elecard);
}

} // namespace
