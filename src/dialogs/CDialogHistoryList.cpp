/*
 * Presents an undo stack as a list whose row numbers equal the stack's index: row 0 is the state
 * before the first action, and row i + 1 the state after action i. Refresh rebuilds the rows from
 * the stack, and MoveToPosition turns the distance between the chosen row and the index into undo
 * or redo steps. Both do nothing until SetHistory has supplied a stack, and moving needs an owner
 * from SetOwner as well.
 */
#include "dialogs/CDialogHistoryList.h"

#include "dialogs/DialogUnits.h"

#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/IActionBase.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"

#include <QLatin1Char>
#include <QList>
#include <QListWidgetItem>
#include <QString>

#include <cstdint>

using namespace platform::ui;

namespace dialogs {

namespace {

QString localized(const char *key, const QString &text)
{
    return GetLocalizedString(QString::fromLatin1(key), text);
}

void registerTemplate()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kHistoryTemplate, [] {
        DialogTemplate t;
        // The numbers add up from the controls below: 7 of margin, 228 of list and 7 of margin
        // make 242 wide; the buttons' top at 138, their height of 14 and 7 of margin make 159
        // high.
        t.size = fontDialogUnits(0, 0, 242, 159).size();
        t.caption = QStringLiteral("History List");
        t.popup = false;
        t.controls = {
            {CDialogHistoryList::kList, ControlKind::ListBox, QString(), fontDialogUnits(7, 7, 228, 124)},
            {CDialogHistoryList::kMove, ControlKind::PushButton, QStringLiteral("Move to postion"),
             fontDialogUnits(7, 138, 69, 14)},
            {CDialogHistoryList::kRefresh, ControlKind::PushButton, QStringLiteral("Refresh"),
             fontDialogUnits(87, 138, 69, 14)},
            {CDialogHistoryList::kClear, ControlKind::PushButton, QStringLiteral("Clear History"),
             fontDialogUnits(166, 138, 69, 14)},
        };
        return t;
    });
}

} // namespace

CDialogHistoryList::CDialogHistoryList(QWidget *parent) : Dialog(kHistoryTemplate, parent)
{
    // The static flag makes this cheap for later dialogs: the template is registered once for the
    // whole program.
    registerTemplate();
}

CDialogHistoryList::~CDialogHistoryList() = default;

QListWidget *CDialogHistoryList::List() const
{
    return qobject_cast<QListWidget *>(GetDlgItem(kList));
}

bool CDialogHistoryList::OnInitDialog()
{
    Dialog::OnInitDialog();
    RetranslateTexts();
    return true;
}

void CDialogHistoryList::RetranslateTexts()
{
    QWidget *dlg = GetWidget();
    if (!dlg)
        return;
    // The text on show is passed along as the second argument, so after a first translation that
    // is the translated text and no longer the template's English.
    dlg->setWindowTitle(localized("spl_history_list_dialog_title", dlg->windowTitle()));
    SetDlgItemText(kMove, localized("spl_move_to_position", GetDlgItemText(kMove)));
    SetDlgItemText(kRefresh, localized("spl_move_to_refresh", GetDlgItemText(kRefresh)));
    SetDlgItemText(kClear, localized("spl_clear_history", GetDlgItemText(kClear)));
    Refresh();
    dlg->update();
}

void CDialogHistoryList::SetHistory(CUndoRedoManager *stack)
{
    m_stack = stack;
    Refresh();
}

void CDialogHistoryList::Refresh()
{
    QListWidget *list = List();
    if (!list || !GetWidget()->isVisible() || !m_stack)
        return;
    list->clear();
    list->addItem(localized("spl_history_begin", LoadResourceString(195)));
    for (int i = 0; i < m_stack->GetCount(); ++i) {
        QString name;
        if (IActionBase *action = m_stack->GetAction(static_cast<std::uint32_t>(i)))
            action->GetName(name);
        // An action that could not be fetched still gets its row, with an empty name; without it
        // the rows after it would no longer match the index.
        list->addItem(name);
    }
    const int n = m_stack->GetIndex();
    // With three actions and index 2 the rows read: beginning, first, second*, third. Index 0
    // marks the beginning row instead, since no action is current then.
    if (n > 0) {
        QString name;
        if (IActionBase *current = m_stack->GetCurrentAction())
            current->GetName(name);
        list->item(n)->setText(name + QLatin1Char('*'));
    } else {
        list->item(0)->setText(list->item(0)->text() + QLatin1Char('*'));
    }
    // The current state is also the selected row, so pressing the move button without choosing
    // another row finds s == n and changes nothing.
    list->setCurrentRow(n);
}

void CDialogHistoryList::MoveToPosition()
{
    QListWidget *list = List();
    if (!list || !m_stack || !m_owner)
        return;
    const int n = m_stack->GetIndex();
    const QList<QListWidgetItem *> chosen = list->selectedItems();
    // Nothing chosen: nothing moves.
    if (chosen.isEmpty())
        return;
    const int s = list->row(chosen.front());
    if (s == n)
        return;
    // The steps may have the list shown another history: they go on with this one.
    CUndoRedoManager *stack = m_stack;
    // With the index at 4, choosing row 1 makes three undo steps and choosing row 6 two redo
    // steps. The menus are updated once, after the last step.
    if (s < n) {
        for (int i = 0; i < n - s; ++i)
            stack->Undo();
        m_owner->UpdateMenusAfterUndo();
    } else {
        for (int i = 0; i < s - n; ++i)
            stack->Redo();
        m_owner->UpdateMenusAfterRedo();
    }
}

void CDialogHistoryList::ClearHistory()
{
    if (m_stack)
        m_stack->Clear();
    Refresh();
}

LRESULT CDialogHistoryList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        // A double click on a row does the same as selecting it and pressing the move button.
        if ((id == kMove && code == BN_CLICKED) || (id == kList && code == LBN_DBLCLK)) {
            MoveToPosition();
            return 0;
        }
        if (id == kClear && code == BN_CLICKED) {
            ClearHistory();
            return 0;
        }
        if (id == kRefresh && code == BN_CLICKED) {
            Refresh();
            return 0;
        }
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

} // namespace dialogs
