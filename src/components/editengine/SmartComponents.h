#pragma once

#include "contracts/SmartComponentsApi.h"

#include "platform/base/Unknown.h"

#include <QString>

#include <cstdint>

namespace editengine {

// The video formats frame-accurate cutting supports and the codecs it uses for them.
struct SmartCodec
{
    const char *name;       // display name
    const char *classId;    // braced class id text
    std::int32_t role;      // kRoleDecoder or kRoleEncoder
    std::int32_t codecId;   // FFmpeg codec id
    const char *ffmpegName; // FFmpeg codec name
};

// The codec id of a supported FourCC (any case; DIV3 reads as MP43), 0 for an unsupported one.
std::int32_t smartCodecIdForFourCC(std::uint32_t fourCC);

// The verdict for a video format: S_OK, kNoDecoder or kNoEncoder. The
// H.263 encoder writes only its fixed picture sizes. `decoder` and `encoder` name the codecs
// chosen, honouring the preference texts ("|"-joined class ids or names, first one that fits).
HRESULT checkSmartCapability(std::int32_t codecId, int width, int height, const QString &decoderPreference,
                             const QString &encoderPreference, QString *decoder, QString *encoder);

// The FFmpeg name of the encoder frame-accurate cutting uses for a codec, honouring the preference
// text; empty when there is none.
QString smartEncoderName(std::int32_t codecId, const QString &encoderPreference);

// Whether audio-silence clips of the n-th (1-based) audio stream of a file can be written.
HRESULT checkSilenceCapability(const QString &path, std::int32_t audioStream);

// Creates the capability checker, the silence component, the key-frame manager or the index
// reader; CLASS_E_CLASSNOTAVAILABLE for another class. Never throws.
HRESULT createEngineComponent(const CLSID &clsid, const IID &iid, void **object);

} // namespace editengine
