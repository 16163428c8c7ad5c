#pragma once

#include "controls/CSkinButton.h"
#include "controls/CSkinEditBase.h"
#include "controls/CSkinStatic.h"
#include "controls/ControlIds.h"

#include <QImage>
#include <QWidget>

namespace controls {

class CSkinSearchCtrl;

// Told of every change of a search box's text.
class ISkinSearchCtrlCB
{
public:
    virtual ~ISkinSearchCtrlCB() = default;
    virtual void OnSearchTextChanged(CSkinSearchCtrl *control, QString text) = 0;
};

// The media library's search field: a skinned frame holding an edit, a cue label shown while the
// field is empty and unfocused, and Search / Clear buttons in one place at the right (Clear while
// there is text). The edit's focus-loss notification goes on to the parent. GUI thread only.
class CSkinSearchCtrl : public QWidget, public platform::ui::Window
{
public:
    static constexpr int kEditId = searchCtrl::kEditId;
    static constexpr int kCueId = searchCtrl::kCueId;
    static constexpr int kSearchId = searchCtrl::kSearchId;
    static constexpr int kClearId = searchCtrl::kClearId;

    explicit CSkinSearchCtrl(QWidget *parent = nullptr);
    ~CSkinSearchCtrl() override;

    bool Create(const QRect &rect, int id);
    void SetCallback(ISkinSearchCtrlCB *callback) { m_callback = callback; }
    // Cuts the frame art into [0, left), [left, left + middle), [left + middle, + right).
    void SetBackgroundBitmap(int id, int left, int middle, int right, int searchId, int clearId);
    void SetLeftMargin(int margin) { m_leftMargin = margin; }
    void SetVerticalMargins(int top, int bottom);
    void SetBkColor(COLORREF color);
    bool SetTextColors(COLORREF edit, COLORREF cue);
    bool SetFont(const LOGFONTW &font);
    void RetranslateTexts();
    void Enable(bool enable);
    QString GetText() const;
    CSkinEditMenu *GetEditHwnd() { return m_created ? &m_edit : nullptr; }
    CSkinButton *GetSearchButton() { return &m_search; }
    CSkinButton *GetClearButton() { return &m_clear; }
    CSkinStatic *GetCueLabel() { return &m_cue; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateButtons();
    void Layout();
    void StartEditing();
    void ShowCueIfEmpty();

    CSkinEditMenu m_edit;
    CSkinStatic m_cue;
    QImage m_left, m_middle, m_right;
    int m_searchBitmap = 0;
    int m_clearBitmap = 0;
    CSkinButton m_search;
    CSkinButton m_clear;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    ISkinSearchCtrlCB *m_callback = nullptr;
    bool m_created = false;
};

} // namespace controls
