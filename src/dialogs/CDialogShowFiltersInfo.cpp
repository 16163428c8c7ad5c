/*
 * Lists the filters of a graph with their module version and path, and lets the user open a
 * filter's property pages or take the whole list as text. FillFromGraph has to run before the
 * dialog is shown, because OnInitDialog builds the rows once from m_filters. Buttons, menu picks
 * and keyboard shortcuts meet in OnCommand, which calls the handler for the id. The rows stand in
 * the reverse order of m_filters, so code that goes from a row to its record must mirror the
 * index.
 */
#include "dialogs/CDialogShowFiltersInfo.h"

#include "controls/CommonMenu.h"
#include "controls/MenuIcons.h"
#include "core/ComponentLoader.h"
#include "core/FilterModuleInfo.h"
#include "core/InterfaceLanguage.h"
#include "core/ModuleFileVersion.h"
#include "media/CDSGraph.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QSaveFile>
#include <QTreeWidget>

using namespace platform::ui;
using namespace platform::graph;

namespace dialogs {

namespace {

QString localized(const char *key, const QString &text)
{
    return GetLocalizedString(QString::fromLatin1(key), text);
}

// Dialog units of the template to pixels.
QRect du(int x, int y, int w, int h)
{
    // One horizontal unit is 6/4 pixel and one vertical unit 13/8, with fractions cut off: the
    // template's 408 by 139 units become 612 by 225 pixels.
    return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8);
}

void RegisterResources()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag makes later dialogs skip the registration. It has no lock, which fits a dialog that
    // is used on the GUI thread alone.
    registered = true;
    controls::RegisterCommonMenu();
    DialogTemplates::Register(kShowFiltersTemplate, [] {
        DialogTemplate t;
        t.size = du(0, 0, 408, 139).size();
        t.caption = QStringLiteral("Preview Direct Show Filters");
        t.popup = false;
        // The list entry is a placeholder that reserves the id and the rectangle; OnInitDialog
        // puts the real tree widget in its place.
        t.controls = {
            {CDialogShowFiltersInfo::kClose, ControlKind::DefPushButton, QStringLiteral("Close"), du(4, 120, 50, 14)},
            {CDialogShowFiltersInfo::kList, ControlKind::Placeholder, QString(), du(4, 1, 400, 115)},
            {CDialogShowFiltersInfo::kProperties, ControlKind::PushButton, QStringLiteral("Properties"), du(181, 120, 72, 14)},
            {CDialogShowFiltersInfo::kCopyAll, ControlKind::PushButton, QStringLiteral("Copy All"), du(257, 120, 72, 14)},
            {CDialogShowFiltersInfo::kSaveAll, ControlKind::PushButton, QStringLiteral("Save All"), du(332, 120, 72, 14)},
        };
        return t;
    });
}

// Cells framed by grid lines.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cell is painted first, since its background or selection colour would otherwise
        // cover the lines. Drawing just the bottom and right edges gives neighbouring cells one
        // shared line instead of two.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

CDialogShowFiltersInfo::CDialogShowFiltersInfo(QWidget *parent)
    : Dialog(kShowFiltersTemplate, parent),
      m_accelerators({{FVIRTKEY | FCONTROL, 'C', kCopyAll}, {FVIRTKEY | FCONTROL, 'S', kSaveAll},
                      {FVIRTKEY | FCONTROL, 'P', kProperties}})
{
    RegisterResources();
}

CDialogShowFiltersInfo::~CDialogShowFiltersInfo() = default;

// Appends to m_filters without clearing it, so a second call adds its filters after those of the
// first.
HRESULT CDialogShowFiltersInfo::FillFromGraph(IFilterGraph *graph)
{
    if (!graph)
        return E_POINTER;
    platform::ComPtr<IEnumFilters> filters;
    const HRESULT hr = graph->EnumFilters(filters.put());
    if (FAILED(hr))
        return hr;
    if (!filters)
        return E_POINTER;
    platform::ComPtr<IBaseFilter> filter;
    // Next answers S_FALSE once no filter is left, which ends the loop.
    while (filters->Next(1, filter.put(), nullptr) == S_OK && filter) {
        // The result of GetFilterInfo can be dropped because it fails for null pointers alone and
        // both are set here. A filter with missing details still gets its row.
        CFiltersInfo info;
        (void)GetFilterInfo(filter.get(), &info);
        m_filters.push_back(std::move(info));
    }
    return S_OK;
}

HRESULT CDialogShowFiltersInfo::GetFilterInfo(IBaseFilter *filter, CFiltersInfo *info)
{
    if (!filter || !info)
        return E_POINTER;
    FILTER_INFO fi;
    if (SUCCEEDED(filter->QueryFilterInfo(&fi))) {
        info->name = QString::fromUtf16(fi.achName);
        // QueryFilterInfo returns the graph pointer with a reference added for the caller; without
        // this release the graph would be kept alive.
        if (fi.pGraph)
            fi.pGraph->Release();
    }
    CLSID classId;
    // A filter that can't tell its class still gets a record, with the lookups below made for a
    // default class id.
    if (FAILED(filter->GetClassID(&classId)))
        classId = CLSID();
    info->version = GetFilterVersion(classId);
    info->path = GetFilterPath(classId);
    // Holding a reference keeps the filter object valid for OnProperties as long as the record
    // exists.
    info->filter = platform::ComPtr<IBaseFilter>(filter);
    return S_OK;
}

QString CDialogShowFiltersInfo::GetFilterPath(const CLSID &classId)
{
    return GetFilterModulePath(classId, GetComponentsKey(g_ApplicationId, false));
}

QString CDialogShowFiltersInfo::GetFilterVersion(const CLSID &classId)
{
    return GetModuleFileVersion(GetFilterPath(classId));
}

QTreeWidget *CDialogShowFiltersInfo::List() const
{
    return qobject_cast<QTreeWidget *>(GetDlgItem(kList));
}

Menu *CDialogShowFiltersInfo::ContextMenu() const
{
    // Null until OnInitDialog has loaded the menu, or when loading failed. The popup is reached
    // through m_menu and must not be used after it is released.
    return m_menu ? m_menu->GetSubMenu(controls::kShowDialogsPopup) : nullptr;
}

bool CDialogShowFiltersInfo::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->setWindowTitle(localized("spl_show_filters_info_dlg_title", w->windowTitle()));
    static const std::pair<int, const char *> kButtons[] = {
        {kProperties, "spl_properties"}, {kCopyAll, "spl_copy_all"}, {kSaveAll, "spl_save_all"}, {kClose, "spl_close"}};
    // The caption from the template is passed along as the default text for the lookup.
    for (const auto &[id, key] : kButtons)
        SetDlgItemText(id, localized(key, GetDlgItemText(id)));

    auto *list = new QTreeWidget;
    // The swap has to come before InitList and AddRows, because List finds the tree through kList
    // and would get null for the placeholder.
    ReplaceDlgItem(kList, list);
    InitList();
    AddRows();

    m_menu = MenuResources::LoadMenu(controls::IDR_COMMON_MENU);
    if (m_menu)
        controls::ApplyMenuIcons(*m_menu);
    if (Menu *popup = ContextMenu()) {
        static const std::pair<UINT, const char *> kItems[] = {{controls::ID_FILTERS_PROPERTIES, "spl_properties"},
                                                               {controls::ID_FILTERS_COPY_ALL, "spl_copy_all_to_clipboard"},
                                                               {controls::ID_FILTERS_SAVE_ALL, "spl_save_all_as"}};
        for (const auto &[id, key] : kItems)
            popup->SetMenuItemText(id, MF_BYCOMMAND, localized(key, popup->GetMenuString(id, MF_BYCOMMAND)));
    }
    return true;
}

void CDialogShowFiltersInfo::InitList()
{
    QTreeWidget *list = List();
    list->clear();
    list->setColumnCount(0);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view doesn't take ownership of its delegate, so the list is made its parent and deletes
    // it.
    list->setItemDelegate(new GridDelegate(list));
    list->header()->setSectionsMovable(true);
    list->header()->setStretchLastSection(false);
    list->setColumnCount(4);
    list->setHeaderLabels({QStringLiteral("#"), localized("spl_name", QStringLiteral("Name")),
                           localized("spl_version", QStringLiteral("Version")), localized("spl_path", QStringLiteral("Path"))});
    // The widths add up to 595 pixels, just inside the 600 pixels that the template gives the
    // list.
    static constexpr int kWidths[] = {20, 200, 100, 275};
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, kWidths[c]);
}

void CDialogShowFiltersInfo::AddRows()
{
    QTreeWidget *list = List();
    // The filter enumerated last goes on top.
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) {
        // The row count before the insertion supplies the number. With filters A, B, C in
        // m_filters the rows read 1 C, 2 B, 3 A.
        auto *row = new QTreeWidgetItem(
            {QString::number(list->topLevelItemCount() + 1), it->name, it->version, it->path});
        list->addTopLevelItem(row);
    }
}

int CDialogShowFiltersInfo::GetSelectedRow() const
{
    const QTreeWidget *list = List();
    if (!list)
        return -1;
    // Asks for the selection and not the current item, since clearing the selection, as a right
    // click on empty space does, can leave a current item behind.
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->isSelected())
            return r;
    return -1;
}

QString CDialogShowFiltersInfo::GetListText() const
{
    const QTreeWidget *list = List();
    if (!list)
        return QString();
    QString text;
    const int columns = list->columnCount();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        // Columns are read by their logical number, so dragging the headers into another order
        // doesn't change the text. The last cell gets its tab too.
        for (int c = 0; c < columns; ++c)
            text += list->topLevelItem(r)->text(c) + u'\t';
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CDialogShowFiltersInfo::OnProperties()
{
    const int row = GetSelectedRow();
    if (row < 0 || row >= static_cast<int>(m_filters.size()))
        return;
    // Mirrors the row back to the record: with three filters, row 0 is record 2 and row 2 is
    // record 0.
    const CFiltersInfo &info = m_filters[m_filters.size() - 1 - static_cast<std::size_t>(row)];
    (void)DSUtils::ShowFilterPropertyPages(info.filter.get(), GetWidget());
}

void CDialogShowFiltersInfo::OnCopyAll()
{
    (void)SetClipboardText(GetListText());
}

void CDialogShowFiltersInfo::OnSaveAll()
{
    const QString text = GetListText();
    // Names and patterns alternate between the bars. The two calls below swap in localized names,
    // using the English name as the text to find and as the fallback.
    QString filter = QStringLiteral("Text documents (*.txt)|*.txt|All files (*.*)|*.*||");
    ReplaceFilterTypeName(filter, QStringLiteral("Text documents"), localized("spl_text_documents", QStringLiteral("Text documents")));
    ReplaceFilterTypeName(filter, QStringLiteral("All files"), localized("spl_all_files", QStringLiteral("All files")));
    FileDialog dialog(false, QStringLiteral("txt"), localized("spl_filters", QStringLiteral("Filters")), 0x00801006,
                      filter, GetWidget());
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    const QString caption = QString::fromUtf16(kProductName);
    // Written beside the target and renamed over it, so that a failed write leaves no partial file.
    QSaveFile file(dialog.GetPathName());
    if (!file.open(QIODevice::WriteOnly)) {
        MessageBox(GetWidget(), localized("spl_err_cant_create_file", QStringLiteral("Can't create file")), caption,
                   MB_OK | MB_ICONERROR);
        return;
    }
    // The text is written as UTF-16 with the low byte first and no byte order mark, whatever the
    // platform's own byte order: "A" becomes 41 00. Each character takes two bytes, hence the
    // reserved size.
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    // After a short write commit isn't reached, and the QSaveFile drops its temporary file when it
    // goes out of scope, so an existing target keeps its old content.
    if (file.write(bytes) != bytes.size() || !file.commit())
        MessageBox(GetWidget(), localized("spl_err_cant_write_file", QStringLiteral("Can't write file")), caption,
                   MB_OK | MB_ICONERROR);
}

void CDialogShowFiltersInfo::ShowContextMenu(QPoint screen)
{
    Menu *popup = ContextMenu();
    if (!popup)
        return;
    popup->EnableMenuItem(kProperties, MF_BYCOMMAND | (GetSelectedRow() < 0 ? MF_GRAYED : MF_ENABLED));
    // The menu returns the picked id, or zero when it is dismissed, and the pick then takes the
    // same way as a button press.
    if (const UINT id = TrackPopupMenu(*popup, screen, GetSafeHwnd(), true))
        OnCommand(id);
}

// Tells whether the id was handled, so that WindowProc can pass other commands on to the base
// class.
bool CDialogShowFiltersInfo::OnCommand(UINT id)
{
    switch (id) {
    case kProperties:
        OnProperties();
        return true;
    case kCopyAll:
        OnCopyAll();
        return true;
    case kSaveAll:
        OnSaveAll();
        return true;
    case kClose:
        EndDialog(0);
        return true;
    default:
        return false;
    }
}

bool CDialogShowFiltersInfo::PreTranslateMessage(Msg &msg)
{
    // Shortcuts go first, before the focused list can use the key press itself.
    if (m_accelerators.Translate(GetSafeHwnd(), msg))
        return true;
    QTreeWidget *list = List();
    // Mouse messages of a scrolling view arrive at its viewport, not at the tree widget, and their
    // coordinates are relative to that viewport.
    if (list && msg.hwnd.widget() == list->viewport()) {
        const QPoint point(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
        if (msg.message == WM_RBUTTONDOWN) {
            // The row under the pointer is selected first, as a left press would.
            const QModelIndex index = list->indexAt(point);
            if (index.isValid())
                list->setCurrentIndex(index);
            else
                list->clearSelection();
            // Comes after the selection change because the menu's Properties entry depends on the
            // selected row.
            ShowContextMenu(list->viewport()->mapToGlobal(point));
            return true;
        }
        // The double click isn't swallowed: it goes on to the base class after the property pages
        // close.
        if (msg.message == WM_LBUTTONDBLCLK)
            OnProperties();
    }
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CDialogShowFiltersInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && OnCommand(LOWORD(wParam)))
        return 0;
    return Dialog::WindowProc(message, wParam, lParam);
}

} // namespace dialogs
