#pragma once

#include "controls/CSkinEdit.h"
#include "dialogs/DialogIds.h"
#include "platform/ui/Dialog.h"

#include <QPushButton>

namespace dialogs {

// The time calculator: first operand plus or minus the second, the result a time code or "ERROR"
// when negative. Modeless; it never closes itself: OK and Cancel post WM_CALCULATOR_CMD to the
// notify window, which hides it. GUI thread.
class CDialogCalc : public platform::ui::Dialog
{
public:
    static constexpr int kFirst = calc::kFirst;
    static constexpr int kSecond = calc::kSecond;
    static constexpr int kResult = calc::kResult;
    static constexpr int kSign = calc::kSign;

    explicit CDialogCalc(QWidget *parent = nullptr);
    ~CDialogCalc() override;

    void SetNotifyWindow(platform::ui::Window *window) { m_notify = window; }
    void Calculate();
    void ToggleSign();
    void RetranslateTexts();
    int GetOperation() const { return m_operation; }
    bool IsError() const { return m_error != 0; }
    controls::CSkinEdit &First() { return m_first; }
    controls::CSkinEdit &Second() { return m_second; }
    controls::CSkinEdit &Result() { return m_result; }
    QString GetResultText() const { return m_result.text(); }

    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override { NotifyOwner(); }
    void OnCancel() override { NotifyOwner(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void NotifyOwner();
    controls::CSkinEdit *FocusedEdit();

    controls::CSkinEdit m_first;
    controls::CSkinEdit m_second;
    controls::CSkinEdit m_result;
    int m_operation = 1;
    platform::ui::Window *m_notify = nullptr;
    int m_error = 0;
};

} // namespace dialogs
