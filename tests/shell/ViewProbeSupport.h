#pragma once

#include "media/CMediaTypeChecker.h"

#include "common/TestEnv.h"
#include "components/filters/FiltersModule.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

// Probes a media fixture's streams: the system's filters in-process, the others from the modules
// the build registers in its machine hive, which stands in for the test's own hive meanwhile.
inline HRESULT probeFixture(CMediaTypeChecker &probe, const char *name, const QString &userHive,
                            const QString &machineHive)
{
    platform::registry::setHiveFiles(userHive, clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
    filters::registerSystemFilters();
    platform::graph::FilterRegistry::instance().loadRegisteredFilters();
    HRESULT hr = E_FAIL;
    probe.SetProfile(QStringLiteral("dmx<type:MP4>_KV__dmx<type:FLV>_KV"));
    probe.ProbeFile(clipwright::test::TestEnv::fixture(QString::fromLatin1(name)), nullptr, 0, &hr, kProbeStreams);
    probe.ReleaseGraph();
    platform::registry::setHiveFiles(userHive, machineHive);
    return hr;
}
