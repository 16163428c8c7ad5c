/*
 * Checks the H.264 sequence header code from the bottom up: the bit reader, the search for NAL
 * units, the header parser with its VUI and HRD parts, and the frame duration and level limits
 * drawn from them. Most headers are built bit by bit with BitWriter, wrapped as a NAL unit and
 * parsed back. The fields carry no markers, so the writers must emit them in exactly the syntax
 * order, and one field too many or too few shifts all that follow. That is why many cases check a
 * late field such as the picture width: it comes out right only if everything before it was
 * consumed correctly.
 */
#include "media/AvcSequenceHeader.h"
#include "media/NALUnit.h"

#include "platform/base/BitstreamReader.h"

#include "BitWriter.h"
#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using clipwright::test::BitWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The fields of a sequence parameter set up to the VUI flag, written for profile 66 unless told.
struct SpsFields
{
    int profile = 66;
    int level = 30;
    int chromaFormat = 1; // written only for the high profiles
    bool scalingMatrix = false;
    int pocType = 0;
    // 64 bits wide because a row passes 0xFFFFFFFE, which an int cannot hold.
    std::uint64_t pocCycle = 0;
    // In macroblocks of 16 pixels, so 10 means 160 pixels. The header carries the value minus one,
    // hence the 9 the checks expect.
    int widthMbs = 10;
    int heightMapUnits = 8;
    bool frameMbsOnly = true;
    bool cropping = false;
    bool vui = false;
};

// Ends right after the VUI flag. A caller that sets `vui` must append the VUI body itself, or the
// parser takes the stop bit and the zeros past the end for it.
void writeSpsStart(BitWriter &w, const SpsFields &f)
{
    // The constraint flags alternate 1, 0, 1, 0, so a parser that swaps two neighbours or skips
    // one is caught. Four zero bits then fill the byte.
    w.u(8, static_cast<std::uint64_t>(f.profile)).u(1, 1).u(1, 0).u(1, 1).u(1, 0).u(4, 0);
    w.u(8, static_cast<std::uint64_t>(f.level)).ue(2);
    // Only these two of the high profiles get the chroma block here. A row for another one, such
    // as 110, must be added to this condition, since its syntax has the block too.
    if (f.profile == 100 || f.profile == 244) {
        w.ue(static_cast<std::uint64_t>(f.chromaFormat));
        // The separate colour plane flag exists in the stream only for 4:4:4, chroma format 3.
        if (f.chromaFormat == 3)
            w.u(1, 1);
        w.ue(2).ue(2).u(1, 0).u(1, f.scalingMatrix);
        if (f.scalingMatrix) {
            // Six 4x4 lists come first, then two 8x8 lists, or six of them for 4:4:4.
            const int lists = f.chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                // Present lists with one delta of +5 and then 0 ends of the list (next becomes 0).
                const bool present = i % 2 == 0;
                w.u(1, present);
                // The running scale starts at 8: +5 makes it 13, and -13 brings it to 0, which
                // ends the list after two deltas whether it has 16 or 64 entries. A parser that
                // reads on for the remaining entries loses its place.
                if (present)
                    w.se(5).se(-13);
            }
        }
    }
    w.ue(4).ue(static_cast<std::uint64_t>(f.pocType));
    // Type 0 carries one field, the size of the picture order count's low bits; type 1 has the
    // longer block below, and other types have nothing here.
    if (f.pocType == 0)
        w.ue(2);
    if (f.pocType == 1) {
        w.u(1, 1).se(-3).se(7).ue(f.pocCycle);
        // The count is written in full but at most 255 offsets follow it, matching where the
        // parser is expected to stop. With a count of 300 the next field therefore stands right
        // after the 255th offset, and the count of 2^32 - 2 does not make this loop run for
        // billions of rounds.
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(f.pocCycle, 255); ++i)
            w.se(1);
    }
    w.ue(4).u(1, 0).ue(static_cast<std::uint64_t>(f.widthMbs - 1)).ue(static_cast<std::uint64_t>(f.heightMapUnits - 1));
    w.u(1, f.frameMbsOnly);
    // The adaptive frame/field flag is in the stream only when the pictures are not all whole
    // frames.
    if (!f.frameMbsOnly)
        w.u(1, 1);
    w.u(1, 1).u(1, f.cropping);
    // Left, right, top and bottom get different values, so a mix-up of the order shows.
    if (f.cropping)
        w.ue(1).ue(2).ue(3).ue(4);
    w.u(1, f.vui);
}

// A VUI with only the timing information and the bitstream restriction.
void writeTimingVui(BitWriter &w, std::uint32_t unitsInTick, std::uint32_t timeScale, bool fixed)
{
    // No aspect ratio, overscan, signal type or chroma location, so the timing flag comes fifth.
    w.u(1, 0).u(1, 0).u(1, 0).u(1, 0);
    w.u(1, 1).u(32, unitsInTick).u(32, timeScale).u(1, fixed);
    // No NAL HRD, no VCL HRD, no picture structure and no bitstream restriction. With both HRDs
    // absent the low-delay flag is not in the stream, so four bits are enough.
    w.u(1, 0).u(1, 0).u(1, 0).u(1, 0);
}

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value: after a
// failure the caller goes on with whatever the record holds. S_OK also comes back when no unit was
// found, so callers have to check the fields.
AvcSequenceParameterSet parse(const Bytes &bytes, int prefix = 0)
{
    AvcSequenceParameterSet sps;
    EXPECT_EQ(ParseAvcSequenceHeader(bytes.data(), bytes.size(), &sps, prefix), S_OK);
    return sps;
}

} // namespace

TEST(BitstreamReader, ReadsFieldsAndExpGolombCodes)
{
    BitWriter w;
    // An unsigned code is the value plus one in binary behind as many zeros as it has bits after
    // the first: 7 becomes 8, written 0001000.
    w.u(3, 5).ue(0).ue(1).ue(2).ue(7).se(1).se(-1).se(2).se(-2).u(32, 0xDEADBEEF).u(1, 1).ue(0xFFFFFFFEull);
    w.zeros(32).u(1, 1).u(8, 0xFF); // 32 leading zeros: no 32-bit value
    const Bytes bytes = w.rbsp();

    SPL::BitstreamReader r;
    r.Init(bytes.data(), bytes.size());
    // Reading no bits must not move the position: the next read still gets the 5 in the first
    // three bits.
    EXPECT_EQ(r.ReadBits(0), 0u);
    EXPECT_EQ(r.ReadBits(3), 5u);
    EXPECT_EQ(r.ReadUE(), 0u);
    EXPECT_EQ(r.ReadUE(), 1u);
    EXPECT_EQ(r.ReadUE(), 2u);
    EXPECT_EQ(r.ReadUE(), 7u);
    // Signed values travel as unsigned codes in the order 0, 1, -1, 2, -2, so these four reads
    // take the codes 1, 2, 3 and 4.
    EXPECT_EQ(r.ReadSE(), 1);
    EXPECT_EQ(r.ReadSE(), -1);
    EXPECT_EQ(r.ReadSE(), 2);
    EXPECT_EQ(r.ReadSE(), -2);
    EXPECT_EQ(r.ReadBits(32), 0xDEADBEEFu);
    EXPECT_EQ(r.ReadBit(), 1u);
    EXPECT_EQ(r.ReadUE(), 0xFFFFFFFEu); // 31 leading zeros: the largest value
    EXPECT_EQ(r.ReadUE(), SPL::BitstreamReader::kInvalidCode);
    EXPECT_TRUE(r.HasMoreData());
    // The whole buffer is 22 bytes, 176 bits. Eight reads of 32 bits pass its end wherever the
    // invalid code left the position.
    for (int i = 0; i < 8; ++i)
        r.ReadBits(32);
    EXPECT_FALSE(r.HasMoreData());
    EXPECT_EQ(r.ReadBits(32), 0u); // past the end: zeros
    // Zeros without end are not taken for a code with too many leading zeros: past the end the
    // result is 0, not kInvalidCode.
    EXPECT_EQ(r.ReadUE(), 0u);
}

TEST(BitstreamReader, SignedCodesClampToThe32BitRange)
{
    BitWriter w;
    w.ue(0xFFFFFFFEull); // even: -(2^31 - 1)
    w.ue(0xFFFFFFFDull); // odd: 2^31 - 1
    const Bytes bytes = w.rbsp();
    SPL::BitstreamReader r;
    r.Init(bytes.data(), bytes.size());
    // An even code k stands for -(k / 2) and an odd one for (k + 1) / 2. Both codes here give
    // 2147483647 in size, so -2^31 is not reached by a valid code.
    EXPECT_EQ(r.ReadSE(), -2147483647);
    EXPECT_EQ(r.ReadSE(), 2147483647);
    SPL::BitstreamReader empty;
    // A null buffer counts as empty even when the size given with it is not 0.
    empty.Init(nullptr, 16);
    EXPECT_FALSE(empty.HasMoreData());
    EXPECT_EQ(empty.ReadBits(8), 0u);
}

TEST(NALUnit, FindsUnitsByStartCodeAndByLengthPrefix)
{
    const struct
    {
        const char *name;
        Bytes bytes;
        int prefix;
        // Whether a unit that no further start code closes is taken, running to the buffer's end.
        // It matters for start codes only: a length prefix already says where the unit ends, so
        // those rows find the last unit with false as well.
        bool acceptLast;
        bool found;
        std::size_t start;
        // Offset of the NAL header byte, behind the start code or length prefix; `start` is where
        // that code or prefix itself begins.
        std::size_t payload;
        // Counts the header byte but no byte of the next start code. In the four-byte row 0x67, 1,
        // 2 give 3, and the extra zero belongs to the following code.
        std::size_t payloadSize;
    } rows[] = {
        {"three-byte code, next code ends it", {0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 9}, 0, false, true, 0, 3, 3},
        {"four-byte code, next four-byte code", {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 9}, 0, false, true, 0, 4, 3},
        {"leading garbage", {7, 7, 0, 0, 1, 0x67, 5, 0, 0, 1, 0x68}, 0, false, true, 2, 5, 2},
        {"last unit accepted", {0, 0, 1, 0x67, 1, 2, 3}, 0, true, true, 0, 3, 4},
        {"last unit refused", {0, 0, 1, 0x67, 1, 2, 3}, 0, false, false, 0, 0, 0},
        {"code in the last three bytes is not a unit", {5, 5, 0, 0, 1}, 0, true, false, 0, 0, 0},
        {"no start code", {1, 2, 3, 4, 5, 6}, 0, true, false, 0, 0, 0},
        {"empty", {}, 0, true, false, 0, 0, 0},
        {"one-byte prefix", {3, 0x67, 1, 2, 9}, 1, false, true, 0, 1, 3},
        {"two-byte prefix", {0, 2, 0x67, 1}, 2, false, true, 0, 2, 2},
        {"four-byte prefix", {0, 0, 0, 1, 0x67}, 4, false, true, 0, 4, 1},
        {"prefix longer than the buffer", {0, 0, 0, 9, 0x67}, 4, true, false, 0, 0, 0},
        {"huge four-byte prefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x67}, 4, true, false, 0, 0, 0},
        {"prefix cut short", {0, 0}, 4, true, false, 0, 0, 0},
        {"zero length at the end", {0, 0}, 2, true, true, 0, 2, 0},
        {"prefix size 5 is not a size", {0, 0, 0, 0, 1, 0x67}, 5, true, false, 0, 0, 0},
        {"negative prefix size", {0, 0, 1, 0x67, 1}, -1, true, false, 0, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        NALUnit unit;
        ASSERT_EQ(unit.Parse(row.bytes.data(), row.bytes.size(), row.prefix, row.acceptLast), row.found);
        // For rows without a unit the three offsets in the table are only fillers and are not
        // compared.
        if (!row.found)
            continue;
        EXPECT_EQ(static_cast<std::size_t>(unit.start() - row.bytes.data()), row.start);
        EXPECT_EQ(static_cast<std::size_t>(unit.payload() - row.bytes.data()), row.payload);
        EXPECT_EQ(unit.payloadSize(), row.payloadSize);
    }
}

TEST(FindAvcNalUnit, WalksUnitsAndReportsFourByteStartCodes)
{
    const Bytes bytes{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 4, 5};
    AvcNalScanState state;
    state.buffer = bytes.data();
    state.size = bytes.size();
    struct Expected
    {
        int type;
        int ref;
        std::size_t start;
        std::size_t payload;
        std::size_t size;
    };
    const Expected expected[] = {{7, 3, 0, 4, 3}, {8, 3, 7, 10, 2}, {5, 3, 12, 16, 3}};
    for (const Expected &e : expected) {
        // The state carries the position from call to call. Each hit leaves it on the unit's
        // header byte, so the next search starts behind the start code just used and does not find
        // it again.
        ASSERT_TRUE(FindAvcNalUnit(state, 0, true));
        // The header byte splits into two bits of reference importance and five of type: 0x67
        // gives 3 and 7, 0x68 gives 3 and 8, 0x65 gives 3 and 5.
        EXPECT_EQ(state.nalUnitType, e.type);
        EXPECT_EQ(state.refIdc, e.ref);
        EXPECT_EQ(state.startOffset, e.start);
        EXPECT_EQ(state.payloadOffset, e.payload);
        EXPECT_EQ(state.payloadSize, e.size);
        EXPECT_EQ(state.position, e.payload);
    }
    EXPECT_FALSE(FindAvcNalUnit(state, 0, true));

    // A zero-length unit at the end of the buffer has no header byte to read.
    const Bytes empty{0, 0};
    AvcNalScanState end;
    end.buffer = empty.data();
    end.size = empty.size();
    // The prefix 0, 0 announces a length of 0. The unit still counts as found, with type 0.
    ASSERT_TRUE(FindAvcNalUnit(end, 2, true));
    EXPECT_EQ(end.payloadSize, 0u);
    EXPECT_EQ(end.nalUnitType, 0);
}

TEST(ParseAvcSequenceHeader, ReadsTheFieldsOfEachSyntaxBranch)
{
    using Check = std::function<void(const AvcSequenceParameterSet &)>;
    const struct
    {
        const char *name;
        SpsFields fields;
        Check check;
    } rows[] = {
        {"baseline keeps the chroma defaults",
         {},
         [](const AvcSequenceParameterSet &s) {
             EXPECT_EQ(s.nal_unit_type, 7);
             EXPECT_EQ(s.profile_idc, 66);
             EXPECT_EQ(s.constraint_set0_flag, 1);
             EXPECT_EQ(s.constraint_set1_flag, 0);
             EXPECT_EQ(s.constraint_set2_flag, 1);
             EXPECT_EQ(s.level_idc, 30);
             EXPECT_EQ(s.seq_parameter_set_id, 2);
             // Not in the stream for profile 66: 1, meaning 4:2:0, has to come from the record's
             // defaults.
             EXPECT_EQ(s.chroma_format_idc, 1);
             EXPECT_EQ(s.bit_depth_luma_minus8, 0);
             EXPECT_EQ(s.log2_max_frame_num_minus4, 4);
             EXPECT_EQ(s.log2_max_pic_order_cnt_lsb_minus4, 2);
             EXPECT_EQ(s.max_num_ref_frames, 4);
             EXPECT_EQ(s.pic_width_in_mbs_minus1, 9);
             EXPECT_EQ(s.pic_height_in_map_units_minus1, 7);
             EXPECT_EQ(s.frame_mbs_only_flag, 1);
             EXPECT_EQ(s.direct_8x8_inference_flag, 1);
             EXPECT_EQ(s.vui_parameters_present_flag, 0);
         }},
        {"high profile 4:4:4 with scaling lists",
         {.profile = 244, .chromaFormat = 3, .scalingMatrix = true},
         [](const AvcSequenceParameterSet &s) {
             EXPECT_EQ(s.chroma_format_idc, 3);
             EXPECT_EQ(s.separate_colour_plane_flag, 1);
             EXPECT_EQ(s.bit_depth_luma_minus8, 2);
             EXPECT_EQ(s.bit_depth_chroma_minus8, 2);
             EXPECT_EQ(s.seq_scaling_matrix_present_flag, 1);
             EXPECT_EQ(s.log2_max_frame_num_minus4, 4);
             // Right only if all twelve scaling lists ended at the proper bit.
             EXPECT_EQ(s.pic_width_in_mbs_minus1, 9);
         }},
        {"high profile 4:2:0 with scaling lists",
         {.profile = 100, .chromaFormat = 1, .scalingMatrix = true},
         [](const AvcSequenceParameterSet &s) {
             EXPECT_EQ(s.chroma_format_idc, 1);
             EXPECT_EQ(s.separate_colour_plane_flag, 0);
             EXPECT_EQ(s.pic_height_in_map_units_minus1, 7);
         }},
        {"picture order count type 1",
         {.pocType = 1, .pocCycle = 3},
         [](const AvcSequenceParameterSet &s) {
             EXPECT_EQ(s.pic_order_cnt_type, 1);
             EXPECT_EQ(s.delta_pic_order_always_zero_flag, 1);
             EXPECT_EQ(s.offset_for_non_ref_pic, -3);
             EXPECT_EQ(s.offset_for_top_to_bottom_field, 7);
             EXPECT_EQ(s.num_ref_frames_in_pic_order_cnt_cycle, 3);
             EXPECT_EQ(s.max_num_ref_frames, 4);
             EXPECT_EQ(s.pic_width_in_mbs_minus1, 9);
         }},
        {"cycle above 255 reads 255 offsets",
         {.pocType = 1, .pocCycle = 300},
         [](const AvcSequenceParameterSet &s) {
             // The count is kept as coded, although only 255 offsets are read.
             EXPECT_EQ(s.num_ref_frames_in_pic_order_cnt_cycle, 300);
             EXPECT_EQ(s.max_num_ref_frames, 4);
             EXPECT_EQ(s.pic_width_in_mbs_minus1, 9);
         }},
        {"cycle of 2^32 - 2 ends",
         {.pocType = 1, .pocCycle = 0xFFFFFFFEull},
         [](const AvcSequenceParameterSet &s) { EXPECT_EQ(s.pic_width_in_mbs_minus1, 9); }},
        {"interlaced with cropping",
         {.frameMbsOnly = false, .cropping = true},
         [](const AvcSequenceParameterSet &s) {
             EXPECT_EQ(s.frame_mbs_only_flag, 0);
             EXPECT_EQ(s.mb_adaptive_frame_field_flag, 1);
             EXPECT_EQ(s.frame_cropping_flag, 1);
             EXPECT_EQ(s.frame_crop_left_offset, 1);
             EXPECT_EQ(s.frame_crop_right_offset, 2);
             EXPECT_EQ(s.frame_crop_top_offset, 3);
             EXPECT_EQ(s.frame_crop_bottom_offset, 4);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BitWriter w;
        writeSpsStart(w, row.fields);
        row.check(parse(w.nalUnit(0x67)));
    }
}

TEST(ParseAvcSequenceHeader, ReadsVuiAndHrd)
{
    BitWriter w;
    writeSpsStart(w, {.vui = true});
    w.u(1, 1).u(8, 255).u(16, 4).u(16, 3);                     // extended sample aspect ratio
    w.u(1, 1).u(1, 1);                                         // overscan
    w.u(1, 1).u(3, 5).u(1, 1).u(1, 1).u(8, 1).u(8, 6).u(8, 9); // signal type and colour
    w.u(1, 1).ue(1).ue(2);                                     // chroma location
    w.u(1, 1).u(32, 0x80000001u).u(32, 50).u(1, 1);            // timing
    // NAL HRD with 7 entries (five kept), no VCL HRD.
    w.u(1, 1).ue(6).u(4, 2).u(4, 3);
    // Entry i holds 100 + i, 200 + i and a flag that is set for odd i, so the checks below can
    // tell which entry landed in which place.
    for (int i = 0; i < 7; ++i)
        w.ue(static_cast<std::uint64_t>(100 + i)).ue(static_cast<std::uint64_t>(200 + i)).u(1, i % 2);
    // These lengths follow the seventh entry, so they come out right only if the two entries that
    // are not kept are still read.
    w.u(5, 23).u(5, 22).u(5, 21).u(5, 20);
    w.u(1, 0).u(1, 1).u(1, 1); // no VCL HRD, low delay, pic struct
    w.u(1, 1).u(1, 1).ue(2).ue(1).ue(16).ue(15).ue(2).ue(4);

    const AvcSequenceParameterSet s = parse(w.nalUnit(0x67));
    const AvcVuiParameters &v = s.vui;
    EXPECT_EQ(v.aspect_ratio_idc, 255);
    EXPECT_EQ(v.sar_width, 4);
    EXPECT_EQ(v.sar_height, 3);
    EXPECT_EQ(v.overscan_appropriate_flag, 1);
    EXPECT_EQ(v.video_format, 5);
    EXPECT_EQ(v.matrix_coefficients, 9);
    EXPECT_EQ(v.chroma_sample_loc_type_bottom_field, 2);
    // Compared as unsigned because the top bit is set, which a signed field would show as a
    // negative number.
    EXPECT_EQ(static_cast<std::uint32_t>(v.num_units_in_tick), 0x80000001u);
    EXPECT_EQ(v.time_scale, 50);
    EXPECT_EQ(v.fixed_frame_rate_flag, 1);
    // Stays as coded, 6 for seven entries, although five are kept, so it is no bound for indexing
    // the arrays.
    EXPECT_EQ(v.nal_hrd.cpb_cnt_minus1, 6);
    EXPECT_EQ(v.nal_hrd.bit_rate_scale, 2);
    EXPECT_EQ(v.nal_hrd.cpb_size_scale, 3);
    EXPECT_EQ(v.nal_hrd.bit_rate_value_minus1[4], 104);
    EXPECT_EQ(v.nal_hrd.cpb_size_value_minus1[0], 200);
    EXPECT_EQ(v.nal_hrd.cbr_flag[3], 1);
    EXPECT_EQ(v.nal_hrd.initial_cpb_removal_delay_length_minus1, 23);
    EXPECT_EQ(v.nal_hrd.time_offset_length, 20);
    EXPECT_EQ(v.vcl_hrd_parameters_present_flag, 0);
    EXPECT_EQ(v.low_delay_hrd_flag, 1);
    EXPECT_EQ(v.pic_struct_present_flag, 1);
    EXPECT_EQ(v.max_bytes_per_pic_denom, 2);
    EXPECT_EQ(v.log2_max_mv_length_horizontal, 16);
    EXPECT_EQ(v.max_dec_frame_buffering, 4);
}

TEST(ParseAvcSequenceHeader, CpbCountAbove31ReadsThirtyTwoEntries)
{
    BitWriter w;
    writeSpsStart(w, {.vui = true});
    w.u(1, 0).u(1, 0).u(1, 0).u(1, 0).u(1, 0);
    // 40 announces 41 entries, more than the 32 the syntax allows. Only 32 are written, because
    // the parser is expected to stop there.
    w.u(1, 1).ue(40).u(4, 0).u(4, 0);
    for (int i = 0; i < 32; ++i)
        w.ue(1).ue(1).u(1, 0);
    w.u(5, 1).u(5, 2).u(5, 3).u(5, 4);
    w.u(1, 0).u(1, 1).u(1, 0).u(1, 0);
    const AvcSequenceParameterSet s = parse(w.nalUnit(0x67));
    EXPECT_EQ(s.vui.nal_hrd.cpb_cnt_minus1, 40);
    // The lengths written are 1, 2, 3 and 4. Reading the 4 here, and the low-delay flag after it,
    // shows that the entries ended after the 32nd.
    EXPECT_EQ(s.vui.nal_hrd.time_offset_length, 4);
    EXPECT_EQ(s.vui.low_delay_hrd_flag, 1);
}

TEST(ParseAvcSequenceHeader, EmulationPreventionPrefixesAndNullArguments)
{
    // profile 0, flags 0, then 03 dropped: level_idc is 0, not 3.
    const Bytes escaped{0, 0, 1, 0x67, 0, 0, 3, 0, 0xE8};
    AvcSequenceParameterSet s = parse(escaped);
    EXPECT_EQ(s.profile_idc, 0);
    EXPECT_EQ(s.level_idc, 0);
    // 0xE8 is 11101000 in bits, and its first 1 is the code for 0. The data ends a few fields
    // later, yet parse() still expects S_OK: a header cut short is not reported as an error.
    EXPECT_EQ(s.seq_parameter_set_id, 0);

    // The same header behind a two-byte length prefix, as in MP4 codec data.
    BitWriter w;
    writeSpsStart(w, {});
    Bytes unit = w.nalUnit(0x67);
    // The start code's four bytes are replaced by a big-endian length that includes the header
    // byte. The high byte is fixed at 0, so the unit must stay below 256 bytes.
    Bytes prefixed{0, static_cast<std::uint8_t>(unit.size() - 4)};
    prefixed.insert(prefixed.end(), unit.begin() + 4, unit.end());
    EXPECT_EQ(parse(prefixed, 2).pic_width_in_mbs_minus1, 9);

    // No unit: the record stays as it was.
    const Bytes none{1, 2, 3, 4};
    AvcSequenceParameterSet untouched;
    // A marker value: if it survives the call, nothing was written to the record. The result is
    // S_OK all the same, so S_OK alone does not mean that a header was read.
    untouched.level_idc = 77;
    EXPECT_EQ(ParseAvcSequenceHeader(none.data(), none.size(), &untouched, 0), S_OK);
    EXPECT_EQ(untouched.level_idc, 77);
    EXPECT_EQ(untouched.chroma_format_idc, 1);

    EXPECT_EQ(ParseAvcSequenceHeader(nullptr, 10, &untouched, 0), E_POINTER);
    EXPECT_EQ(ParseAvcSequenceHeader(none.data(), none.size(), nullptr, 0), E_POINTER);
    std::int64_t duration = 0;
    EXPECT_EQ(GetAvcFrameDuration(none.data(), none.size(), nullptr), E_POINTER);
    // Unlike the parser, which answers a null buffer with E_POINTER, this function returns E_FAIL
    // for it and keeps E_POINTER for a null result pointer.
    EXPECT_EQ(GetAvcFrameDuration(nullptr, 0, &duration), E_FAIL);
}

TEST(GetAvcFrameDuration, TwoTicksPerFrameOnlyForFixedTiming)
{
    const struct
    {
        const char *name;
        bool vui;
        std::uint32_t unitsInTick;
        std::uint32_t timeScale;
        bool fixed;
        HRESULT hr;
        // In units of 100 ns, as 2 * unitsInTick * 10,000,000 / timeScale, rounded down: 1001 and
        // 60000 give 333666.67, so 333666. The row with a tick of 2^31 needs both fields taken as
        // unsigned and a 64-bit product.
        std::int64_t duration;
    } rows[] = {
        {"59.94 fps", true, 1001, 60000, true, S_OK, 333666},
        {"25 fps", true, 1, 50, true, S_OK, 400000},
        {"tick above 2^31", true, 0x80000000u, 0xFFFFFFFFu, true, S_OK, 10000000},
        {"not fixed", true, 1001, 60000, false, E_FAIL, 0},
        {"zero tick", true, 0, 60000, true, E_FAIL, 0},
        {"zero scale", true, 1001, 0, true, E_FAIL, 0},
        {"no VUI", false, 0, 0, false, E_FAIL, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BitWriter w;
        writeSpsStart(w, {.vui = row.vui});
        if (row.vui)
            writeTimingVui(w, row.unitsInTick, row.timeScale, row.fixed);
        const Bytes bytes = w.nalUnit(0x67);
        // Starts at 0, the value the failing rows expect to find afterwards.
        std::int64_t duration = 0;
        EXPECT_EQ(GetAvcFrameDuration(bytes.data(), bytes.size(), &duration), row.hr);
        EXPECT_EQ(duration, row.duration);
    }
}

TEST(AvcLevelLimits, TableAndUnknownLevels)
{
    const struct
    {
        // Ten times the level's number, as in the header: 31 is level 3.1. Levels outside the
        // table, 52 among them, get 1000000 for both limits.
        int level;
        // Largest frame size in macroblocks; `maxMbps` is macroblocks per second.
        int maxFs;
        int maxMbps;
    } rows[] = {
        {10, 99, 1485},        {14, 99, 1485},        {11, 396, 3000},        {12, 396, 6000},
        {13, 396, 11880},      {20, 396, 11880},      {21, 792, 19800},       {22, 1620, 20250},
        {30, 1620, 40500},     {31, 3600, 108000},    {32, 5120, 216000},     {40, 8192, 245760},
        {41, 8192, 245760},    {42, 8704, 522240},    {50, 22080, 589824},    {51, 36864, 983040},
        {9, 1000000, 1000000}, {0, 1000000, 1000000}, {52, 1000000, 1000000}, {-1, 1000000, 1000000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(AvcLevelMaxFs(row.level), row.maxFs);
        EXPECT_EQ(AvcLevelMaxMbps(row.level), row.maxMbps);
    }
}

TEST(ParseAvcSequenceHeader, ElementaryStreamFixture)
{
    QFile file(clipwright::test::TestEnv::fixture(QStringLiteral("h264_es.h264")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.read(4096);
    // Points into `data`, which must stay alive and unchanged while the pointer is used.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
    const auto size = static_cast<std::size_t>(data.size());

    AvcSequenceParameterSet sps;
    ASSERT_EQ(ParseAvcSequenceHeader(bytes, size, &sps, 0), S_OK);
    EXPECT_EQ(sps.nal_unit_type, 7);
    EXPECT_EQ(sps.pic_width_in_mbs_minus1, 9);        // 160 pixels
    EXPECT_EQ(sps.pic_height_in_map_units_minus1, 7); // 120 pixels in 8 macroblock rows
    EXPECT_EQ(sps.frame_cropping_flag, 1);
    // Eight rows of 16 make 128 coded lines. The offset counts in steps of two lines for
    // progressive 4:2:0, so 4 removes 8 lines and leaves 120.
    EXPECT_EQ(sps.frame_crop_bottom_offset, 4);
    EXPECT_LE(sps.pic_width_in_mbs_minus1 + 1, AvcLevelMaxFs(sps.level_idc));
    // The encoder writes 25 fps timing without the fixed-rate flag: no frame duration.
    EXPECT_EQ(sps.vui.timing_info_present_flag, 1);
    EXPECT_EQ(sps.vui.num_units_in_tick, 1);
    EXPECT_EQ(sps.vui.time_scale, 50);
    EXPECT_EQ(sps.vui.fixed_frame_rate_flag, 0);
    std::int64_t duration = 0;
    EXPECT_EQ(GetAvcFrameDuration(bytes, size, &duration), E_FAIL);
}
