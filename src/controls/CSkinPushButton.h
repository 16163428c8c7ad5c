#pragma once

#include "controls/CSkinButton.h"

namespace controls {

// A skinned button that stays drawn pressed once clicked, until its owner releases it (tab and
// page buttons). GUI thread only.
class CSkinPushButton : public CSkinButton
{
public:
    explicit CSkinPushButton(QWidget *parent = nullptr) : CSkinButton(parent) {}

    // Latches (true) or releases the pressed look.
    void SetPressed(bool pressed);
    bool IsLatched() const { return m_latched; }

protected:
    // The latched state draws pressed too; a paint never corrects the pushed state.
    Frame ChooseFrame(UINT itemState) const override;
    bool CorrectsPushedState() const override { return false; }
    void OnLButtonDown(QPoint point) override;

private:
    bool m_latched = false;
};

} // namespace controls
