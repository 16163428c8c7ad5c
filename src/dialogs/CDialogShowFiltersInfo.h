#pragma once

#include "dialogs/DialogIds.h"
#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <QString>

#include <memory>
#include <vector>

class QTreeWidget;

namespace dialogs {

// One filter of the graph as the list shows it.
struct CFiltersInfo
{
    QString name;    // as the filter was added to the graph
    QString version; // of its module, four numbers joined by "."; empty when unknown
    QString path;    // of its module; empty when unknown
    platform::ComPtr<platform::graph::IBaseFilter> filter; // a reference of its own, for Properties
};

// The filters of the editing player's graph, the filter enumerated last on top: name, module
// version and path; Properties shows a filter's pages, Copy All and Save All give the list as text
// (one row a line, every cell followed by a tab). Modal. GUI thread.
class CDialogShowFiltersInfo : public platform::ui::Dialog
{
public:
    static constexpr int kList = showFilters::kList;
    static constexpr int kClose = showFilters::kClose;
    static constexpr int kProperties = showFilters::kProperties;
    static constexpr int kCopyAll = showFilters::kCopyAll;
    static constexpr int kSaveAll = showFilters::kSaveAll;

    explicit CDialogShowFiltersInfo(QWidget *parent = nullptr);
    ~CDialogShowFiltersInfo() override;

    // E_POINTER for no graph, the enumeration's failure, else S_OK with one record per filter
    // (what was added before a failure stays).
    [[nodiscard]] HRESULT FillFromGraph(platform::graph::IFilterGraph *graph);
    [[nodiscard]] static HRESULT GetFilterInfo(platform::graph::IBaseFilter *filter, CFiltersInfo *info);
    // The module file of a class: the path registered for our components, else the registered
    // in-process server.
    static QString GetFilterPath(const CLSID &classId);
    // Read from the module file, never by loading it (that would run its code).
    static QString GetFilterVersion(const CLSID &classId);

    const std::vector<CFiltersInfo> &Filters() const { return m_filters; }
    QTreeWidget *List() const;
    platform::ui::Menu *ContextMenu() const;
    // -1 without a selection.
    int GetSelectedRow() const;
    QString GetListText() const;
    void OnProperties();
    void OnCopyAll();
    void OnSaveAll();

    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override { EndDialog(0); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void InitList();
    void AddRows();
    bool OnCommand(UINT id);
    void ShowContextMenu(QPoint screen);

    std::vector<CFiltersInfo> m_filters;
    std::shared_ptr<platform::ui::Menu> m_menu;
    platform::ui::AcceleratorTable m_accelerators;
};

} // namespace dialogs
