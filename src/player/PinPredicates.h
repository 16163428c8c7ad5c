#pragma once

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"

#include <memory>

// Tests of the player's pins. "First type" is the first one the pin's enumerator offers;
// "connected" means ConnectedTo gives a pin. A null pin never qualifies. The video and audio output
// tests without the connection rule are the probe's IsVideoOutputPin and IsAudioOutputPin.

bool IsOutputPin(platform::graph::IPin *pin);
bool IsConnectedOutputPin(platform::graph::IPin *pin);
bool IsUnconnectedOutputPin(platform::graph::IPin *pin);
bool IsUnconnectedInputPin(platform::graph::IPin *pin);
// First type audio, output, not connected.
bool IsUnconnectedAudioOutputPin(platform::graph::IPin *pin);
// First type text or subtitle, output, not connected.
bool IsUnconnectedTextOutputPin(platform::graph::IPin *pin);
// Output, not connected, and any of the types it offers is video.
bool IsUnconnectedVideoOutputPin(platform::graph::IPin *pin);

// The first type the pin offers of major type video (flag set) or audio; null when none.
std::unique_ptr<platform::graph::MediaType> GetPinMediaTypeOfKind(platform::graph::IPin *pin, bool video);
