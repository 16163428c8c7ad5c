#pragma once

#include "controls/ControlIds.h"
#include "controls/IFrameInSecCB.h"
#include "controls/TimeCodeEdit.h"
#include "controls/TimeFieldText.h"
#include "platform/ui/Painting.h"

#include <cstdint>

namespace controls {

// The overtype time-code edit of a time field: milliseconds or frame-number form, the field under
// the caret stepped by Up/Down, the wheel or the step buttons, three pasted text forms, and 0x467
// to its parent whenever the value may have changed. GUI thread only.
class CSkinEditFrames : public TimeCodeEdit, public IButtonScrollArrowPushedCB
{
public:
    explicit CSkinEditFrames(QWidget *parent = nullptr);
    ~CSkinEditFrames() override;

    void SetFrameInSecCB(IFrameInSecCB *converter) { m_converter = converter; }
    void EnableFrameNumbers(bool enable) { m_frameNumbers = enable; }
    void SetTimeMode(int mode);
    int GetTimeMode() const { return m_timeMode; }
    // Stores and shows the value when it differs or force is set; no notification.
    void SetTime(std::int64_t time, bool force);
    void SetTimeWithFrame(std::int64_t time, int frame);
    std::int64_t GetTime() const { return m_value; }
    // Mode 3: the edit's own mode.
    QString FormatTime(std::int64_t time, int mode) const;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    void SetTextColors(COLORREF editable, COLORREF readOnly);
    void SetBkColors(COLORREF editable, COLORREF readOnly);
    void SetTooltipText(const QString &text);
    // The width that shows the whole text: the line edit keeps two pixels either side of it and
    // one for the caret, and scrolls a text any wider.
    int TextWidth() const;
    // The main frame's menu, whose states the context menu mirrors (not owned).
    void SetOwnerMenu(platform::ui::Menu *menu) { m_ownerMenu = menu; }

    // Steps the field under the caret and keeps it selected.
    void StepField(int direction, bool select);
    void CopyToClipboard() { copyText(); }
    void PasteFromClipboard();
    void OnArrowPushed(int direction) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void showValue(std::int64_t time);
    void showText(const QString &text);
    // Parses the text in the current mode and shows the result.
    void takeText(const QString &text) override;
    // Typed digits stay where they were typed (a frame field of 25 does not carry while the user
    // types 20 over it); the text is read on Enter, when the field is left or before a step.
    void overtypeText(const QString &text) override;
    void takeTypedText();
    void onChar(QChar c) override;
    void stepByKey(int direction) override;
    void notifyEnter() override;
    void pasteCommand() override { PasteFromClipboard(); }
    platform::ui::Window *positioningTarget() override;
    platform::ui::Menu *ownerMenu() override { return m_ownerMenu; }
    void postChanged();
    void applyColors();

    std::int64_t m_value = -1;
    std::int64_t m_focusValue = -1;
    int m_timeMode = kTimeMilliseconds;
    IFrameInSecCB *m_converter = nullptr;
    bool m_readOnly = false;
    bool m_frameNumbers = true;
    platform::ui::Menu *m_ownerMenu = nullptr;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_readOnlyTextColor = RGB(163, 190, 232);
    COLORREF m_bkColor = RGB(255, 255, 255);
    COLORREF m_readOnlyBkColor = RGB(255, 255, 255);
    bool m_bkSet = false;
    bool m_typed = false; // the text holds digits not read yet
};

} // namespace controls
