#pragma once

#include "platform/ui/Dialog.h"

namespace controls {
class CSkinRadioButton;
}

// Asks whether to run the trimming task of the open file (choice 1) or the batch queue (2); 0 when
// cancelled. GUI thread.
class CDialogAskBeforeTrim : public platform::ui::Dialog
{
public:
    explicit CDialogAskBeforeTrim(QWidget *parent = nullptr);

    void SetBatchTaskCount(int count) { m_nTaskCount = count; }
    int GetChoice() const { return m_nChoice; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    void OnStart();
    void OnCancelButton();

    void checkRadio(int id);

    controls::CSkinRadioButton *m_trimming = nullptr;
    controls::CSkinRadioButton *m_batch = nullptr;
    int m_nChoice = 0;
    int m_nTaskCount = 0;
};
