/*
 * Builds a logical font from a helper, then overrides charset and pitch family before setting the
 * result on the widget.
 */
#include "controls/CSkinComboBox.h"

#include "platform/ui/Fonts.h"

namespace controls {

CSkinComboBox::CSkinComboBox(QWidget *parent) : QComboBox(parent)
{
    LOGFONTW lf = platform::ui::MakeLogFont(QStringLiteral("Normal10"), 14, FW_NORMAL, PROOF_QUALITY);
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    setFont(platform::ui::FontFromLogFont(lf));
}

} // namespace controls
