#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>

// Tells that a screenshot was saved and offers to open its folder: Yes ends with 6, No with 7;
// Enter and Escape do nothing. GUI thread.
class CDialogScreenShotComplete : public platform::ui::Dialog
{
public:
    explicit CDialogScreenShotComplete(QWidget *parent = nullptr);

    // 1 when "Don't show anymore" was ticked an odd number of times.
    std::uint8_t GetDontShowAgain() const { return m_bDontShowAgain; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnOK() override {}
    void OnCancel() override {}
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    std::uint8_t m_bDontShowAgain = 0;
};
