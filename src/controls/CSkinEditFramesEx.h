#pragma once

#include "controls/CButtonScroll.h"
#include "controls/CSkinEditFrames.h"

#include <QImage>
#include <QWidget>

namespace controls {

// A time field: a three-part skinned frame holding the time-code edit and its two step buttons.
// It forwards the edit's 0x467 to its own parent as a sent 0x467 with its control id. GUI thread.
class CSkinEditFramesEx : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinEditFramesEx(QWidget *parent = nullptr);
    ~CSkinEditFramesEx() override;

    // Creates the window as a visible child at rect with a control id, then the edit and the buttons.
    bool Create(const QRect &rect, int id);

    void SetFrameInSecCB(IFrameInSecCB *converter);
    void EnableFrameNumbers(bool enable) { m_edit.EnableFrameNumbers(enable); }
    bool SetTimeMode(int mode);
    int GetTimeMode() const { return m_edit.GetTimeMode(); }
    void SetTime(std::int64_t time, bool force = false) { m_edit.SetTime(time, force); }
    void SetTimeWithFrame(std::int64_t time, int frame) { m_edit.SetTimeWithFrame(time, frame); }
    std::int64_t GetTime() const { return m_edit.GetTime(); }
    QString FormatTime(std::int64_t time, int mode) const { return m_edit.FormatTime(time, mode); }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_edit.IsReadOnly(); }
    void Enable(bool enable);
    bool SetTextColors(COLORREF editable, COLORREF readOnly);
    bool SetBkColors(COLORREF editable, COLORREF readOnly);
    bool SetFont(const LOGFONTW &font);
    bool SetTooltipText(const QString &text);
    void SetIncrementTooltip(const QString &text) { m_increment.SetTooltipText(text); }
    void SetDecrementTooltip(const QString &text) { m_decrement.SetTooltipText(text); }
    // False (previous parts kept) when the art is missing.
    bool SetBackgroundBitmap(int id, int left, int middle, int right);
    bool ChangeBackgroundBitmap(int id);
    bool SetButtonBitmaps(int incrementId, int decrementId);
    void SetAlignment(int flags);
    int GetAlignment() const { return m_alignment; }
    void SetButtonGap(int gap) { m_gap = gap; }
    void SetEditInset(int inset) { m_inset = inset; }
    void SetEditTop(int top) { m_top = top; }
    void SetOwnerMenu(platform::ui::Menu *menu) { m_edit.SetOwnerMenu(menu); }
    void CopyToClipboard() { m_edit.CopyToClipboard(); }

    CSkinEditFrames &Edit() { return m_edit; }
    CButtonScroll &IncrementButton() { return m_increment; }
    CButtonScroll &DecrementButton() { return m_decrement; }
    void Layout();
    // The frame width, at least `width`, whose edit shows its whole text between the left and
    // right parts (the main view's placement).
    int WidthForText(int width) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CSkinEditFrames m_edit;
    QImage m_left, m_middle, m_right;
    CButtonScroll m_increment;
    CButtonScroll m_decrement;
    int m_gap = 0;
    int m_inset = 0;
    int m_top = 0;
    int m_alignment = 10;
    int m_backgroundId = 0;
    int m_leftWidth = 0, m_middleWidth = 0, m_rightWidth = 0;
    bool m_created = false;
};

} // namespace controls
