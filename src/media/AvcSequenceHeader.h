#pragma once

#include "platform/base/HResult.h"

#include <cstddef>
#include <cstdint>

// H.264 sequence parameter set records and the helpers that read them from codec private data.
// Field names are those of the syntax they hold. Plain values; the functions may run on any thread.

struct AvcHrdParameters
{
    std::int32_t cpb_cnt_minus1 = 0;
    std::int32_t bit_rate_scale = 0;
    std::int32_t cpb_size_scale = 0;
    std::int32_t bit_rate_value_minus1[5] = {};
    std::int32_t cpb_size_value_minus1[5] = {};
    std::int32_t cbr_flag[5] = {};
    std::int32_t initial_cpb_removal_delay_length_minus1 = 0;
    std::int32_t cpb_removal_delay_length_minus1 = 0;
    std::int32_t dpb_output_delay_length_minus1 = 0;
    std::int32_t time_offset_length = 0;
};

struct AvcVuiParameters
{
    std::int32_t aspect_ratio_info_present_flag = 0;
    std::int32_t aspect_ratio_idc = 0;
    std::int32_t sar_width = 0;
    std::int32_t sar_height = 0;
    std::int32_t overscan_info_present_flag = 0;
    std::int32_t overscan_appropriate_flag = 0;
    std::int32_t video_signal_type_present_flag = 0;
    std::int32_t video_format = 0;
    std::int32_t video_full_range_flag = 0;
    std::int32_t colour_description_present_flag = 0;
    std::int32_t colour_primaries = 0;
    std::int32_t transfer_characteristics = 0;
    std::int32_t matrix_coefficients = 0;
    std::int32_t chroma_loc_info_present_flag = 0;
    std::int32_t chroma_sample_loc_type_top_field = 0;
    std::int32_t chroma_sample_loc_type_bottom_field = 0;
    std::int32_t timing_info_present_flag = 0;
    std::int32_t num_units_in_tick = 0; // u(32): values above 2^31 - 1 are stored as their bit pattern
    std::int32_t time_scale = 0;        // u(32), as num_units_in_tick
    std::int32_t fixed_frame_rate_flag = 0;
    std::int32_t nal_hrd_parameters_present_flag = 0;
    AvcHrdParameters nal_hrd;
    std::int32_t vcl_hrd_parameters_present_flag = 0;
    AvcHrdParameters vcl_hrd;
    std::int32_t low_delay_hrd_flag = 0;
    std::int32_t pic_struct_present_flag = 0;
    std::int32_t bitstream_restriction_flag = 0;
    std::int32_t motion_vectors_over_pic_boundaries_flag = 0;
    std::int32_t max_bytes_per_pic_denom = 0;
    std::int32_t max_bits_per_mb_denom = 0;
    std::int32_t log2_max_mv_length_horizontal = 0;
    std::int32_t log2_max_mv_length_vertical = 0;
    std::int32_t max_num_reorder_frames = 0;
    std::int32_t max_dec_frame_buffering = 0;
};

struct AvcSequenceParameterSet
{
    std::int32_t nal_unit_type = 0;
    std::int32_t profile_idc = 0;
    std::int32_t constraint_set0_flag = 0;
    std::int32_t constraint_set1_flag = 0;
    std::int32_t constraint_set2_flag = 0;
    std::int32_t constraint_set3_flag = 0;
    std::int32_t reserved_zero_4bits = 0;
    std::int32_t level_idc = 0;
    std::int32_t seq_parameter_set_id = 0;
    std::int32_t chroma_format_idc = 1;
    std::int32_t separate_colour_plane_flag = 0;
    std::int32_t bit_depth_luma_minus8 = 0;
    std::int32_t bit_depth_chroma_minus8 = 0;
    std::int32_t qpprime_y_zero_transform_bypass_flag = 0;
    std::int32_t seq_scaling_matrix_present_flag = 0;
    std::int32_t log2_max_frame_num_minus4 = 0;
    std::int32_t pic_order_cnt_type = 0;
    std::int32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::int32_t delta_pic_order_always_zero_flag = 0;
    std::int32_t offset_for_non_ref_pic = 0;
    std::int32_t offset_for_top_to_bottom_field = 0;
    std::int32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    std::int32_t max_num_ref_frames = 0;
    std::int32_t gaps_in_frame_num_value_allowed_flag = 0;
    std::int32_t pic_width_in_mbs_minus1 = 0;
    std::int32_t pic_height_in_map_units_minus1 = 0;
    std::int32_t frame_mbs_only_flag = 0;
    std::int32_t mb_adaptive_frame_field_flag = 0;
    std::int32_t direct_8x8_inference_flag = 0;
    std::int32_t frame_cropping_flag = 0;
    std::int32_t frame_crop_left_offset = 0;
    std::int32_t frame_crop_right_offset = 0;
    std::int32_t frame_crop_top_offset = 0;
    std::int32_t frame_crop_bottom_offset = 0;
    std::int32_t vui_parameters_present_flag = 0;
    AvcVuiParameters vui;
};

// Where a scan over a buffer of NAL units stands and what it found last.
struct AvcNalScanState
{
    const std::uint8_t *buffer = nullptr;
    std::size_t position = 0; // where the next search starts
    std::size_t size = 0;
    std::int32_t nalUnitType = 0; // low 5 bits of the header byte
    std::int32_t refIdc = 0;      // the header byte shifted right by 5
    std::size_t payloadSize = 0;
    std::size_t startOffset = 0; // the unit's start code (four-byte form when there is one) or prefix
    std::size_t payloadOffset = 0;
};

// Finds the next unit from state.position and moves the position to its payload.
bool FindAvcNalUnit(AvcNalScanState &state, int lengthPrefixSize, bool acceptLast);

// Reads the first NAL unit of the buffer as a sequence parameter set into the record. S_OK also when no
// unit is found (the record is then untouched); E_POINTER for a null buffer or record.
[[nodiscard]] HRESULT ParseAvcSequenceHeader(const std::uint8_t *buffer, std::size_t size,
                                             AvcSequenceParameterSet *record, int lengthPrefixSize);

// The frame duration in 100-ns units from the VUI timing of a start-code sequence header (two ticks per
// frame); E_FAIL unless the timing is present, fixed and non-zero.
[[nodiscard]] HRESULT GetAvcFrameDuration(const std::uint8_t *buffer, std::size_t size, std::int64_t *duration);

// MaxFS (macroblocks per frame) and MaxMBPS (macroblocks per second) of a level; 1,000,000 for an
// unknown level.
std::int32_t AvcLevelMaxFs(std::int32_t levelIdc);
std::int32_t AvcLevelMaxMbps(std::int32_t levelIdc);
