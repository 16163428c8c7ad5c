#pragma once

#include "dialogs/CDialogMovingParent.h"

// Tells that the program closes by itself: ends with 1 (Close) after a five-second count-down or on
// Close and Enter, with 0 on Cancel and Escape. GUI thread.
class CDialogCloseAfter : public CDialogMovingParent
{
public:
    explicit CDialogCloseAfter(QWidget *parent = nullptr);

    void SetMessage(const QString &text) { m_strMessage = text; }
    int GetSecondsLeft() const { return m_nSecondsLeft; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    // Escape acts as Cancel: the caller takes every non-zero result for Close.
    void OnCancel() override { EndDialog(0); }
    bool RouteCommand(UINT id, std::uint16_t code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

private:
    void UpdateCancelCaption();

    QString m_strMessage;
    int m_nSecondsLeft = 5;
};
