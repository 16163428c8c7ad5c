/*
 * Turns a candidate filter's moniker into a class id text and refuses the candidate when that text
 * is on the black list. SelectedFilter opens the moniker's property bag and passes the id to
 * CheckFilter, whose result is the answer.
 */
#include "CGraphBuilderCallback.h"

#include "PlayerLog.h"

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;

HRESULT CGraphBuilderCallback::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_IAMGraphBuilderCallback) {
        *object = static_cast<IAMGraphBuilderCallback *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGraphBuilderCallback::CheckFilter(const QString &classIdText)
{
    logLine(QStringLiteral("CheckFilter: GUID ") + classIdText);
    HRESULT answer = S_OK;
    for (const QString &entry : m_blackList) {
        // An exact, case-sensitive comparison: the same id in other letter case or without its
        // braces does not match.
        if (entry == classIdText) {
            logLine(QStringLiteral("Filter in black list: GUID ") + classIdText);
            answer = E_FAIL;
        }
    }
    return answer;
}

HRESULT CGraphBuilderCallback::SelectedFilter(IMoniker *moniker)
{
    if (!moniker)
        return E_POINTER;
    QString display;
    (void)moniker->GetDisplayName(&display);
    logLine(QStringLiteral("CheckFilter: Display ") + display);
    ComPtr<IPropertyBag> bag;
    const HRESULT hr = moniker->BindToStorage(IID_IPropertyBag, bag.putVoid());
    if (hr != S_OK || !bag)
        return hr == S_OK ? E_FAIL : hr;
    platform::Variant name;
    (void)bag->Read(u"FriendlyName", &name);
    platform::Variant classId;
    // A candidate whose bag gives no text class id cannot be matched, so it is accepted.
    if (SUCCEEDED(bag->Read(u"CLSID", &classId)) && classId.type() == platform::Variant::Type::Text)
        return CheckFilter(classId.toText());
    return S_OK;
}
