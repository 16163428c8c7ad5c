#pragma once

#include "dialogs/CDialogMovingParent.h"

#include <cstdint>

// Tells that the displayed time format changes: with button set 4 asks Yes (6) / No (7), with set 0
// shows OK (1). GUI thread.
class CDialogTimeModeSwitchInfo : public CDialogMovingParent
{
public:
    explicit CDialogTimeModeSwitchInfo(QWidget *parent = nullptr);

    void SetTimeFormats(int oldMode, int newMode, int buttons);
    std::uint8_t GetDontShowAgain() const { return m_bDontShowAgain; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnOK() override {}
    // Ignored while the box has buttons; without any, Escape is the only way out and ends it with 1.
    void OnCancel() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    std::uint8_t m_bDontShowAgain = 0;
    int m_nOldMode = 0;
    int m_nNewMode = 0;
    int m_nButtons = 4;
};
