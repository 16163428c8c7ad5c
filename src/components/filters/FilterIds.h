#pragma once

#include "platform/base/Guid.h"

// Class ids of our filters and the option ids of their configuration interface. Peers and stored
// profiles name them, so the values are fixed.
namespace filters {

// Sources.
inline const CLSID CLSID_KvnAsyncFileSource = GUID::fromString("{7E46F4C0-AA90-4D84-8548-E11BCE264834}");
inline const CLSID CLSID_WMAsfReader = GUID::fromString("{187463A0-5BB7-11D3-ACBE-0080C75E246E}");
inline const CLSID CLSID_TimelinePreviewSource = GUID::fromString("{8E5A8FCC-9662-4B6A-BF09-E901A55ABAA9}");

// Demultiplexers.
inline const CLSID CLSID_AviSplitter = GUID::fromString("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
inline const CLSID CLSID_KvnAviSplitter = GUID::fromString("{C589E763-6942-43AA-8C5B-C501492AF638}");
inline const CLSID CLSID_DVSplitter = GUID::fromString("{4EB31670-9FC6-11CF-AF6E-00AA00B67A42}");
inline const CLSID CLSID_WAVEParser = GUID::fromString("{D51BD5A1-7548-11CF-A520-0080C77EF58A}");
inline const CLSID CLSID_MPEG1Splitter = GUID::fromString("{336475D0-942A-11CE-A870-00AA002FEAB5}");
inline const CLSID CLSID_ElecardMpeg2Demuxer = GUID::fromString("{136DCBF5-3874-4B70-AE3E-15997D6334F7}");
inline const CLSID CLSID_KvnMkvSplitter = GUID::fromString("{5B00F980-F0B1-484B-ADE7-69408D9525F7}");
inline const CLSID CLSID_KvnMp4Demuxer = GUID::fromString("{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}");
inline const CLSID CLSID_ElecardMp4Demuxer = GUID::fromString("{9A79C4D0-84CC-46F3-824C-BC5793D5596C}");
inline const CLSID CLSID_KvnFlvDemuxer = GUID::fromString("{321A2C0D-60C1-4CAB-9432-5B97F528C95D}");
inline const CLSID CLSID_KvnMpaDemuxer = GUID::fromString("{D8701C69-1489-4C87-BC13-CC240AB344C0}");

// Decoders.
inline const CLSID CLSID_ElecardMpeg2Decoder = GUID::fromString("{BC4EB321-771F-4E9F-AF67-37C631ECA106}");
inline const CLSID CLSID_ElecardAvcDecoderSd = GUID::fromString("{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}");
inline const CLSID CLSID_ElecardAvcDecoderHd = GUID::fromString("{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}");
inline const CLSID CLSID_FfdshowVideoDecoder = GUID::fromString("{04FE9017-F873-410E-871E-AB91661A4EF7}");
inline const CLSID CLSID_MsDtvDvdVideoDecoder = GUID::fromString("{212690FB-83E5-4526-8FD7-74478B7939CD}");
inline const CLSID CLSID_WmvDecoderDmo = GUID::fromString("{82D353DF-90BD-4382-8BC2-3F6192B76E34}");
inline const CLSID CLSID_Mpeg4sDecoderDmo = GUID::fromString("{2A11BAE2-FE6E-4249-864B-9E9ED6E8DBC2}");
inline const CLSID CLSID_Mpeg43DecoderDmo = GUID::fromString("{CBA9E78B-49A3-49EA-93D4-6BCBA8C4DE07}");
inline const CLSID CLSID_KvnVp8Decoder = GUID::fromString("{1B05B1D2-15B6-41F1-B438-1803EF8C3FB0}");
inline const CLSID CLSID_KvnVorbisDecoder = GUID::fromString("{302F01F6-9284-4D73-98CB-A85BBD2AC6FB}");
// Our own decoders, which intelligent connect finds for the streams no named decoder was added for.
inline const CLSID CLSID_ClipwrightVideoDecoder = GUID::fromString("{3E7C5A21-8B4D-4F60-9A12-6C0D2E4B7F31}");
inline const CLSID CLSID_ClipwrightAudioDecoder = GUID::fromString("{3E7C5A22-8B4D-4F60-9A12-6C0D2E4B7F31}");

// Renderers.
inline const CLSID CLSID_VideoMixingRenderer = GUID::fromString("{B87BEB7B-8D29-423F-AE4D-6582C10175AC}");
inline const CLSID CLSID_VideoMixingRenderer9 = GUID::fromString("{51B4ABF3-748F-4E3B-A276-C828330E926A}");
inline const CLSID CLSID_EnhancedVideoRenderer = GUID::fromString("{FA10746C-9B63-4B6C-BC49-FC300EA5F256}");
inline const CLSID CLSID_DSoundRender = GUID::fromString("{79376820-07D0-11CF-A24D-0020AFD79767}");

// Options and answers of IModuleConfig.
inline const GUID kMpeg2StreamType = GUID::fromString("{59D26E5F-6C2A-4406-B9B8-19B6A1C87EE1}");
inline const GUID kMpeg2IndexPath = GUID::fromString("{B64E15C7-57AB-40D9-BD91-5A7FD029F071}");
inline const GUID kMpaIndexPath = GUID::fromString("{0B46233B-52E1-46EC-9E6F-3FFC74F2C6FB}");
inline const GUID kMpaStreamRecord = GUID::fromString("{DCBE345D-7AB8-4F87-AF4B-368108EB3C84}");
inline const GUID kMkvProbeSetup = GUID::fromString("{56C387DF-68DE-47F4-8135-C8C4EF852B37}");
inline const GUID kMkvPlayerSetup = GUID::fromString("{6F1A0CF5-46C1-4232-815A-17881C912285}");
inline const GUID kMkvFlag = GUID::fromString("{90B2F4C2-0B5F-4834-92A9-8AC9F086E681}");
inline const GUID kKvnCreationOption = GUID::fromString("{7F085E94-8E32-4B82-AAA4-6B2EBFF34D43}");
inline const GUID kFlvCreationOption = GUID::fromString("{B7A8C7E8-0D0A-4FAC-BEEC-96D904BA93CF}");
inline const GUID kElecardMp4OptionA = GUID::fromString("{6F5E19AE-1FE9-41C7-B6AA-174E53013798}");
inline const GUID kElecardMp4OptionB = GUID::fromString("{69BEDFF2-472D-4D9D-9408-7E21B13C1B3E}");
inline const GUID kMp4InterlacedNavigation = GUID::fromString("{372DB4A9-0C8D-474E-8535-AF4B0140AA5E}");
// Boolean: the player's wish to turn off the video frame alignment of H.264 streams. Accepted; the
// demultiplexer delivers whole frames either way.
inline const GUID kMp4AvcFrameAlignment = GUID::fromString("{B7A37E68-4127-4C0E-AB81-ECD77DAD0677}");
inline const GUID kMp4InterlacedAnswer = GUID::fromString("{747A9889-C30B-414E-9A5B-0F991D4ABB16}");
inline const GUID kMp4DataBlock = GUID::fromString("{213C115D-E22E-4A98-9F96-C9618A08C4B1}");
inline const GUID kComponentLogPath = GUID::fromString("{1F02279E-ECBF-4B22-9D9B-D595DEB6B463}");
inline const GUID kTimelineSourceSetup = GUID::fromString("{89E4AA7A-39AA-42D4-A05D-5063EEE603A5}");
inline const GUID kTimelineFileType = GUID::fromString("{0D54EF73-1316-4A74-96A9-4F439AE25283}");
inline const GUID kTimelineMediaPath = GUID::fromString("{D3513BED-DF60-4069-B682-C73EF7329E5F}");
inline const GUID kTimelineInnerDemuxer = GUID::fromString("{048A3534-5E88-4300-916E-A457D54CFB94}");
inline const GUID kTimelineSourceRecords = GUID::fromString("{F147C1E4-5F88-452D-9BD9-CE2F9F9741E0}");
inline const GUID kTimelineUndecodableStreams = GUID::fromString("{4CC68D4E-C320-4DEA-9EE3-768802C9CCCF}");
inline const GUID kSubtitleSideFile = GUID::fromString("{C15A9D8F-1547-4C96-9274-650EFB14C323}");

// Media file type codes of a container, as the timeline source answers kTimelineFileType and the
// thumbnail library is told a file's type; 0 for none.
namespace FileType {
constexpr int Unknown = 0;        // no known container
constexpr int Avi = 1;            // AVI
constexpr int Asf = 2;            // ASF
constexpr int MpegAudio = 3;      // MPEG audio
constexpr int Mpeg2Program = 4;   // MPEG-2 program stream
constexpr int Mpeg2Transport = 5; // MPEG-2 transport stream
constexpr int Mpeg2Video = 6;     // MPEG-2 video elementary stream
constexpr int Mpeg1System = 7;    // MPEG-1 system stream
constexpr int Mpeg1Video = 8;     // MPEG-1 video elementary stream
constexpr int Wav = 9;            // WAV
constexpr int H264 = 10;          // H.264 elementary stream
constexpr int Matroska = 11;      // MKV/WebM
constexpr int Mp4 = 12;           // MP4
constexpr int Flv = 14;           // FLV
} // namespace FileType

// Subtype the player hands a Matroska source.
inline const GUID MEDIASUBTYPE_Matroska = GUID::fromString("{1AC0BEBD-4D2B-45AD-BCEB-F2C41C5E3788}");

} // namespace filters
