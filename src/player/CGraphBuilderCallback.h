#pragma once

#include "platform/graph/Interfaces.h"

#include <QString>
#include <QStringList>

// The graph-builder callback a player sets as its graph's site: intelligent connect asks it about
// every registered candidate, and it refuses the class ids on its black list. The list holds class
// id texts in braces as the program writes them; the same text may be listed more than once.
// Reference-counted; the player holds the first reference for its whole life. The list is changed
// and read on the thread that builds the player's graph.
class CGraphBuilderCallback final : public platform::RefCounted<platform::graph::IAMGraphBuilderCallback>
{
public:
    CGraphBuilderCallback() = default;

    HRESULT QueryInterface(const IID &iid, void **object) override;

    // Logs the moniker's display name; the bag's failure (or a success other than S_OK) is the
    // answer; then CheckFilter of its "CLSID" text, or S_OK without one.
    HRESULT SelectedFilter(platform::graph::IMoniker *moniker) override;
    HRESULT CreatedFilter(platform::graph::IBaseFilter *) override { return S_OK; }

    // E_FAIL when the text is listed (one log line per listed copy), else S_OK.
    HRESULT CheckFilter(const QString &classIdText);

    void Add(const QString &classIdText) { m_blackList.append(classIdText); }
    // Removes the first copy of the text; nothing when it is not listed.
    void Remove(const QString &classIdText) { m_blackList.removeOne(classIdText); }
    const QStringList &BlackList() const { return m_blackList; }

private:
    ~CGraphBuilderCallback() override = default;

    QStringList m_blackList;
};
