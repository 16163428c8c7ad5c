#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>

// Tells that project settings will be applied to the file being opened, with a "Don't show anymore"
// box. Escape does not close it. GUI thread.
class CDialogApplyProjSettingsWarn : public platform::ui::Dialog
{
public:
    explicit CDialogApplyProjSettingsWarn(QWidget *parent = nullptr);

    std::uint8_t GetDontShowAgain() const { return m_bDontShowAgain; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnCancel() override {}
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    std::uint8_t m_bDontShowAgain = 0;
};
