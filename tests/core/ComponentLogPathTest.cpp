/*
 * Checks that SetComponentLogPath hands the log folder to a component through IModuleConfig and
 * passes the component's answer back. A double records the option and value of each call and
 * returns a code the test can change between calls. The folder comes from the global g_Logger, so
 * a log is opened before the calls and closed again afterwards.
 */
#include "core/ComponentLogPath.h"

#include "../common/TestEnv.h"

#include "core/Globals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::graph::IModuleConfig;

class ConfigDouble final : public platform::RefCounted<IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(
            this, iid, object, {{platform::graph::IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    HRESULT SetValue(const GUID *option, const platform::Variant *value) override
    {
        // Copied, because the pointers need not stay valid after the call.
        options.push_back(*option);
        values.push_back(*value);
        return answer;
    }
    HRESULT GetValue(const GUID *, platform::Variant *) override { return E_NOTIMPL; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }

    HRESULT answer = S_OK;
    std::vector<GUID> options;
    std::vector<platform::Variant> values;
};

// The component is told the log folder while logging is on and an empty text while it is off;
// its answer is the result.
TEST(ComponentLogPathTest, LogFolderOrNothing)
{
    EXPECT_EQ(SetComponentLogPath(nullptr, true), E_POINTER);

    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("logs"));
    // Logging is switched on before the log is created, and set back to 0 below so that later
    // tests in the process do not inherit it.
    g_Logger.m_logging = 1;
    ASSERT_TRUE(g_Logger.CreateLog(folder, QStringLiteral("component.log"), true));
    const auto config = platform::makeCom<ConfigDouble>();
    EXPECT_EQ(SetComponentLogPath(config.get(), true), S_OK);
    // A failure code now, to show that the result is the component's own and not a fixed S_OK.
    config->answer = E_INVALIDARG;
    EXPECT_EQ(SetComponentLogPath(config.get(), false), E_INVALIDARG);
    g_Logger.CloseLog();
    g_Logger.m_logging = 0;

    const GUID option = GUID::fromString("{1F02279E-ECBF-4B22-9D9B-D595DEB6B463}");
    // Turning the path off uses the same option with an empty text, even while the logger is still
    // open.
    EXPECT_EQ(config->options, (std::vector<GUID>{option, option}));
    ASSERT_EQ(config->values.size(), 2u);
    EXPECT_EQ(config->values[0].toText(), folder);
    EXPECT_EQ(config->values[1].toText(), QString());
}

} // namespace
