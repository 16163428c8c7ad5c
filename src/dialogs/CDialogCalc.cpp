/*
 * Adds or subtracts two time codes and shows the outcome as a time code, or as an error word when
 * it is negative. The constructor sees to the dialog template and the result menu; OnInitDialog
 * swaps the placeholders for the edit members and connects both operands to Calculate. A click on
 * the sign button reaches WindowProc, which flips the operation and recalculates. m_operation
 * picks the arithmetic, and m_error tells RetranslateTexts whether the result field holds the
 * error word.
 */
#include "dialogs/CDialogCalc.h"

#include "dialogs/DialogUnits.h"

#include "controls/MenuIcons.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "core/TimeCodeText.h"
#include "controls/EditText.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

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

void RegisterTemplates()
{
    // The flag outlives the dialog, so a second calculator skips the registration.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(kCalcTemplate, [] {
        DialogTemplate t;
        t.size = fontDialogUnits(0, 0, 200, 27).size();
        t.caption = QStringLiteral("Calculator");
        t.popup = false;
        t.controls = {
            {CDialogCalc::kFirst, ControlKind::Placeholder, QString(), fontDialogUnits(7, 6, 48, 14)},
            {CDialogCalc::kSign, ControlKind::PushButton, QStringLiteral("+/-"), fontDialogUnits(60, 6, 17, 14)},
            {CDialogCalc::kSecond, ControlKind::Placeholder, QString(), fontDialogUnits(83, 6, 48, 14)},
            {CDialogCalc::kResult, ControlKind::Placeholder, QString(), fontDialogUnits(146, 6, 48, 14)},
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

    // Operation 1 subtracts and 0 adds; the button shows the sign in force, replacing the
    // template's "+/-".
    m_operation = 1;
    SetDlgItemText(kSign, QStringLiteral("-"));
    for (controls::CSkinEdit *edit : {&m_first, &m_second, &m_result}) {
        // The edits are members, not children made by the template, so each takes over the
        // placeholder whose id matches its address.
        ReplaceDlgItem(edit == &m_first ? kFirst : edit == &m_second ? kSecond : kResult, edit);
        edit->SetTimeCodeMode(true);
    }
    m_result.setReadOnly(true);
    m_result.SetContextMenu(kCalcResultMenu);
    // The result follows every change of an operand.
    for (controls::CSkinEdit *edit : {&m_first, &m_second})
        QObject::connect(edit, &QLineEdit::textChanged, dlg, [this] { Calculate(); });
    m_first.setFocus();
    // Following the Win32 convention, false says that the focus has already been set here.
    return false;
}

void CDialogCalc::Calculate()
{
    // Cleared first, so a valid result after a negative one ends the error state.
    m_error = 0;
    const std::int64_t a = ParseTimeCode(m_first.text());
    const std::int64_t b = ParseTimeCode(m_second.text());
    std::int64_t r = 0;
    if (m_operation == 0)
        r = a + b;
    else if (m_operation == 1)
        r = a - b;
    // Zero counts as valid: 5 - 5 gives a time code, while 5 - 8 gives -3 and the error word. Both
    // branches set the mode before the text, since the field holds a time code in one case and a
    // plain word in the other.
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
    // A time code does not depend on the language, so the result is rewritten just for the error
    // word.
    if (m_error)
        m_result.setText(localized("spl_error", QStringLiteral("ERROR")));
    dlg->update();
}

void CDialogCalc::NotifyOwner()
{
    // Without a notify window, OK and Cancel do nothing.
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
        // This runs before the edit has handled the key; the change the key makes is picked up
        // later through textChanged.
        Calculate();
        controls::CSkinEdit *edit = FocusedEdit();
        if (msg.wParam == 'C' && edit) {
            edit->SendMessage(WM_COPY);
            return true;
        }
        // The read-only result field is left out of pasting, though it can be copied from.
        if (msg.wParam == 'V' && edit && edit != &m_result) {
            edit->SendMessage(WM_PASTE);
            return true;
        }
        // Enter is swallowed here, so the base class does not get to act on it.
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

} // namespace dialogs
