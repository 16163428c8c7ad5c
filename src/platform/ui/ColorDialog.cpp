/*
 * Hosts a QColorDialog as a plain child inside a Dialog window, so a choice ends through the usual
 * OnOK and OnCancel. m_color holds the colour until the chooser exists, seeds it in OnInitDialog
 * and then follows its changes. ChooseColor writes the caller's colour only on IDOK.
 */
#include "platform/ui/ColorDialog.h"

#include "platform/ui/DialogTemplate.h"

#include <QColorDialog>
#include <QVBoxLayout>

namespace platform::ui {

ColorDialog::ColorDialog(COLORREF initial, const std::array<COLORREF, 16> &customColors, QWidget *parent)
    : Dialog(kTemplateId, parent), m_color(initial), m_customColors(customColors)
{
    // DoModal looks the template up by id and returns -1 when it is not registered, so this has to
    // come before it.
    DialogTemplates::RegisterPopup(kTemplateId, QSize(540, 420));
}

ColorDialog::~ColorDialog() = default;

void ColorDialog::SetColor(COLORREF color)
{
    m_color = color;
    if (m_chooser)
        m_chooser->setCurrentColor(ColorFromRef(color));
}

bool ColorDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    // Custom colours are static in QColorDialog, shared by the whole program, and are set before
    // the chooser is built.
    for (int i = 0; i < static_cast<int>(m_customColors.size()); ++i)
        QColorDialog::setCustomColor(i, ColorFromRef(m_customColors[static_cast<std::size_t>(i)]));
    m_chooser = new QColorDialog(ColorFromRef(m_color), w);
    // A QColorDialog is a top-level window by default and would not sit in the layout.
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOptions(QColorDialog::DontUseNativeDialog);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chooser);
    QObject::connect(m_chooser, &QColorDialog::currentColorChanged, w,
                     [this](const QColor &c) { m_color = RGB(c.red(), c.green(), c.blue()); });
    QObject::connect(m_chooser, &QColorDialog::accepted, w, [this] { OnOK(); });
    QObject::connect(m_chooser, &QColorDialog::rejected, w, [this] { OnCancel(); });
    m_chooser->show();
    return true;
}

void ColorDialog::OnOK()
{
    if (m_chooser) {
        const QColor c = m_chooser->currentColor();
        m_color = RGB(c.red(), c.green(), c.blue());
    }
    Dialog::OnOK();
}

bool ChooseColor(QWidget *parent, COLORREF &color, const std::array<COLORREF, 16> &customColors)
{
    ColorDialog dlg(color, customColors, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    color = dlg.GetColor();
    return true;
}

} // namespace platform::ui
