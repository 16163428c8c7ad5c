#include "dialogs/CDialogCalc.h"

#include "controls/MenuIcons.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "core/ResourceStrings.h"
#include "core/TimeCodeText.h"
#include "controls/EditText.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/IActionBase.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>

#include <algorithm>

using namespace platform::ui;

namespace dialogs {

namespace {

QString localized(const char *key, const QString &text)
{
    return GetLocalizedString(QString::fromLatin1(key), text);
}

// Dialog units to pixels by the interface font's average character width and height, so that a
// time code fits its edit.
QRect du(int x, int y, int w, int h)
{
    const QFontMetrics fm(QApplication::font());
    const int cx = std::max(6, fm.horizontalAdvance(QStringLiteral("0123456789")) / 10 + 1);
    const int cy = std::max(13, fm.height());
    return QRect(x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8);
}

void RegisterTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kCalcTemplate, [] {
        DialogTemplate t;
        t.size = du(0, 0, 200, 27).size();
        t.caption = QStringLiteral("Calculator");
        t.popup = false;
        t.controls = {
            {CDialogCalc::kFirst, ControlKind::Placeholder, QString(), du(7, 6, 48, 14)},
            {CDialogCalc::kSign, ControlKind::PushButton, QStringLiteral("+/-"), du(60, 6, 17, 14)},
            {CDialogCalc::kSecond, ControlKind::Placeholder, QString(), du(83, 6, 48, 14)},
            {CDialogCalc::kResult, ControlKind::Placeholder, QString(), du(146, 6, 48, 14)},
        };
        return t;
    });
    DialogTemplates::Register(kHistoryTemplate, [] {
        DialogTemplate t;
        t.size = du(0, 0, 242, 159).size();
        t.caption = QStringLiteral("History List");
        t.popup = false;
        t.controls = {
            {CDialogHistoryList::kList, ControlKind::ListBox, QString(), du(7, 7, 228, 124)},
            {CDialogHistoryList::kMove, ControlKind::PushButton, QStringLiteral("Move to postion"), du(7, 138, 69, 14)},
            {CDialogHistoryList::kRefresh, ControlKind::PushButton, QStringLiteral("Refresh"), du(87, 138, 69, 14)},
            {CDialogHistoryList::kClear, ControlKind::PushButton, QStringLiteral("Clear History"), du(166, 138, 69, 14)},
        };
        return t;
    });
    MenuResources::Register(kCalcResultMenu, [] {
        auto menu = std::make_shared<Menu>();
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, controls::ID_TIME_COPY, QStringLiteral("Copy To Clipboard"));
        menu->AppendPopup(QStringLiteral("Result"), popup);
        return menu;
    });
}

} // namespace

CDialogCalc::CDialogCalc(QWidget *parent) : Dialog(kCalcTemplate, parent)
{
    RegisterTemplates();
}

CDialogCalc::~CDialogCalc() = default;

bool CDialogCalc::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *dlg = GetWidget();
    dlg->setWindowTitle(localized("spl_time_calculator", dlg->windowTitle()));

    // Centred over the owner, wherever the owner is on the screen.
    if (QWidget *owner = dlg->parentWidget()) {
        const QRect o = owner->frameGeometry();
        const QSize own = dlg->size();
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        Q_UNUSED(o);
        dlg->move(centre.x() - own.width() / 2, centre.y() - own.height() / 2);
    }

    m_operation = 1;
    SetDlgItemText(kSign, QStringLiteral("-"));
    for (controls::CSkinEdit *edit : {&m_first, &m_second, &m_result}) {
        ReplaceDlgItem(edit == &m_first ? kFirst : edit == &m_second ? kSecond : kResult, edit);
        edit->SetTimeCodeMode(true);
    }
    m_result.setReadOnly(true);
    m_result.SetContextMenu(kCalcResultMenu);
    // The result follows every change of an operand.
    for (controls::CSkinEdit *edit : {&m_first, &m_second})
        QObject::connect(edit, &QLineEdit::textChanged, dlg, [this] { Calculate(); });
    m_first.setFocus();
    return false;
}

void CDialogCalc::Calculate()
{
    m_error = 0;
    const std::int64_t a = ParseTimeCode(m_first.text());
    const std::int64_t b = ParseTimeCode(m_second.text());
    std::int64_t r = 0;
    if (m_operation == 0)
        r = a + b;
    else if (m_operation == 1)
        r = a - b;
    if (r >= 0) {
        m_result.SetTimeCodeMode(true);
        controls::SetEditTextKeepSelection(m_result, FormatTimeCode(r));
    } else {
        m_result.SetTimeCodeMode(false);
        m_result.setText(localized("spl_error", QStringLiteral("ERROR")));
        m_error = 1;
    }
}

void CDialogCalc::ToggleSign()
{
    m_operation = m_operation == 0 ? 1 : 0;
    SetDlgItemText(kSign, m_operation == 1 ? QStringLiteral("-") : QStringLiteral("+"));
    Calculate();
}

void CDialogCalc::RetranslateTexts()
{
    QWidget *dlg = GetWidget();
    if (!dlg)
        return;
    dlg->setWindowTitle(localized("spl_time_calculator", dlg->windowTitle()));
    if (m_error)
        m_result.setText(localized("spl_error", QStringLiteral("ERROR")));
    dlg->update();
}

void CDialogCalc::NotifyOwner()
{
    if (m_notify)
        m_notify->PostMessage(WM_CALCULATOR_CMD, 0, 0);
}

controls::CSkinEdit *CDialogCalc::FocusedEdit()
{
    for (controls::CSkinEdit *edit : {&m_first, &m_second, &m_result})
        if (edit->hasFocus())
            return edit;
    return nullptr;
}

bool CDialogCalc::PreTranslateMessage(Msg &msg)
{
    if (msg.message == WM_LBUTTONDOWN)
        Calculate();
    if (msg.message == WM_KEYDOWN) {
        Calculate();
        controls::CSkinEdit *edit = FocusedEdit();
        if (msg.wParam == 'C' && edit) {
            edit->SendMessage(WM_COPY);
            return true;
        }
        if (msg.wParam == 'V' && edit && edit != &m_result) {
            edit->SendMessage(WM_PASTE);
            return true;
        }
        if (msg.wParam == platform::ui::VK_RETURN)
            return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CDialogCalc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kSign && HIWORD(wParam) == BN_CLICKED) {
        ToggleSign();
        return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

CDialogHistoryList::CDialogHistoryList(QWidget *parent) : Dialog(kHistoryTemplate, parent)
{
    RegisterTemplates();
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
        list->addItem(name);
    }
    const int n = m_stack->GetIndex();
    if (n > 0) {
        QString name;
        if (IActionBase *current = m_stack->GetCurrentAction())
            current->GetName(name);
        list->item(n)->setText(name + QLatin1Char('*'));
    } else {
        list->item(0)->setText(list->item(0)->text() + QLatin1Char('*'));
    }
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
