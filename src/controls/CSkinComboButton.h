#pragma once

#include "controls/CSkinASPopupList.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditBase.h"

namespace controls {

// A skinned button that drops down a list of presets and may carry an edit field for free input.
// It tells its parent WM_COMMAND (id, 1) when an entry was chosen and (id, 5) when the edit's text
// changed. GUI thread only.
class CSkinComboButton : public CSkinButton
{
public:
    static constexpr std::uint16_t kEntryChosen = 1;
    static constexpr std::uint16_t kEditChanged = 5;

    explicit CSkinComboButton(QWidget *parent = nullptr);
    ~CSkinComboButton() override;

    // Before Create.
    void SetEditable(bool editable) { m_editable = editable; }
    bool Create(const QString &text, const QRect &rect, int id, bool visible = true);
    // Its own one-argument form; the button's form stays reachable beside it.
    using CSkinButton::SetBitmap;
    virtual bool SetBitmap(int id) { return CSkinButton::SetBitmap(id, false); }

    int AddString(const QString &text);
    int InsertString(int index, const QString &text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    QString GetLBText(int index) const;
    void SetCurSel(int index);
    int SelectString(int start, const QString &prefix);

    void SetShownText(const QString &text);
    void ClearShownText() { SetShownText(QString()); }
    QString GetWindowText() const;

    void SetListColors(COLORREF text, COLORREF selectedText, COLORREF selectedBackground, COLORREF background,
                       COLORREF frame);
    void SetListFont(LOGFONTW font);
    void SetListItemBorder(bool border);
    void SetListItemHeight(int height);

    CSkinASPopupList *PopupList() { return m_list; }
    CSkinEditBase *EditField() { return m_editable ? m_edit : nullptr; }
    void UpdateEditColor();

    void OnHoverChanged(int entered, IHoverCB *source) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnLButtonDown(QPoint point) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseLeave() override;

private:
    CSkinASPopupList *m_list = nullptr; // child object of this widget
    CSkinEditBase *m_edit = nullptr;    // child widget, editable buttons only
    bool m_editable = false;
};

} // namespace controls
