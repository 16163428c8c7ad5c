#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Painting.h"
#include "platform/ui/TextDraw.h"
#include "platform/ui/Window.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace controls {

// A label that paints its own text: line by line when it holds line breaks, word-wrapped or one
// centred line with the wrap flag, else one line cut from the front so that its end shows. It has
// a tooltip, an optional context menu with a copy command and tells its parent when the mouse
// moves over it. GUI thread only.
class CSkinStatic : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinStatic(QWidget *parent = nullptr);
    ~CSkinStatic() override;

    bool Create(const QString &text, const QRect &rect, int id, bool visible = true);

    void SetText(const QString &text);
    QString GetText() const { return m_text; }
    void SetTooltipText(const QString &text);
    QString GetTooltipText() const { return m_tooltip; }
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color, bool opaque);
    COLORREF GetBkColor() const { return m_bkColor; }
    bool SetFont(const LOGFONTW *font);
    // The default font's cell height; no effect once the default font exists.
    void SetFontHeight(int height) { m_fontHeight = height; }
    void SetCenter(bool center);
    void SetRightAlign(bool right);
    void SetSingleLine(bool single) { m_singleLine = single; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    void SetCut(bool cut) { m_cut = cut; }
    // Without the cut: a one-line text too wide for the label ends in an ellipsis.
    void SetEndEllipsis(bool ellipsis) { m_endEllipsis = ellipsis; }
    // 0 destroys the menu; another id loads that menu resource with the shared menu icons.
    void SetContextMenu(int menuId);
    void SetContextMenuHandle(std::shared_ptr<platform::ui::Menu> menu);
    void SetContextSubmenu(int index) { m_submenu = index; }
    platform::ui::Menu *GetContextMenu() const { return m_menu.get(); }
    void SetCopyTooltipText(bool copyTooltip) { m_copyTooltip = copyTooltip; }
    // The text's width as one line in the label's font.
    int GetTextWidth();

    // The text fragments as painted, in client coordinates (tabs expanded into fragments).
    std::vector<platform::ui::TextLine> Layout(const platform::ui::TextMeasurer &measurer);
    // The label font (the default one is made here on first use).
    QFont LabelFont();
    // The text of the label whose WindowHandle value a 0x464 message carries; empty once it is gone.
    static QString TextOf(LPARAM handleValue);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The label's own mouse handling, which the drag source extends.
    virtual void OnMouseMove(QPoint point);
    virtual void OnLButtonDown(QPoint point) { (void)point; }
    virtual void OnLButtonUp(QPoint point) { (void)point; }
    platform::ui::Window *Owner() const;

private:
    void CopyToClipboard();

    bool m_wrap = false;
    bool m_cut = true;
    bool m_endEllipsis = false;
    QString m_text;
    QString m_tooltip;
    int m_fontHeight = 12;
    std::shared_ptr<platform::ui::Menu> m_menu;
    COLORREF m_textColor = RGB(73, 27, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    bool m_opaque = false;
    bool m_copyTooltip = false;
    bool m_center = false;
    bool m_rightAlign = false;
    bool m_singleLine = false;
    int m_submenu = 0;
    std::optional<LOGFONTW> m_font;
    bool m_fontMade = false;
};

} // namespace controls
