#pragma once

#include "player/tagVIDEOAUDIOINFO.h"

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"

#include <memory>

// Descriptors of the streams a demultiplexer offers, named from their media types, and the small
// media-type helpers around them. Pure functions; any thread.

// Codec name, description and code of an audio subtype; "Unknown" for all three outside the table.
tagVIDEOAUDIOINFO MakeAudioStreamInfo(const GUID &subtype);
// The same for a video type, read from its subtype and (bounds-checked) format block.
tagVIDEOAUDIOINFO MakeVideoStreamInfo(const AM_MEDIA_TYPE &mt);
// Subtitle formats; the codec code stays empty.
tagVIDEOAUDIOINFO MakeSubtitleStreamInfo(const AM_MEDIA_TYPE &mt);

// The first type the pin offers, or null when it offers none or cannot enumerate.
std::unique_ptr<platform::graph::MediaType> GetPinFirstMediaType(platform::graph::IPin *pin);

// "VMR7", "VMR9" or "EVR" for the three video renderers; empty for any other class.
QString GetVideoRendererName(const CLSID &clsid);
