/*
 * Shows a small dialog with one edit field and keeps the text typed there when the user confirms.
 * The constructor registers the layout, initialisation replaces its English texts with those of
 * the interface language, and OK copies the edit's text for the caller to read through GetName.
 */
#include "prefs/CProfileNameDialog.h"

#include "core/InterfaceLanguage.h"
#include "platform/ui/DialogTemplate.h"

#include <QLineEdit>

using namespace platform::ui;

namespace {

// Registers the layout once per run, however many dialogs are made. The plain static flag is
// enough because the dialog belongs to the GUI thread.
void RegisterTemplate()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::Register(CProfileNameDialog::kTemplateId, [] {
        DialogTemplate t;
        t.size = QSize(300, 110);
        t.popup = false;
        t.controls = {
            {CProfileNameDialog::kLabelId, ControlKind::Static, QStringLiteral("Name of Profile"),
             QRect(12, 10, 276, 18)},
            {CProfileNameDialog::kEditId, ControlKind::Edit, QString(), QRect(12, 32, 276, 24)},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(112, 72, 84, 26)},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(204, 72, 84, 26)},
        };
        return t;
    });
}

QString ControlText(const Dialog &dlg, int id)
{
    return Window::WidgetText(dlg.GetDlgItem(id));
}

} // namespace

CProfileNameDialog::CProfileNameDialog(QWidget *parent) : Dialog(kTemplateId, parent)
{
    // The base constructor has received just the id by now; the layout must be registered before
    // the window is made from it.
    RegisterTemplate();
}

bool CProfileNameDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    GetWidget()->setWindowTitle(QString::fromUtf16(kProductName));
    // The text the control already has from the template is handed over as the fallback, so the
    // English wording is kept in one place, the template.
    SetDlgItemText(kLabelId, GetLocalizedString(QStringLiteral("spl_profile_name"), ControlText(*this, kLabelId)));
    SetDlgItemText(IDOK, GetLocalizedString(QStringLiteral("spl_ok"), ControlText(*this, IDOK)));
    SetDlgItemText(IDCANCEL, GetLocalizedString(QStringLiteral("spl_cancel"), ControlText(*this, IDCANCEL)));
    return true;
}

void CProfileNameDialog::OnOK()
{
    // The text must be read before the base class ends the dialog. It is stored as typed, so an
    // empty edit gives an empty name, the same as after Cancel.
    if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(kEditId)))
        m_name = edit->text();
    Dialog::OnOK();
}
