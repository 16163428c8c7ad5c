#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <cstdint>

// The engine's companion components, reached through IModuleConfig only: the frame-accuracy
// capability checker, the audio silence component and the key-frame manager. Their identifiers
// and the records they exchange, shared with the callers.

// Capability checker: can frame-accurate cutting decode and re-encode this video?
inline const CLSID CLSID_FACapabilityChecker = GUID::fromString("{66AE6E97-23F0-44B6-9548-80E9545EB0EA}");
// Audio silence component: can the engine write silence for an audio stream?
inline const CLSID CLSID_AudioSilence = GUID::fromString("{64ED307E-CF09-4749-817B-571CD1C0F1E1}");
// Key-frame manager: a filter whose presence is checked at start-up.
inline const CLSID CLSID_KeyFrameManager = GUID::fromString("{C798B1D9-FB7E-48B6-8A5A-E80211FD82D5}");

namespace editengine {

// The capability checker's parameters.
namespace CapabilityParam {
// The source path (text) and its video media type (ByteRef to an AM_MEDIA_TYPE, copied inside
// SetValue). The media type decides; without one the source's first video stream does.
inline const GUID Source = GUID::fromString("{18F9088E-FAE9-49EA-B4F7-4D0F0005778B}");
inline const GUID VideoType = GUID::fromString("{CC1CE7FB-73E0-4EDE-BA76-C30338220174}");
// Int32 command: Check answers the verdict as SetValue's result; Finish forgets the check.
inline const GUID Command = GUID::fromString("{586EAE05-AA7B-4225-AD75-1E6A1BC7069B}");
// Two-phase GetValue: Empty gives the count (Int32); a ByteRef to an array of that many
// CodecDescriptorRecord fills them. Only codecs of formats frame-accurate cutting supports; after
// a source or media type was set, only those of its format.
inline const GUID Codecs = GUID::fromString("{C15FE0DE-A538-481F-AC96-D1FBD230CA11}");
// Text "decoder|encoder": the names of the pair the last check chose.
inline const GUID Description = GUID::fromString("{97083E3F-1043-475F-AD2E-65AC280BFF26}");
} // namespace CapabilityParam

// Commands of CapabilityParam::Command.
namespace CapabilityCommand {
constexpr std::int32_t Finish = 1;
constexpr std::int32_t Check = 6;
} // namespace CapabilityCommand

// Verdicts of CapabilityCommand::Check.
constexpr HRESULT kNoDecoder = VFW_E_NO_DECOMPRESSOR; // 0x80040255
constexpr HRESULT kNoEncoder = VFW_E_NOT_FOUND;       // 0x80040216

// Codec kinds and roles of the records.
constexpr std::int32_t kKindClassId = 1; // named by its class id
constexpr std::int32_t kRoleDecoder = 0; // preferred through the engine's SmartCodecMode1 text
constexpr std::int32_t kRoleEncoder = 1; // preferred through the engine's SmartCodecMode0 text

// One codec (428 bytes, little-endian). A 64-bit process cannot keep a name pointer in the 4 bytes
// at offset 20, so that field stays 0 and the name is carried inline, NUL-terminated, at 28.
struct CodecDescriptorRecord
{
    std::int32_t kind = 0;
    GUID classId;
    std::uint32_t nameReference = 0;
    std::int32_t role = 2;
    char16_t name[200] = {};
};
static_assert(sizeof(CodecDescriptorRecord) == 428);

// SetValue with a ByteRef to a SilenceRequest: S_OK exactly when the engine can write silent audio
// of that stream into a cut (audio-silence clips), a failure otherwise.
inline const GUID SilenceRequestParam = GUID::fromString("{8800F793-07E3-4E7B-8DFE-A055D6ED6B39}");

// Six fields; texts are UTF-16, NUL-terminated, owned by the caller.
struct SilenceRequest
{
    std::int32_t reserved = 0;
    const char16_t *sourcePath = nullptr;
    std::int32_t audioStream = 0; // 1-based among the audio streams
    std::int32_t fileType = 0;    // the probe's type code
    const char16_t *profile = nullptr;
    const char16_t *componentsKey = nullptr;
};

} // namespace editengine
