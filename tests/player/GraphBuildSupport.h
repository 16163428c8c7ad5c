#pragma once

#include "PlayerDoubles.h"

#include "common/TestEnv.h"

#include "components/filters/AudioRenderer.h"
#include "components/filters/FiltersModule.h"
#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/ProfileParser.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "timeline/CTimelinesXml.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

// The graph builder's tests run the player over the real filters: the system's in-process, every
// other one from the modules beside the test program as the build registers them, with the
// program's codec profile unless a test sets another.
namespace playertest {

// One option call a player made on a filter: SetValue, or CommitChanges (commit set, no option).
struct OptionCall
{
    CLSID filter;
    GUID option;
    platform::Variant value;
    bool commit = false;
};

// A filter's option interface that records every call before passing it on; options the test
// refuses (with their value) fail without reaching the filter.
class RecordingConfig final : public platform::RefCounted<IModuleConfig>
{
public:
    using Refusal = std::function<bool(const GUID &option, const platform::Variant &value)>;

    RecordingConfig(ComPtr<IModuleConfig> inner, const CLSID &filter, std::vector<OptionCall> *calls, Refusal refuse)
        : m_inner(std::move(inner)), m_filter(filter), m_calls(calls), m_refuse(std::move(refuse))
    {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    HRESULT SetValue(const GUID *option, const platform::Variant *value) override
    {
        m_calls->push_back({m_filter, *option, *value, false});
        if (m_refuse && m_refuse(*option, *value))
            return E_FAIL;
        return m_inner->SetValue(option, value);
    }
    HRESULT GetValue(const GUID *option, platform::Variant *value) override { return m_inner->GetValue(option, value); }
    HRESULT CommitChanges(platform::Variant *reason) override
    {
        m_calls->push_back({m_filter, GUID{}, platform::Variant(), true});
        return m_inner->CommitChanges(reason);
    }

private:
    ComPtr<IModuleConfig> m_inner;
    CLSID m_filter;
    std::vector<OptionCall> *m_calls;
    Refusal m_refuse;
};

// A player that exposes what its graph build made; it can record its option calls and stop
// before rendering, so that the decoders it added stay in view.
class BuildPlayer : public CMpegPlayerAdv
{
public:
    using CMpegPlayerAdv::CMpegPlayerAdv;
    ~BuildPlayer() override { ShutdownWorker(); }

    HRESULT BuildGraph() override { return skipBuild ? S_OK : CMpegPlayerAdv::BuildGraph(); }
    ComPtr<IModuleConfig> GetModuleConfig(IBaseFilter *filter) override
    {
        ComPtr<IModuleConfig> config = CMpegPlayerAdv::GetModuleConfig(filter);
        if (!config || !recordOptions)
            return config;
        CLSID classId{};
        (void)filter->GetClassID(&classId);
        return platform::makeCom<RecordingConfig>(config, classId, &calls, refuse);
    }
    // The calls on filters of one class, in order.
    std::vector<OptionCall> callsOn(const CLSID &filter) const
    {
        std::vector<OptionCall> out;
        for (const OptionCall &call : calls) {
            if (call.filter == filter)
                out.push_back(call);
        }
        return out;
    }
    HRESULT addAudioDecoder() { return AddAudioDecoder(*m_pSplitter); }
    DSUtils::CDSPin splitterPin(bool video)
    {
        return m_pSplitter->GetPin(
            0, [video](IPin *pin) { return (video ? IsVideoOutputPin(pin) : IsAudioOutputPin(pin)) ? 1 : 0; });
    }
    HRESULT addVideoDecoderFor(const AM_MEDIA_TYPE &type)
    {
        DSUtils::CDSFilter out;
        return AddVideoDecoderBySubtype(&type, &out);
    }
    // A new empty graph with the program's profile and components key, as the filter steps see them.
    void newGraph()
    {
        SetProfile(g_ComponentProfile);
        SetComponentsLocation(GetComponentsKey(g_ApplicationId, false));
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(platform::graph::createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
        *static_cast<ComPtr<IGraphBuilder> *>(this) = graph;
    }

    bool skipBuild = false;
    bool recordOptions = false;
    RecordingConfig::Refusal refuse;
    std::vector<OptionCall> calls;

    // The names of the graph's filters in the order they were added.
    QStringList filterNames()
    {
        QStringList names;
        std::deque<DSUtils::CDSFilter> all;
        GetFilters(all);
        for (const DSUtils::CDSFilter &filter : all)
            names << filter.GetName();
        return names;
    }
    // No filter of the graph is left without a connected pin.
    bool everyFilterConnected()
    {
        std::deque<DSUtils::CDSFilter> all;
        GetFilters(all);
        for (DSUtils::CDSFilter &filter : all) {
            if (filter.GetPinCount([](IPin *pin) { return DSUtils::CDSPin(pin).IsConnected() ? 1 : 0; }) == 0)
                return false;
        }
        return true;
    }
    QString splitterName() const
    {
        FILTER_INFO info;
        if (!GetSplitter() || !*GetSplitter() || FAILED((*GetSplitter())->QueryFilterInfo(&info)))
            return QString();
        if (info.pGraph)
            info.pGraph->Release();
        return nameText(info.achName);
    }
    MediaFileType fileType() const { return GetFileType(); }
    bool hasBlackListed(const QString &text) const { return m_pGraphBuilderCallback->BlackList().contains(text); }
    int blackListCount(const QString &text) const
    {
        return static_cast<int>(m_pGraphBuilderCallback->BlackList().count(text));
    }
    DSUtils::CDSFilter &mpeg2Demuxer() { return m_fMPEG2Dmx; }
};

class GraphBuildEnvironment : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_userHive = platform::registry::userHiveFile();
        s_machineHive = platform::registry::machineHiveFile();
        platform::registry::setHiveFiles(s_userHive,
                                         clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
        filters::registerSystemFilters();
        InstallFilterModuleLoader();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
        filters::AudioRenderer::useNullSinkAlways(true);
    }
    static void TearDownTestSuite() { platform::registry::setHiveFiles(s_userHive, s_machineHive); }

    void SetUp() override { g_ComponentProfile = QString::fromUtf16(kDefaultCodecProfile); }
    void TearDown() override { stopLog(); }

    static QString fixture(const QString &name) { return clipwright::test::TestEnv::fixture(name); }

    // A project in a fresh folder holding one clip, 0 to 1 s of the media, video and audio kept.
    static QString writeOneClipProject(const QString &media)
    {
        KVN_TimeLines root;
        root.timelines.emplace_back();
        root.timelines.back().groups.emplace_back();
        root.timelines.back().groups.back().tracks.emplace_back();
        KVN_TimeLineTrack &track = root.timelines.back().groups.back().tracks.back();
        track.video = 1;
        track.audio = 1;
        track.clips.emplace_back();
        track.clips.back().src = media;
        track.clips.back().start = 0;
        track.clips.back().stop = 10'000'000;
        const QString project = clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/project.cwp");
        CTimelinesXml xml;
        EXPECT_EQ(xml.Save(project, root, nullptr, true), S_OK);
        return project;
    }

    // The diagnostic log, on into a fresh file until stopLog.
    void startLog()
    {
        m_logFolder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("log"));
        g_Logger.m_logging = 1;
        ASSERT_TRUE(g_Logger.CreateLog(m_logFolder, QStringLiteral("player.log"), true));
    }
    QString logText() const
    {
        QFile file(m_logFolder + QStringLiteral("/player.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void stopLog()
    {
        if (g_Logger.m_logging.load()) {
            g_Logger.CloseLog();
            g_Logger.m_logging = 0;
        }
    }

    static inline QString s_userHive;
    static inline QString s_machineHive;
    QString m_logFolder;
};

} // namespace playertest
