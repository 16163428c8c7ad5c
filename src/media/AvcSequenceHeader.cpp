/*
 * Finds NAL units in an H.264 byte buffer and reads a sequence parameter set into a record, from
 * which the frame duration can be computed. ParseAvcSequenceHeader takes the first unit that
 * FindAvcNalUnit gives, strips it down to its raw bytes and lets readSps, readVui and readHrd read
 * it through one shared bit reader. The fields carry no markers, so each must be read in stream
 * order, even those that are not kept. The level functions at the end are separate lookups of size
 * and speed limits.
 */
#include "AvcSequenceHeader.h"

#include "platform/base/BitstreamReader.h"
#include "media/NALUnit.h"

#include <algorithm>
#include <vector>

namespace {

// Upper bounds of the loop counts that the syntax takes from the stream.
constexpr std::uint32_t kMaxPocCycle = 255;    // num_ref_frames_in_pic_order_cnt_cycle
constexpr std::uint32_t kMaxCpbCntMinus1 = 31; // cpb_cnt_minus1
// pic_order_cnt_type: the order count sent as its low bits, or derived from the frame number and an
// offset cycle (the third kind, from the frame number alone, needs no more fields).
constexpr std::int32_t kPocTypeLsb = 0;
constexpr std::int32_t kPocTypeCycle = 1;

// The unit's bytes after its header byte without the emulation prevention bytes (the 03 of 00 00 03),
// and a reader over them. Freed with the parse.
struct AvcRawBytePayload
{
    std::vector<std::uint8_t> bytes;
    SPL::BitstreamReader reader;

    AvcRawBytePayload(const std::uint8_t *payload, std::size_t size)
    {
        // The output is never longer than the input, so one reservation is enough.
        bytes.reserve(size);
        int zeros = 0;
        // Index 0 is the header byte. 00 00 03 01 comes out as 00 00 01; the zero count restarts
        // after a dropped byte, so in 00 00 03 00 00 03 both 03 bytes go.
        for (std::size_t i = 1; i < size; ++i) {
            const std::uint8_t b = payload[i];
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            bytes.push_back(b);
        }
        // The reader is set up last, when the vector has its final address and size.
        reader.Init(bytes.data(), bytes.size());
    }
};

// A 32-bit field with its top bit set comes back negative; GetAvcFrameDuration casts such fields
// back to unsigned.
std::int32_t u(SPL::BitstreamReader &r, int bits)
{
    return static_cast<std::int32_t>(r.ReadBits(bits));
}

// Codes above 0x7FFFFFFF turn negative in the cast, so the loop counts in readHrd and readSps come
// from ReadUE directly and stay unsigned.
std::int32_t ue(SPL::BitstreamReader &r)
{
    return static_cast<std::int32_t>(r.ReadUE());
}

// Reads a list only to move the reader past it. Each delta is added to the last value modulo 256,
// and once the next value is 0 the stream holds no more deltas for this list: a first delta of -8
// gives 8 - 8 = 0, and the remaining entries read nothing.
void skipScalingList(SPL::BitstreamReader &r, int size)
{
    std::int64_t last = 8;
    std::int64_t next = 8;
    for (int j = 0; j < size; ++j) {
        // % keeps the sign of a negative sum, so the second round brings large negative deltas
        // into 0 to 255 as well. The 64-bit sum cannot overflow.
        if (next != 0)
            next = ((last + r.ReadSE() + 256) % 256 + 256) % 256;
        if (next != 0)
            last = next;
    }
}

// cpb_cnt_minus1 keeps the count as read, though the loop runs at most 32 times and the record
// takes only the first five entries, so it is no bound for the arrays. The further entries are
// still read, because the delay lengths start where they end.
void readHrd(SPL::BitstreamReader &r, AvcHrdParameters &hrd)
{
    const std::uint32_t count = r.ReadUE();
    hrd.cpb_cnt_minus1 = static_cast<std::int32_t>(count);
    hrd.bit_rate_scale = u(r, 4);
    hrd.cpb_size_scale = u(r, 4);
    for (std::uint32_t i = 0; i <= std::min(count, kMaxCpbCntMinus1); ++i) {
        const std::int32_t bitRate = ue(r);
        const std::int32_t cpbSize = ue(r);
        const std::int32_t cbr = u(r, 1);
        if (i < 5) {
            hrd.bit_rate_value_minus1[i] = bitRate;
            hrd.cpb_size_value_minus1[i] = cpbSize;
            hrd.cbr_flag[i] = cbr;
        }
    }
    hrd.initial_cpb_removal_delay_length_minus1 = u(r, 5);
    hrd.cpb_removal_delay_length_minus1 = u(r, 5);
    hrd.dpb_output_delay_length_minus1 = u(r, 5);
    hrd.time_offset_length = u(r, 5);
}

void readVui(SPL::BitstreamReader &r, AvcVuiParameters &vui)
{
    constexpr std::int32_t kExtendedSar = 255;
    vui.aspect_ratio_info_present_flag = u(r, 1);
    if (vui.aspect_ratio_info_present_flag) {
        vui.aspect_ratio_idc = u(r, 8);
        // Only this value is followed by an explicit width and height; the others stand for a
        // ratio by themselves.
        if (vui.aspect_ratio_idc == kExtendedSar) {
            vui.sar_width = u(r, 16);
            vui.sar_height = u(r, 16);
        }
    }
    vui.overscan_info_present_flag = u(r, 1);
    if (vui.overscan_info_present_flag)
        vui.overscan_appropriate_flag = u(r, 1);
    vui.video_signal_type_present_flag = u(r, 1);
    if (vui.video_signal_type_present_flag) {
        vui.video_format = u(r, 3);
        vui.video_full_range_flag = u(r, 1);
        vui.colour_description_present_flag = u(r, 1);
        if (vui.colour_description_present_flag) {
            vui.colour_primaries = u(r, 8);
            vui.transfer_characteristics = u(r, 8);
            vui.matrix_coefficients = u(r, 8);
        }
    }
    vui.chroma_loc_info_present_flag = u(r, 1);
    if (vui.chroma_loc_info_present_flag) {
        vui.chroma_sample_loc_type_top_field = ue(r);
        vui.chroma_sample_loc_type_bottom_field = ue(r);
    }
    vui.timing_info_present_flag = u(r, 1);
    if (vui.timing_info_present_flag) {
        vui.num_units_in_tick = u(r, 32);
        vui.time_scale = u(r, 32);
        vui.fixed_frame_rate_flag = u(r, 1);
    }
    vui.nal_hrd_parameters_present_flag = u(r, 1);
    if (vui.nal_hrd_parameters_present_flag)
        readHrd(r, vui.nal_hrd);
    vui.vcl_hrd_parameters_present_flag = u(r, 1);
    if (vui.vcl_hrd_parameters_present_flag)
        readHrd(r, vui.vcl_hrd);
    // The flag is in the stream once, and only when at least one of the two HRD blocks is.
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
        vui.low_delay_hrd_flag = u(r, 1);
    vui.pic_struct_present_flag = u(r, 1);
    vui.bitstream_restriction_flag = u(r, 1);
    if (vui.bitstream_restriction_flag) {
        vui.motion_vectors_over_pic_boundaries_flag = u(r, 1);
        vui.max_bytes_per_pic_denom = ue(r);
        vui.max_bits_per_mb_denom = ue(r);
        vui.log2_max_mv_length_horizontal = ue(r);
        vui.log2_max_mv_length_vertical = ue(r);
        vui.max_num_reorder_frames = ue(r);
        vui.max_dec_frame_buffering = ue(r);
    }
}

// Profiles whose parameter set carries the chroma format, bit depths and scaling lists. A wrong
// answer here shifts every later field: profile 77, for instance, goes straight from the set id to
// log2_max_frame_num_minus4.
bool hasChromaFields(std::int32_t profileIdc)
{
    switch (profileIdc) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 244:
        return true;
    default:
        return false;
    }
}

// Conditional fields that the stream leaves out are not written, so they keep the value the record
// came with.
void readSps(SPL::BitstreamReader &r, AvcSequenceParameterSet &sps)
{
    sps.profile_idc = u(r, 8);
    sps.constraint_set0_flag = u(r, 1);
    sps.constraint_set1_flag = u(r, 1);
    sps.constraint_set2_flag = u(r, 1);
    sps.constraint_set3_flag = u(r, 1);
    sps.reserved_zero_4bits = u(r, 4);
    sps.level_idc = u(r, 8);
    sps.seq_parameter_set_id = ue(r);
    if (hasChromaFields(sps.profile_idc)) {
        sps.chroma_format_idc = ue(r);
        if (sps.chroma_format_idc == 3)
            sps.separate_colour_plane_flag = u(r, 1);
        sps.bit_depth_luma_minus8 = ue(r);
        sps.bit_depth_chroma_minus8 = ue(r);
        sps.qpprime_y_zero_transform_bypass_flag = u(r, 1);
        sps.seq_scaling_matrix_present_flag = u(r, 1);
        if (sps.seq_scaling_matrix_present_flag) {
            // Format 3 (4:4:4) has twelve lists and the others eight; the first six are 4x4 with
            // 16 entries, the rest 8x8 with 64.
            const int lists = sps.chroma_format_idc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                if (u(r, 1))
                    skipScalingList(r, i < 6 ? 16 : 64);
            }
        }
    }
    sps.log2_max_frame_num_minus4 = ue(r);
    sps.pic_order_cnt_type = ue(r);
    if (sps.pic_order_cnt_type == kPocTypeLsb) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = ue(r);
    } else if (sps.pic_order_cnt_type == kPocTypeCycle) {
        sps.delta_pic_order_always_zero_flag = u(r, 1);
        sps.offset_for_non_ref_pic = r.ReadSE();
        sps.offset_for_top_to_bottom_field = r.ReadSE();
        const std::uint32_t cycle = r.ReadUE();
        sps.num_ref_frames_in_pic_order_cnt_cycle = static_cast<std::int32_t>(cycle);
        // The offsets are read only to get past them. The cap bounds the loop alone; the record
        // holds the count as read.
        for (std::uint32_t i = 0; i < std::min(cycle, kMaxPocCycle); ++i)
            r.ReadSE();
    }
    sps.max_num_ref_frames = ue(r);
    sps.gaps_in_frame_num_value_allowed_flag = u(r, 1);
    sps.pic_width_in_mbs_minus1 = ue(r);
    sps.pic_height_in_map_units_minus1 = ue(r);
    sps.frame_mbs_only_flag = u(r, 1);
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = u(r, 1);
    sps.direct_8x8_inference_flag = u(r, 1);
    sps.frame_cropping_flag = u(r, 1);
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = ue(r);
        sps.frame_crop_right_offset = ue(r);
        sps.frame_crop_top_offset = ue(r);
        sps.frame_crop_bottom_offset = ue(r);
    }
    sps.vui_parameters_present_flag = u(r, 1);
    if (sps.vui_parameters_present_flag)
        readVui(r, sps.vui);
}

} // namespace

// On success the state describes the unit found, and with start codes the next call searches on
// from its payload. On false the state is unchanged, since its fields are written only after a
// successful parse.
bool FindAvcNalUnit(AvcNalScanState &state, int lengthPrefixSize, bool acceptLast)
{
    if (!state.buffer || state.position >= state.size)
        return false;
    NALUnit unit;
    const std::uint8_t *from = state.buffer + state.position;
    if (!unit.Parse(from, state.size - state.position, lengthPrefixSize, acceptLast))
        return false;
    // A unit without even its header byte has no type.
    const std::uint8_t header = unit.payloadSize() > 0 ? *unit.payload() : 0;
    // A header byte of 0x67 gives type 7 and reference value 3.
    state.nalUnitType = header & 0x1F;
    state.refIdc = header >> 5;
    state.payloadSize = unit.payloadSize();
    // Both offsets count from the start of the buffer, not from the scan position.
    state.payloadOffset = static_cast<std::size_t>(unit.payload() - state.buffer);
    state.startOffset = static_cast<std::size_t>(unit.start() - state.buffer);
    const std::size_t p = state.payloadOffset;
    // With start codes (prefix size 0) the extra leading zero of 00 00 00 01 is counted into the
    // unit: with the payload at offset 4, the unit starts at 0.
    if (lengthPrefixSize == 0 && p >= 4 && state.buffer[p - 4] == 0 && state.buffer[p - 3] == 0 &&
        state.buffer[p - 2] == 0 && state.buffer[p - 1] == 1)
        state.startOffset = p - 4;
    state.position = p;
    return true;
}

// The first unit is read as a parameter set whatever its type, which nal_unit_type records. S_OK
// also covers a buffer in which no unit is found; the record is then untouched.
HRESULT ParseAvcSequenceHeader(const std::uint8_t *buffer, std::size_t size, AvcSequenceParameterSet *record,
                               int lengthPrefixSize)
{
    if (!buffer || !record)
        return E_POINTER;
    AvcNalScanState state;
    state.buffer = buffer;
    state.size = size;
    if (!FindAvcNalUnit(state, lengthPrefixSize, true))
        return S_OK;
    AvcRawBytePayload rbsp(buffer + state.payloadOffset, state.payloadSize);
    record->nal_unit_type = state.nalUnitType;
    readSps(rbsp.reader, *record);
    return S_OK;
}

// A frame lasts two ticks, hence the factor 20,000,000 for a result in 100 ns units: 1001 units in
// a tick at a time scale of 60000 give 333,666. On failure the duration is left as it was.
HRESULT GetAvcFrameDuration(const std::uint8_t *buffer, std::size_t size, std::int64_t *duration)
{
    if (!duration)
        return E_POINTER;
    AvcSequenceParameterSet sps;
    if (FAILED(ParseAvcSequenceHeader(buffer, size, &sps, 0)))
        return E_FAIL;
    const AvcVuiParameters &vui = sps.vui;
    // Both are u(32) in the stream: read them back as unsigned.
    const auto unitsInTick = static_cast<std::uint32_t>(vui.num_units_in_tick);
    const auto timeScale = static_cast<std::uint32_t>(vui.time_scale);
    // A zero time scale would divide by zero, and without the fixed rate flag the tick does not
    // settle how long a frame lasts.
    if (!sps.vui_parameters_present_flag || !vui.timing_info_present_flag || unitsInTick == 0 ||
        !vui.fixed_frame_rate_flag || timeScale == 0)
        return E_FAIL;
    *duration = static_cast<std::int64_t>(unitsInTick) * 20'000'000 / static_cast<std::int64_t>(timeScale);
    return S_OK;
}

// The largest frame of a level, in macroblocks of 16x16 pixels; level_idc is ten times the level
// number. Level 3.1 allows 3600, which is exactly 1280x720 (80 x 45). An unlisted level gets a
// bound above every listed one.
std::int32_t AvcLevelMaxFs(std::int32_t levelIdc)
{
    switch (levelIdc) {
    case 10:
    case 14:
        return 99;
    case 11:
    case 12:
    case 13:
    case 20:
        return 396;
    case 21:
        return 792;
    case 22:
    case 30:
        return 1620;
    case 31:
        return 3600;
    case 32:
        return 5120;
    case 40:
    case 41:
        return 8192;
    case 42:
        return 8704;
    case 50:
        return 22080;
    case 51:
        return 36864;
    default:
        return 1'000'000;
    }
}

// The most macroblocks a level allows per second. Divided by a frame's macroblocks it gives the
// highest frame rate: at level 3.1, 108000 / 3600 is 30 frames per second for 1280x720. Here too
// an unlisted level gets more than any listed one.
std::int32_t AvcLevelMaxMbps(std::int32_t levelIdc)
{
    switch (levelIdc) {
    case 10:
    case 14:
        return 1485;
    case 11:
        return 3000;
    case 12:
        return 6000;
    case 13:
    case 20:
        return 11880;
    case 21:
        return 19800;
    case 22:
        return 20250;
    case 30:
        return 40500;
    case 31:
        return 108000;
    case 32:
        return 216000;
    case 40:
    case 41:
        return 245760;
    case 42:
        return 522240;
    case 50:
        return 589824;
    case 51:
        return 983040;
    default:
        return 1'000'000;
    }
}
