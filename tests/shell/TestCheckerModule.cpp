// A capability checker module for the frame-accuracy tests: the verdict is the hexadecimal file
// title of the source it is given; it lists two codecs and names a pair. A text parameter of its
// own answers the names of the parameters set, in order.
#include "contracts/EditEngineApi.h"
#include "contracts/SmartComponentsApi.h"

#include "platform/graph/Interfaces.h"

#include <QFileInfo>

#include <cstring>

namespace {

using platform::ByteRef;
using platform::Variant;
using platform::graph::IModuleConfig;

// Read through GetValue only; it answers the log that SetValue has built up.
const GUID kSetLog = GUID::fromString("{0B7C4F39-2E5D-4A61-9F80-7D6E5C4B3A29}");

// Stands in for a real checker behind IModuleConfig. SetValue records each known parameter and
// remembers the source, the Check command turns that source's title into the result, and GetValue
// hands out the log, the description and the codec list.
class TestChecker final : public platform::RefCounted<IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    // Nothing is left to commit, as SetValue takes effect at once.
    HRESULT CommitChanges(Variant *) override { return S_OK; }

    // Setting the log folder, the source and then a command of value 1 leaves "log source command1
    // ". Parameters outside the table are accepted with S_OK but leave no trace in the log.
    HRESULT SetValue(const GUID *parameter, const Variant *value) override
    {
        const struct
        {
            const GUID &id;
            const char16_t *name;
        } names[] = {
            {editengine::Param::LogFolder, u"log"},           {editengine::Param::ComponentsKey, u"key"},
            {editengine::Param::ComponentProfile, u"profile"}, {editengine::CapabilityParam::Source, u"source"},
            {editengine::CapabilityParam::VideoType, u"type"}, {editengine::Param::SmartCodecMode1, u"pref1"},
            {editengine::Param::SmartCodecMode0, u"pref0"},    {editengine::CapabilityParam::Command, u"command"},
        };
        for (const auto &n : names) {
            if (n.id == *parameter)
                m_log += QString::fromUtf16(n.name) + (n.id == editengine::CapabilityParam::Command
                                                           ? QString::number(value->toInt32())
                                                           : QString()) + u' ';
        }
        if (*parameter == editengine::CapabilityParam::Source)
            m_source = value->toText();
        // The source must have been set before this command; with none, the empty title does not
        // parse and the answer is E_UNEXPECTED.
        if (*parameter == editengine::CapabilityParam::Command && value->toInt32() == editengine::CapabilityCommand::Check) {
            bool ok = false;
            // Parsed as unsigned so that codes with the top bit set fit: 80004005.wmv returns
            // 0x80004005, a failure, and 0.wmv returns 0. The title runs to the last dot, so
            // 0.a.wmv is not a number.
            const auto verdict = static_cast<HRESULT>(QFileInfo(m_source).completeBaseName().toUInt(&ok, 16));
            return ok ? verdict : E_UNEXPECTED;
        }
        return S_OK;
    }

    HRESULT GetValue(const GUID *parameter, Variant *value) override
    {
        if (*parameter == kSetLog) {
            *value = Variant(m_log.trimmed());
            return S_OK;
        }
        if (*parameter == editengine::CapabilityParam::Description) {
            *value = Variant(QStringLiteral("test decoder|test encoder"));
            return S_OK;
        }
        if (*parameter != editengine::CapabilityParam::Codecs)
            return E_INVALIDARG;
        // The codec list is read in two calls: a value that holds no bytes receives the count, 2,
        // and the caller then comes back with a block for the records.
        if (value->type() != Variant::Type::Bytes) {
            *value = Variant(std::int32_t{2});
            return S_OK;
        }
        const ByteRef block = value->toBytes();
        // The records are written straight into the memory the caller's value refers to, so that
        // block must have room for two of them.
        auto *records = static_cast<editengine::CodecDescriptorRecord *>(const_cast<void *>(block.data));
        for (int i = 0; i < 2; ++i) {
            editengine::CodecDescriptorRecord r;
            r.kind = editengine::kKindClassId;
            r.classId = editengine::CapabilityParam::Codecs;
            r.role = i;
            const QString name = i == 0 ? QStringLiteral("Test Decoder") : QStringLiteral("Test Encoder");
            // Both names have 12 UTF-16 units, so 24 bytes are copied, without a terminator.
            std::memcpy(r.name, name.utf16(), static_cast<std::size_t>(name.size()) * sizeof(char16_t));
            std::memcpy(&records[i], &r, sizeof r);
        }
        return S_OK;
    }

private:
    QString m_source;
    QString m_log;
};

} // namespace

// C linkage and default visibility keep the plain name exported, so that it can be looked up after
// the module is loaded at run time.
extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (*clsid != CLSID_FACapabilityChecker)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto *checker = new TestChecker;
    const HRESULT hr = checker->QueryInterface(*iid, object);
    // Gives up the creation reference. After a successful query the caller's reference keeps the
    // object alive; after a failed one this frees it.
    checker->Release();
    return hr;
}
