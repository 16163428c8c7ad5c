/*
 * Base fixture for suites that probe real media files. It points the registry at the build's
 * machine hive and loads the filters once per suite, then puts the former hive files back, so that
 * later suites in the same process see the settings they had before.
 */
#pragma once

#include "../common/TestEnv.h"

#include "components/filters/FiltersModule.h"
#include "media/CMediaTypeChecker.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

namespace editing_test {

// Entries are joined by "__", so the first literal has to end with it for the two pieces to form
// one valid list.
inline const QString kProfile = QStringLiteral(
    "dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
    "dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__mux<type:FLV>_KV");

// Tests over the real probe: the system's filters in-process, the others from the modules beside
// the test program as the build registers them.
class ProbeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both paths are saved before setHiveFiles replaces them; the user hive is passed on
        // unchanged.
        s_userHive = platform::registry::userHiveFile();
        s_machineHive = platform::registry::machineHiveFile();
        platform::registry::setHiveFiles(s_userHive,
                                         clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
        filters::registerSystemFilters();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
    }
    static void TearDownTestSuite() { platform::registry::setHiveFiles(s_userHive, s_machineHive); }

    static std::int32_t probeType(const QString &path)
    {
        HRESULT hr = E_FAIL;
        const CMediaTypeChecker checker(path, 0, &hr, kProfile, QString(), 0, kProbeStreams);
        return checker.GetFileType();
    }

    static inline QString s_userHive;
    static inline QString s_machineHive;
};

} // namespace editing_test
