/*
 * Builds a QDialog from a registered template and turns what its controls do into WM_COMMAND
 * messages for the Dialog object. DoModal, Create and CreateChild all go through buildWindow and
 * then OnInitDialog, so overrides find the controls in place. A command is first offered to the
 * mapped handlers, and only then do IDOK and IDCANCEL reach OnOK and OnCancel. These call
 * EndDialog, which stores the result and, through m_endRequested, also stops a modal run that has
 * not entered its event loop yet.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVariant>

#include <unordered_map>

namespace platform::ui {

namespace {
// Dynamic property holding a radio button's group number, set in buildWindow and read when a
// button is clicked.
constexpr const char *kRadioGroupProperty = "clipwright_radio_group";
} // namespace

// The window of a Dialog: Escape, Enter on the default button and closing become IDCANCEL/IDOK
// commands for the object; only EndDialog ends it.
class DialogWidget : public QDialog
{
public:
    DialogWidget(Dialog *dialog, QWidget *owner, Qt::WindowFlags flags) : QDialog(owner, flags), m_dialog(dialog) {}
    // Set to null by ~Dialog, because the widget may still get events after its object is gone;
    // painting and commands check it.
    Dialog *m_dialog;

    // QDialog's own accept and reject are not called, so the window stays open until EndDialog
    // calls done, which is not overridden.
    void accept() override { command(IDOK); }
    void reject() override { command(IDCANCEL); }

protected:
    // Whoever had the keyboard before the dialog showed gets it back when it goes.
    void showEvent(QShowEvent *e) override
    {
        // Child dialogs are skipped, and so are spontaneous events, which come from the window
        // system, as when a minimised window is restored.
        if (isWindow() && !e->spontaneous())
            m_keyboard.Record();
        QDialog::showEvent(e);
    }
    void hideEvent(QHideEvent *e) override
    {
        QDialog::hideEvent(e);
        if (!isWindow() || e->spontaneous())
            return;
        // Once the hiding is over: a modal dialog still blocks the other windows during it.
        QTimer::singleShot(0, qApp,
                           [keyboard = m_keyboard, closing = QPointer<QWidget>(this),
                            owner = QPointer<QWidget>(parentWidget())]() mutable { keyboard.Restore(closing, owner); });
    }
    void paintEvent(QPaintEvent *e) override
    {
        if (!m_dialog) {
            QDialog::paintEvent(e);
            return;
        }
        QPainter painter(this);
        m_dialog->OnPaint(painter);
    }

private:
    KeyboardReturn m_keyboard;

    void command(int id)
    {
        if (m_dialog)
            m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED), 0);
    }
};

Dialog::Dialog(int templateId, QWidget *parent) : m_templateId(templateId), m_parent(parent) {}

Dialog::~Dialog()
{
    // The cast gives null when there is no window or the widget is of another class.
    if (auto *w = dynamic_cast<DialogWidget *>(GetWidget()))
        w->m_dialog = nullptr;
}

QDialog *Dialog::GetDialogWidget() const
{
    return qobject_cast<QDialog *>(GetWidget());
}

// An existing window is kept as it is, so DoModal can run on a dialog made by Create. Template id
// 0 gives a window without controls; an unregistered id fails before anything is built.
bool Dialog::buildWindow(QWidget *owner)
{
    if (IsWindow())
        return true;
    DialogTemplate tpl;
    if (m_templateId != 0) {
        const auto found = DialogTemplates::Find(m_templateId);
        if (!found) {
            qWarning("Dialog template %d is not registered", m_templateId);
            return false;
        }
        tpl = *found;
    }
    Qt::WindowFlags flags = m_child ? Qt::Widget : Qt::Dialog;
    if (tpl.popup && !m_child)
        flags |= Qt::FramelessWindowHint;
    auto *dlg = new DialogWidget(this, owner, flags);
    if (m_child)
        dlg->setWindowFlags(Qt::Widget); // a dialog widget makes itself a window unless told otherwise
    if (tpl.size.isValid())
        dlg->resize(tpl.size);
    dlg->setWindowTitle(tpl.caption);
    AttachOwned(dlg);

    // Groups are numbered from 0 in template order. For a radio with groupStart, a plain radio, a
    // check box with groupStart and a plain radio, the radios get 0, 0 and 1: the check box sets
    // group back to -1, so the next radio opens a new group.
    int group = -1; // the radio group being filled; -1 before a radio button starts one
    int groupCount = 0;
    for (const DialogControl &c : tpl.controls) {
        QWidget *w = nullptr;
        switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto *b = new QPushButton(c.text, dlg);
            // In a QDialog push buttons are auto-default, so a focused one would take Enter away
            // from the template's default button.
            b->setAutoDefault(false);
            b->setDefault(c.kind == ControlKind::DefPushButton);
            w = b;
            break;
        }
        case ControlKind::CheckBox:
            w = new QCheckBox(c.text, dlg);
            break;
        case ControlKind::RadioButton: {
            auto *r = new QRadioButton(c.text, dlg);
            // Qt would make all radio buttons with the same parent exclusive, across groups; the
            // click handler in wireControl does it per group instead.
            r->setAutoExclusive(false);
            if (c.groupStart || group < 0)
                group = groupCount++;
            r->setProperty(kRadioGroupProperty, group);
            w = r;
            break;
        }
        case ControlKind::GroupBox:
            w = new QGroupBox(c.text, dlg);
            break;
        case ControlKind::Static:
            w = new QLabel(c.text, dlg);
            break;
        case ControlKind::Edit:
            w = new QLineEdit(c.text, dlg);
            break;
        case ControlKind::MultiLineEdit:
            w = new QPlainTextEdit(c.text, dlg);
            break;
        case ControlKind::ComboBox:
            w = new QComboBox(dlg);
            break;
        case ControlKind::ListBox:
            w = new QListWidget(dlg);
            break;
        case ControlKind::Placeholder:
            w = CreateHostWidget(dlg);
            w->setWindowTitle(c.text);
            break;
        }
        if (c.kind != ControlKind::RadioButton && c.groupStart)
            group = -1;
        w->setGeometry(c.rect);
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
        // Wired last, so the initial text passed to the constructors sends no EN_CHANGE.
        wireControl(w, c.id);
    }
    // A child is placed by its parent instead.
    if (!m_child)
        CenterWindow(owner);
    return true;
}

// Tags the control with its id and connects its signals to one notify function. The id goes in the
// low word of wParam, the notification code in the high word and the control's handle in lParam.
// The id is cut to 16 bits, so 0x10001 would arrive as 1. Each connection has the control as
// context and ends with it.
void Dialog::wireControl(QWidget *control, int id)
{
    SetControlIdOf(control, id);
    const auto notify = [this, control, id](std::uint16_t code) {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), code),
                    static_cast<LPARAM>(WindowHandle::of(control).value()));
    };
    // Tested before QAbstractButton, which is its base class and would match as well.
    if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        QObject::connect(radio, &QRadioButton::clicked, radio, [this, radio, notify] {
            // Radio buttons of one group exclude each other, as auto radio buttons do.
            const int group = radio->property(kRadioGroupProperty).toInt();
            // With auto-exclusion off, a click on a checked button unchecks it; this sets it
            // again. Changing the others from code emits no clicked signal, so one click sends one
            // BN_CLICKED.
            radio->setChecked(true);
            for (QRadioButton *other : GetWidget()->findChildren<QRadioButton *>())
                if (other != radio && other->property(kRadioGroupProperty).toInt() == group)
                    other->setChecked(false);
            notify(BN_CLICKED);
        });
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [notify] { notify(BN_CLICKED); });
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // textChanged also fires when code changes the text, so handlers get EN_CHANGE for that
        // too.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [notify] { notify(EN_CHANGE); });
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [notify] { notify(EN_CHANGE); });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // activated fires only for a choice by the user, unlike currentRowChanged below, which
        // also follows changes made by code.
        QObject::connect(combo, &QComboBox::activated, combo, [notify] { notify(CBN_SELCHANGE); });
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        QObject::connect(list, &QListWidget::currentRowChanged, list, [notify] { notify(LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [notify] { notify(LBN_DBLCLK); });
    }
}

// Makes a modeless dialog but does not show it. Template id 0 keeps the one from the constructor,
// and a null owner falls back to the constructor's parent. OnInitDialog runs on every successful
// call, even when the window already existed.
bool Dialog::Create(int templateId, QWidget *owner)
{
    if (templateId != 0)
        m_templateId = templateId;
    if (!buildWindow(owner ? owner : m_parent.data()))
        return false;
    m_endRequested = false;
    OnInitDialog();
    return true;
}

bool Dialog::CreateChild(QWidget *parent, int templateId)
{
    // A window already built as a top-level dialog cannot become a child.
    if (!parent || (IsWindow() && !m_child))
        return false;
    if (templateId != 0)
        m_templateId = templateId;
    // Set before buildWindow, which picks the window flags and skips centring by it. It stays set,
    // so DoModal returns -1 from then on.
    m_child = true;
    if (!buildWindow(parent))
        return false;
    m_endRequested = false;
    OnInitDialog();
    // Placed by its parent: a dialog widget would otherwise centre itself when first shown.
    GetWidget()->setAttribute(Qt::WA_Moved);
    GetWidget()->show();
    return true;
}

// Returns the code given to EndDialog, or -1 when a run is already active, the dialog is a child
// or its window cannot be built. A window that existed before is only hidden afterwards; one built
// here is destroyed.
int Dialog::DoModal()
{
    if (m_modalRunning || m_child)
        return -1;
    // The answer if the event loop ends without EndDialog.
    m_result = IDCANCEL;
    m_endRequested = false;
    const bool existed = IsWindow();
    if (!buildWindow(m_parent.data()))
        return -1;
    QDialog *dlg = GetDialogWidget();
    dlg->setWindowModality(Qt::ApplicationModal);
    // Set before OnInitDialog, so that an EndDialog called there takes the modal path.
    m_modalRunning = true;
    OnInitDialog();

    if (!m_endRequested && ModalScript::mustNotBlock()) {
        ModalRequest request;
        request.kind = ModalRequest::Kind::Dialog;
        request.dialogId = m_templateId;
        request.caption = dlg->windowTitle();
        ModalScript::Answer answer;
        const bool scripted = ModalScript::current() && ModalScript::current()->take(request, &answer);
        // The answer is taken now but applied from the event loop that exec starts, when the
        // dialog is up. With dlg as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, dlg, [this, scripted, answer] {
            if (!m_modalRunning || m_endRequested)
                return;
            if (!scripted) {
                OnCancel(); // as Escape would
                // An override of OnCancel may decline to close; the run must not block, so it is
                // ended here.
                if (m_modalRunning && !m_endRequested)
                    EndDialog(IDCANCEL);
                return;
            }
            // The action may end the dialog itself, and then its return value is ignored.
            const int code = answer.dialogAction ? answer.dialogAction(*this) : answer.code;
            if (m_modalRunning && !m_endRequested)
                EndDialog(code);
        });
    }
    // exec would start a loop even after an EndDialog in OnInitDialog, so the flag is checked
    // first.
    if (!m_endRequested)
        dlg->exec();
    m_modalRunning = false;
    if (!existed)
        DestroyWindow();
    else
        dlg->hide();
    return m_result;
}

// The result and flag are stored before the window is touched, so they count even without one. A
// modal run is ended through done, which leaves exec; a modeless dialog is only hidden and its
// window lives on.
void Dialog::EndDialog(int code)
{
    m_result = code;
    m_endRequested = true;
    QDialog *dlg = GetDialogWidget();
    if (!dlg)
        return;
    if (m_modalRunning)
        dlg->done(code);
    else
        dlg->hide();
}

// The callers in this class ignore the return value.
bool Dialog::OnInitDialog()
{
    return true;
}

void Dialog::OnOK()
{
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcDialog(message, wParam, lParam);
}

LRESULT Dialog::DefWindowProcDialog(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        // Mapped handlers come first, so one mapped for IDOK or IDCANCEL replaces OnOK or
        // OnCancel. A command that nobody takes returns 1, a handled one 0.
        if (RouteCommand(id, code))
            return 0;
        if (code == BN_CLICKED && static_cast<int>(id) == IDOK) {
            OnOK();
            return 0;
        }
        if (code == BN_CLICKED && static_cast<int>(id) == IDCANCEL) {
            OnCancel();
            return 0;
        }
        return 1;
    }
    case WM_CLOSE:
        // Closing becomes the same command as Escape, so both follow one path.
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(IDCANCEL), BN_CLICKED), 0);
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

// Searches all descendants, including those of nested widgets, and returns the first with the id.
// Null means no such control or no window yet.
QWidget *Dialog::GetDlgItem(int id) const
{
    QWidget *root = GetWidget();
    if (!root)
        return nullptr;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (ControlIdOf(w) == id)
            return w;
    return nullptr;
}

void Dialog::SetDlgItemText(int id, const QString &text)
{
    SetWidgetText(GetDlgItem(id), text);
}

QString Dialog::GetDlgItemText(int id) const
{
    return WidgetText(GetDlgItem(id));
}

// Check boxes take all three states. Other buttons, and widgets with a "checked" property, know
// only on and off, so BST_INDETERMINATE turns them off.
void Dialog::CheckDlgButton(int id, UINT state)
{
    QWidget *w = GetDlgItem(id);
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        check->setCheckState(state == BST_INDETERMINATE ? Qt::PartiallyChecked
                             : state == BST_CHECKED     ? Qt::Checked
                                                        : Qt::Unchecked);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setChecked(state == BST_CHECKED);
    } else if (w && w->property("checked").isValid()) {
        w->setProperty("checked", state == BST_CHECKED);
    }
}

UINT Dialog::IsDlgButtonChecked(int id) const
{
    QWidget *w = GetDlgItem(id);
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        return check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
               : check->isChecked()                        ? BST_CHECKED
                                                           : BST_UNCHECKED;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    if (w && w->property("checked").toBool())
        return BST_CHECKED;
    return BST_UNCHECKED;
}

// With first 10, last 12 and check 11, button 11 is set and 10 and 12 are cleared; a check outside
// the range clears them all.
void Dialog::CheckRadioButton(int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

// The lowest checked id wins; 0 means none is checked.
int Dialog::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

bool Dialog::ReplaceDlgItem(int id, QWidget *replacement)
{
    return replaceControl(GetDlgItem(id), id, replacement);
}

// Collects the controls in one pass instead of searching the tree for each id. The result has one
// entry per replacement, in the same order.
std::vector<bool> Dialog::ReplaceDlgItems(const std::vector<std::pair<int, QWidget *>> &replacements)
{
    // The first control of each id, as GetDlgItem finds it.
    std::unordered_map<int, QWidget *> controls;
    if (QWidget *root = GetWidget()) {
        for (QWidget *w : root->findChildren<QWidget *>())
            controls.try_emplace(ControlIdOf(w), w);
    }
    std::vector<bool> replaced;
    replaced.reserve(replacements.size());
    for (const auto &[id, replacement] : replacements) {
        // An id not found in the pass, or replaced already, is looked up as GetDlgItem would now.
        const auto found = controls.find(id);
        QWidget *old = found != controls.end() ? found->second : GetDlgItem(id);
        // Erased so that a repeated id is looked up afresh and does not get the control that was
        // already replaced.
        if (found != controls.end())
            controls.erase(found);
        replaced.push_back(replaceControl(old, id, replacement));
    }
    return replaced;
}

bool Dialog::replaceControl(QWidget *old, int id, QWidget *replacement)
{
    // On failure the replacement is left untouched and its parent does not change.
    if (!old || !replacement)
        return false;
    replacement->setParent(old->parentWidget());
    replacement->setGeometry(old->geometry());
    // isVisibleTo gives the control's own setting even while the dialog is hidden, as during
    // OnInitDialog, when isVisible would be false. It comes after setParent, which hides the
    // widget.
    replacement->setVisible(old->isVisibleTo(old->parentWidget()));
    replacement->setEnabled(old->isEnabled());
    // The old control stays in the tree until its deferred deletion, and a lookup by id must not
    // find it.
    SetControlIdOf(old, 0);
    wireControl(replacement, id);
    // The dialog owns it: it goes once its queued events are served.
    old->hide();
    old->deleteLater();
    return true;
}

// Attaches a Window object to the control with this id; false, with the object untouched, when
// there is none.
bool Dialog::SubclassDlgItem(int id, Window &control)
{
    QWidget *w = GetDlgItem(id);
    if (!w)
        return false;
    control.Attach(w);
    return true;
}

} // namespace platform::ui
