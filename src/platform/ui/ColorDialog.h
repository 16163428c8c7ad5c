#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Painting.h"

#include <array>

class QColorDialog;

namespace platform::ui {

// The colour chooser: a modal dialog over Qt's own (non-native) colour dialog, with a colour
// preselected and sixteen custom colours. A run is a Dialog with template kTemplateId, so tests
// answer it through ModalScript (answerDialog(ColorDialog::kTemplateId, ...), choosing with
// SetColor). GUI thread.
class ColorDialog : public Dialog
{
public:
    static constexpr int kTemplateId = 0x7E01;

    ColorDialog(COLORREF initial, const std::array<COLORREF, 16> &customColors, QWidget *parent = nullptr);
    ~ColorDialog() override;

    // The colour chosen so far (after IDOK: the chosen colour).
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    COLORREF m_color;
    std::array<COLORREF, 16> m_customColors;
    QColorDialog *m_chooser = nullptr; // child of the dialog's window
};

// Runs the chooser; true with the chosen colour in color when the user confirmed.
bool ChooseColor(QWidget *parent, COLORREF &color, const std::array<COLORREF, 16> &customColors);

} // namespace platform::ui
