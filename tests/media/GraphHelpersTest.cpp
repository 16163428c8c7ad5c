/*
 * Exercises the wrappers around filter graphs, pins, registered filters, property pages, errors
 * and events. Small fake filters supply just enough pins or interfaces for each lookup, and the
 * tests then drive them through CDSFilter, CDSPin and CDSGraph as a caller would. Most checks are
 * about edges: an index one past the end, a pin already in use, an unknown name, a buffer too
 * small for its text. Filter registrations and scripted message box answers act through scoped
 * objects, which have to exist before the call that needs them.
 */
#include "media/CDSGraph.h"
#include "media/CExc.h"

#include "platform/graph/FakeFilters.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/ui/ModalHook.h"

#include <gtest/gtest.h>

using namespace graphtest;
using namespace DSUtils;

namespace {

// A filter with a given number of input and output pins and nothing else.
class Shell final : public BaseFilter
{
public:
    // Inputs are stored before outputs, so the overall pin index runs through the inputs first.
    // Shell(1, 3) has In0 at index 0 and Out0 to Out2 at 1 to 3. Each output offers the one type
    // that the inputs accept, which lets any two of these filters connect.
    Shell(int inputs, int outputs, const CLSID &clsid = GUID::fromString("{33333333-0000-0000-0000-000000000001}"))
        : BaseFilter(clsid)
    {
        for (int i = 0; i < inputs; ++i)
            m_pins.push_back(std::make_unique<In>(*this, QStringLiteral("In%1").arg(i)));
        for (int i = 0; i < outputs; ++i)
            m_pins.push_back(std::make_unique<FixedTypeOutputPin>(*this, QStringLiteral("Out%1").arg(i),
                                                                  std::vector<MediaType>{videoOf(kRawSubtype)}));
    }
    int pinCount() override { return static_cast<int>(m_pins.size()); }
    // There is no range check: the index must lie between 0 and pinCount() - 1, and a negative one
    // would turn into a huge unsigned value.
    BasePin *pin(int index) override { return m_pins[static_cast<std::size_t>(index)].get(); }

private:
    class In final : public BaseInputPin
    {
    public:
        using BaseInputPin::BaseInputPin;
        HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override
        {
            // S_FALSE is the refusal here although it passes SUCCEEDED, so a caller has to compare
            // with S_OK.
            return type.subtype == kRawSubtype ? S_OK : S_FALSE;
        }

    protected:
        HRESULT receive(IMediaSample *) override { return S_OK; }
    };
    std::vector<std::unique_ptr<BasePin>> m_pins;
};

// A filter that lists its property pages (none).
class WithPages final : public BaseFilter, public ISpecifyPropertyPages
{
public:
    WithPages() : BaseFilter(GUID_NULL) {}
    // Both bases bring in the IUnknown methods. Forwarding all three to BaseFilter gives the two
    // interfaces one identity and one reference count.
    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseFilter::AddRef(); }
    std::uint32_t Release() override { return BaseFilter::Release(); }
    int pinCount() override { return 0; }
    BasePin *pin(int) override { return nullptr; }
    HRESULT GetPages(std::uint32_t *count, CLSID **pages) override
    {
        *count = 0;
        *pages = nullptr;
        // Zero pages is reported as S_FALSE and not as an error, which keeps this filter
        // distinguishable from one that lacks the interface altogether.
        return S_FALSE;
    }

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override
    {
        if (iid != IID_ISpecifyPropertyPages)
            return BaseFilter::queryFilterInterface(iid, object);
        *object = static_cast<ISpecifyPropertyPages *>(this);
        // The caller receives its own reference and must release it. The pointer was cast to the
        // ISpecifyPropertyPages base first, because no adjustment can happen once it has passed
        // through void.
        AddRef();
        return S_OK;
    }
};

// Records the order in which Init runs the two overridable steps and lets a test choose the result
// of each.
class TestGraph final : public CDSCustomGraph
{
public:
    HRESULT createResult = S_OK;
    HRESULT buildResult = S_OK;
    QStringList steps;
    HRESULT CreateFilters() override
    {
        steps << QStringLiteral("create");
        return createResult;
    }
    HRESULT BuildGraph() override
    {
        steps << QStringLiteral("build");
        return buildResult;
    }
};

// Serves as the filter callback of the pin lookups: 1 keeps a pin, 0 skips it.
int isOutput(IPin *pin)
{
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    return d == PINDIR_OUTPUT ? 1 : 0;
}

} // namespace

TEST(GraphHelpers, PinLookupsCountFromZeroAndFindPinFromOne)
{
    auto shell = platform::makeCom<Shell>(1, 3);
    CDSFilter filter(shell.get());
    EXPECT_EQ(filter.GetPinCount(), 4);
    EXPECT_EQ(filter.GetPinCount(isOutput), 3);
    EXPECT_EQ(CountFilterPins(shell.get(), isOutput), 3);
    // With a callback the index counts matching pins only: Out1 is number 1 among the outputs
    // although it is pin 2 of the filter. Index 3 is then one past the last output and gives an
    // empty wrapper.
    EXPECT_EQ(filter.GetPin(1, isOutput).GetName(), QStringLiteral("Out1"));
    EXPECT_FALSE(filter.GetPin(3, isOutput));
    HRESULT hr = E_FAIL;
    // FindPin hands over a reference with its raw pointer, so attach takes it without adding
    // another; a normal assignment would leak the pin. Its pin number starts at 1, hence Out0.
    platform::ComPtr<IPin> found = platform::ComPtr<IPin>::attach(FindPin(&hr, shell.get(), 1, PINDIR_OUTPUT, 0));
    ASSERT_TRUE(found);
    EXPECT_EQ(CDSPin(found.get()).GetName(), QStringLiteral("Out0"));
    EXPECT_EQ(FindPin(&hr, shell.get(), 1, PINDIR_OUTPUT, 1), nullptr);
    std::deque<CDSPin> pins;
    EXPECT_EQ(filter.GetPins(pins, isOutput), 3);
    const bool unconnected = false;
    EXPECT_EQ(filter.FindPinByMajorType(PINDIR_OUTPUT, MEDIATYPE_Video, &unconnected).GetName(),
              QStringLiteral("Out0"));
    EXPECT_FALSE(filter.FindPinByMajorType(PINDIR_OUTPUT, MEDIATYPE_Audio));
    EXPECT_EQ(filter.GetPin(1, isOutput).GetMediaType(0).subtype, kRawSubtype);
    // The pin offers a single type, so index 1 is past the end and yields a blank type with a null
    // major type.
    EXPECT_TRUE(filter.GetPin(1, isOutput).GetMediaType(1).majortype.isNull());
}

TEST(GraphHelpers, ConnectFiltersAndRemoveUnconnected)
{
    CDSGraph graph;
    ASSERT_EQ(graph.Init(), S_OK);
    EXPECT_TRUE(graph.IsInitialized());
    // The temporary pointer is gone at the end of the statement, so from here on the wrapper's own
    // reference keeps the filter alive.
    CDSFilter source(platform::makeCom<Shell>(0, 1).get());
    CDSFilter sink(platform::makeCom<Shell>(1, 0).get());
    CDSFilter lonely(platform::makeCom<Shell>(0, 1).get());
    CDSFilter pinless(platform::makeCom<Shell>(0, 0).get());
    // FILTER_INFO stores a name in 128 characters including the terminator, so 127 of these 300
    // letters survive.
    const QString longName(300, QLatin1Char('n'));
    ASSERT_EQ(graph.AddFilter(source, QStringLiteral("Source")), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, longName), S_OK);
    ASSERT_EQ(graph.AddFilter(lonely, QStringLiteral("Lonely")), S_OK);
    ASSERT_EQ(graph.AddFilter(pinless, QStringLiteral("Pinless")), S_OK);
    sink.RefreshFilterInfo();
    EXPECT_EQ(sink.GetName().size(), 127);

    EXPECT_EQ(graph.ConnectFilters(source, sink, false), S_OK);
    EXPECT_EQ(graph.ConnectFilters(source, sink, false), E_FAIL) << "no free output";
    EXPECT_EQ(graph.ConnectFilters(lonely, sink, true), E_FAIL) << "no free input";
    // Lonely has a free pin and Pinless has none at all; both count as unconnected, and two of the
    // four filters remain.
    EXPECT_EQ(graph.RemoveUnconnectedFilters(), S_OK);
    std::deque<CDSFilter> left;
    ASSERT_EQ(graph.GetFilters(left), 2);
    EXPECT_EQ(left[0].GetName(), QStringLiteral("Source"));
    EXPECT_EQ(lonely->QueryFilterInfo(nullptr), E_POINTER);
    lonely.RefreshFilterInfo();
    EXPECT_TRUE(lonely.GetName().isEmpty()) << "removed from the graph";

    // Removal has to do two things: empty this wrapper and break the connection, so that the
    // sink's pin no longer reports a peer.
    source.RemoveFromGraph();
    EXPECT_FALSE(source);
    EXPECT_FALSE(CDSPin(sink.GetPin(0)).IsConnected());

    std::int32_t code = 0;
    EXPECT_EQ(graph.GetEvent(nullptr, 0), E_POINTER);
    // The three failures differ: a null argument gives E_POINTER, an empty queue with no waiting
    // gives E_ABORT, and a graph that has been reset gives E_FAIL.
    EXPECT_EQ(graph.GetEvent(&code, 0), E_ABORT);
    graph.Reset();
    EXPECT_EQ(graph.GetEvent(&code, 0), E_FAIL);
}

TEST(GraphHelpers, FriendlyNameLookupsAndCustomGraphSteps)
{
    FilterRegistration r;
    r.clsid = GUID::fromString("{33333333-0000-0000-0000-0000000000AA}");
    r.name = QStringLiteral("WMVideo Decoder DMO");
    r.categories = {DMOCATEGORY_VIDEO_DECODER};
    r.create = [](IBaseFilter **out) {
        *out = new Shell(1, 1, GUID::fromString("{33333333-0000-0000-0000-0000000000AA}"));
        return S_OK;
    };
    // The registration lasts as long as this object, so it needs a name; a temporary would be gone
    // before the first lookup.
    ScopedFilterRegistration scope(r);

    HRESULT hr = S_OK;
    // Names match regardless of case, but the category must be right: the next lookup fails with
    // the exact name under another category. The constructor reports through hr, and the
    // alternating expected results show that it is written on success as well as on failure.
    CDSFilter byCategory(DMOCATEGORY_VIDEO_DECODER, QStringLiteral("wmvideo decoder dmo"), &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(byCategory);
    CDSFilter wrongCategory(CLSID_LegacyAmFilterCategory, QStringLiteral("WMVideo Decoder DMO"), &hr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(wrongCategory);
    CDSFilter byName(QStringLiteral("WMVIDEO DECODER DMO"), &hr);
    EXPECT_EQ(hr, S_OK);
    CDSFilter missing(QStringLiteral("Mpeg43 Decoder DMO"), &hr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(missing);

    CDSGraph graph;
    ASSERT_EQ(graph.Init(), S_OK);
    CDSFilter added;
    EXPECT_EQ(graph.AddFilterByFriendlyName(DMOCATEGORY_VIDEO_DECODER, QStringLiteral("Mpeg4s Decoder DMO"),
                                            QStringLiteral("x"), &added),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(graph.AddFilterByName(DMOCATEGORY_VIDEO_DECODER, QStringLiteral("WMVideo Decoder DMO"),
                                    QStringLiteral("WMVideo Decoder DMO"), &added),
              S_OK);
    EXPECT_EQ(added.GetName(), QStringLiteral("WMVideo Decoder DMO"));
    EXPECT_EQ(graph.AddFilterByCLSID(GUID::fromString("{33333333-0000-0000-0000-0000000000AB}"), QStringLiteral("y")),
              REGDB_E_CLASSNOTREG);

    // A failed BuildGraph leaves the graph uninitialised, and a second Init starts over with
    // CreateFilters instead of resuming at the step that failed.
    TestGraph custom;
    custom.buildResult = E_OUTOFMEMORY;
    EXPECT_EQ(custom.Init(), E_OUTOFMEMORY);
    EXPECT_FALSE(custom.IsInitialized());
    custom.buildResult = S_OK;
    EXPECT_EQ(custom.Init(), S_OK);
    EXPECT_TRUE(custom.IsInitialized());
    EXPECT_EQ(custom.steps.join(u','), QStringLiteral("create,build,create,build"));
    EXPECT_NE(custom.GetMediaSeeking(), nullptr);
}

TEST(GraphHelpers, PropertyPagesAndErrorHolder)
{
    // The results separate three situations: no object, an object without property page support,
    // and one that supports pages but has none.
    EXPECT_EQ(ShowFilterPropertyPages(nullptr, nullptr), E_INVALIDARG);
    auto plain = platform::makeCom<Shell>(0, 0);
    EXPECT_EQ(ShowFilterPropertyPages(static_cast<IBaseFilter *>(plain.get()), nullptr), E_FAIL);
    auto pages = platform::makeCom<WithPages>();
    EXPECT_EQ(ShowFilterPropertyPages(static_cast<IBaseFilter *>(pages.get()), nullptr), S_FALSE);

    SdkUtils::CExc exc(u"CDSPlayer::OnStart()", E_FAIL);
    char16_t buffer[256];
    EXPECT_FALSE(exc.Format(buffer, 7));
    ASSERT_TRUE(exc.Format(buffer, 256));
    EXPECT_EQ(QString::fromUtf16(buffer),
              QStringLiteral("CDSPlayer::OnStart()\n(%1 hr = 0x80004005)\n").arg(platform::hresultText(E_FAIL)));
    // The size counts the terminator, so 12 leaves room for the 11 characters of CDSPlayer::. Text
    // that does not fit is cut and still reported as success.
    ASSERT_TRUE(exc.Format(buffer, 12));
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("CDSPlayer::"));
    // The smallest accepted size depends on the error: 4 is enough here and yields three letters,
    // while 7 was refused for E_FAIL above.
    SdkUtils::CExc unknown(u"Plain", makeHResult(0x80041234));
    EXPECT_FALSE(unknown.Format(buffer, 3));
    ASSERT_TRUE(unknown.Format(buffer, 4));
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Pla"));
    // Clearing the copy must leave the original intact; its text is needed again by ShowMessage
    // below.
    SdkUtils::CExc copy(exc);
    copy.Clear();
    EXPECT_EQ(copy.GetText(), nullptr);
    EXPECT_EQ(exc.GetHr(), E_FAIL);

    platform::ui::ModalScript script;
    // The answer is scripted before the call because a message box blocks until it is answered.
    script.answerMessageBox(IDOK);
    exc.ShowMessage();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].caption, QStringLiteral("Error!"));
    EXPECT_EQ(script.asked()[0].style, MB_ICONERROR);
    EXPECT_TRUE(script.asked()[0].text.startsWith(QStringLiteral("CDSPlayer::OnStart()\n")));

    SdkUtils::CW32Event first, second;
    // After Assign both objects refer to one event. The successful wait through second resets it,
    // so the order of the two waits decides which one succeeds.
    second.Assign(first);
    first.Set();
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(first.Wait(0)) << "one auto-reset event behind both";
}
