#pragma once

#include "platform/graph/Interfaces.h"

#include <QString>

// The probe's road to the components it builds into its graphs: which demultiplexer the codec
// profile names for a container (a parser of its own per question), and the creation of a component
// through the component loader. Any thread.
namespace media {

// Container values of the profile's demultiplexer entries.
constexpr int kContainerMpeg2 = 0;
constexpr int kContainerMp4 = 1;
constexpr int kContainerAvi = 3;
constexpr int kContainerFlv = 4;

// Vendors of the profile by their codes: 0 "EL", 1 "MC", 2 "KV" (the maker), 3 "MS", -1 none.
int demuxVendor(const QString &profile, int container);
// GUID_NULL when the profile names no demultiplexer for the container.
CLSID demuxClsid(const QString &profile, int container);
// The component's display name in graphs; empty when it has none.
QString componentName(const CLSID &clsid);
// Creates the component's filter; with a components location, from the module registered there.
[[nodiscard]] HRESULT createFilter(const CLSID &clsid, const QString &componentsLocation,
                                   platform::graph::IBaseFilter **filter);
// Lets the graph create the filters registered with a module (the async source the probe adds by
// class id) through the component loader.
void installModuleLoader();

} // namespace media
