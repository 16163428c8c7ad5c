/*
 * Checks how a list of class ids keeps filters out of a graph. A candidate reaches
 * CGraphBuilderCallback as a moniker; the callback reads the CLSID from the moniker's property bag
 * and answers with a failure to have it passed over. The first test feeds it doubles of the
 * moniker and the bag, the second follows the player's own list to the callback set as the graph's
 * site, and the third lets a graph choose between two registered filters. For the graph to ask the
 * callback, it must be set as the site before Connect.
 */
#include "GraphBuildSupport.h"

#include "platform/graph/FakeFilters.h"
#include "player/CGraphBuilderCallback.h"

#include <map>

using namespace playertest;

namespace {

// A property bag backed by a map that the test fills directly. A name without an entry gives
// E_INVALIDARG and leaves the caller's value untouched, which is how the case without a CLSID
// comes about.
class BagDouble final : public platform::RefCounted<IPropertyBag>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_IPropertyBag, static_cast<IPropertyBag *>(this)}});
    }
    HRESULT Read(const char16_t *name, platform::Variant *value) override
    {
        const auto it = values.find(QString::fromUtf16(name));
        if (it == values.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    std::map<QString, platform::Variant> values;
};

// A candidate whose storage binding can be made to fail or to succeed with a warning. It owns its
// bag, and a caller that binds gets a reference of its own through QueryInterface.
class MonikerDouble final : public platform::RefCounted<IMoniker>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IMoniker, static_cast<IMoniker *>(this)}});
    }
    HRESULT GetDisplayName(QString *name) override
    {
        *name = QStringLiteral("@device:sw:test");
        return S_OK;
    }
    HRESULT BindToStorage(const IID &iid, void **object) override
    {
        // A failure is returned before the bag is handed out, so the caller gets no object.
        if (FAILED(bindResult))
            return bindResult;
        const HRESULT hr = bag->QueryInterface(iid, object);
        // A success code other than S_OK, such as S_FALSE, is passed on even though the bag was
        // handed out, so the callback sees a warning together with a usable object.
        return FAILED(hr) ? hr : bindResult;
    }
    // Vetting has to work from the bag alone: a callback that tried to create the filter would get
    // this failure.
    HRESULT BindToObject(const IID &, void **) override { return E_NOTIMPL; }

    HRESULT bindResult = S_OK;
    ComPtr<BagDouble> bag = platform::makeCom<BagDouble>();
};

const QString kListed = QStringLiteral("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}");
const QString kOther = QStringLiteral("{B86F6BEE-E7C0-4D03-8D52-5B4430CF6C88}");
// Not the AC-3 entry, which every audio rendering adds or removes itself.
const QString kDuplicated = QStringLiteral("{0F40E1E5-4F79-4988-B1A9-CC98794E6B55}");

class BlackListTest : public GraphBuildEnvironment
{};

// The callback's answer to intelligent connect's candidates, by what their moniker offers.
TEST_F(BlackListTest, CandidatesAreVettedByTheirClassId)
{
    // Two rules show here. A class id that is missing or is no text lets the candidate through. A
    // bind result other than S_OK comes back as it is: both such rows carry the listed id, so
    // E_FAIL there would mean that the list had been consulted.
    const struct
    {
        const char *name;
        HRESULT bind;
        std::optional<platform::Variant> classId;
        HRESULT answer;
    } cases[] = {
        {"listed", S_OK, platform::Variant(kListed), E_FAIL},
        {"not listed", S_OK, platform::Variant(kOther), S_OK},
        {"no CLSID in the bag", S_OK, std::nullopt, S_OK},
        {"CLSID that is no text", S_OK, platform::Variant(std::int32_t{5}), S_OK},
        {"bag refused", E_ACCESSDENIED, platform::Variant(kListed), E_ACCESSDENIED},
        {"bag with a warning", S_FALSE, platform::Variant(kListed), S_FALSE},
    };
    // One callback with one entry serves all rows, so the answers differ by the moniker alone.
    const auto callback = platform::makeCom<CGraphBuilderCallback>();
    callback->Add(kListed);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto moniker = platform::makeCom<MonikerDouble>();
        moniker->bindResult = c.bind;
        if (c.classId)
            moniker->bag->values[QStringLiteral("CLSID")] = *c.classId;
        EXPECT_EQ(callback->SelectedFilter(moniker.get()), c.answer);
    }
}

// The list keeps duplicates: a text added twice is matched (and logged) twice and must be removed
// twice; the player's list outlives its graphs.
TEST_F(BlackListTest, DuplicatesAreKeptAndRemovedOneAtATime)
{
    // Logging starts before the player exists, so the count further down covers the whole build as
    // well.
    startLog();
    ViewDouble view;
    BuildPlayer player(&view);
    player.AddToBlackList(kDuplicated);
    player.AddToBlackList(kDuplicated);
    player.SetPath(fixture(QStringLiteral("audio_pcm.wav")), QString(), nullptr);
    ASSERT_EQ(player.Init(), S_OK);
    ComPtr<IObjectWithSite> site;
    // The callback is fetched the way the graph reaches it, through the site, to show that the
    // player really installed it.
    ASSERT_EQ(player->QueryInterface(IID_IObjectWithSite, site.putVoid()), S_OK);
    ComPtr<IAMGraphBuilderCallback> callback;
    ASSERT_EQ(site->GetSite(IID_IAMGraphBuilderCallback, callback.putVoid()), S_OK);
    // The cast relies on the player having set a CGraphBuilderCallback as the site, since the
    // interface itself does not offer CheckFilter.
    EXPECT_EQ(static_cast<CGraphBuilderCallback *>(callback.get())->CheckFilter(kDuplicated), E_FAIL);
    // One CheckFilter call logs both entries. As the count spans the build too, this id must not
    // have been matched while the graph was built.
    EXPECT_EQ(logText().count(QStringLiteral("Filter in black list: GUID ") + kDuplicated), 2);

    player.RemoveFromBlackList(kDuplicated);
    // Two entries become one; removing the unlisted id changes nothing, and the second removal
    // empties the list for this id.
    EXPECT_EQ(player.blackListCount(kDuplicated), 1);
    player.RemoveFromBlackList(kOther); // not listed: nothing
    player.RemoveFromBlackList(kDuplicated);
    EXPECT_FALSE(player.hasBlackListed(kDuplicated));
    // The callback was fetched before the removals and still answers by the list as it is now.
    EXPECT_EQ(static_cast<CGraphBuilderCallback *>(callback.get())->CheckFilter(kDuplicated), S_OK);
}

// Intelligent connect skips a listed candidate and takes the next one.
TEST_F(BlackListTest, ListedCandidateIsSkippedForTheNext)
{
    using namespace graphtest;
    const CLSID high = GUID::fromString("{22222222-0000-0000-0000-00000000B001}");
    const CLSID low = GUID::fromString("{22222222-0000-0000-0000-00000000B002}");
    // Both filters take the same media type and come from the same factory, so merit decides
    // between them and the name tells which one was used.
    const auto registration = [](const CLSID &clsid, std::uint32_t merit, const QString &name) {
        platform::graph::FilterRegistration r;
        r.clsid = clsid;
        r.name = name;
        r.merit = merit;
        r.inputTypes = {{MEDIATYPE_Video, kRawSubtype}};
        r.create = platform::graph::inProcessFactory<FakeTransform>();
        return r;
    };
    // The lower merit is registered first, so picking High cannot come from the order of
    // registration. Both registrations end with the test's scope.
    platform::graph::ScopedFilterRegistration lowReg(registration(low, MERIT_NORMAL, QStringLiteral("Low")));
    platform::graph::ScopedFilterRegistration highReg(registration(high, MERIT_PREFERRED, QStringLiteral("High")));

    // The run without an entry shows that High is the normal choice; without it, Low in the second
    // run would prove nothing.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(platform::graph::createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
        const auto callback = platform::makeCom<CGraphBuilderCallback>();
        if (listed)
            callback->Add(high.toString());
        ComPtr<IObjectWithSite> site;
        ASSERT_EQ(graph->QueryInterface(IID_IObjectWithSite, site.putVoid()), S_OK);
        // Has to come before Connect, during which the graph offers the candidates.
        site->SetSite(callback.get());
        const auto source = platform::makeCom<FakeSource>();
        const auto sink = platform::makeCom<FakeSink>();
        graph->AddFilter(source.get(), u"Source");
        graph->AddFilter(sink.get(), u"Sink");
        // The temporary ComPtrs hold the pins until the whole call has returned.
        ASSERT_EQ(graph->Connect(ComPtr<IPin>(source->pin(0)).get(), ComPtr<IPin>(sink->pin(0)).get()), S_OK);
        QStringList names;
        ComPtr<IEnumFilters> all;
        ASSERT_EQ(graph->EnumFilters(all.put()), S_OK);
        // The loop ends at the first result other than S_OK, which is what Next gives when no
        // filter is left.
        for (ComPtr<IBaseFilter> filter; all->Next(1, filter.put(), nullptr) == S_OK;) {
            FILTER_INFO info;
            filter->QueryFilterInfo(&info);
            // QueryFilterInfo hands out the graph with a reference added; unless it is released,
            // the graph would be kept alive.
            if (info.pGraph)
                info.pGraph->Release();
            names << nameText(info.achName);
        }
        // The two ends come first, in the order they were added, and the filter that Connect put
        // between them comes last.
        EXPECT_EQ(names, (QStringList{"Source", "Sink", QString::fromLatin1(listed ? "Low" : "High")}));
        site->SetSite(nullptr);
    }
}

} // namespace
