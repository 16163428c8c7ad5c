#pragma once

#include "platform/graph/Interfaces.h"

#include <QString>

#include <optional>

// Lookups on the preview player's graph and its demultiplexer's pins. Any thread that may use the
// graph.

// The first filter of the graph, in the order they were added, whose class id is `clsid`, with a
// reference; null for a null graph or when none matches.
platform::ComPtr<platform::graph::IBaseFilter> FindFilterByCLSID(platform::graph::IFilterGraph *graph,
                                                                  const CLSID &clsid);

// Sets *flag when the first type of any output pin of the filter is a DV format; leaves it
// otherwise (the caller clears it). S_OK always; a null filter has no pins.
HRESULT HasDvOutput(platform::graph::IBaseFilter *filter, bool *flag);

// The language a stream's pin name announces: the name of the (up to) three characters after its
// first "lang:", empty for a code nobody knows; nothing when the name holds no "lang:".
std::optional<QString> LanguageFromPinName(const QString &pinName);
