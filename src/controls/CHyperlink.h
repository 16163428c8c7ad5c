#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

namespace controls {

class CHyperlink;

// Receives the clicks of a link instead of the link opening its address.
class IHyperLinkCB
{
public:
    virtual void OnHyperlinkClicked(CHyperlink *link) = 0;

protected:
    ~IHyperLinkCB() = default;
};

// A text link drawn by itself: changes colour (and, by its underline mode, is underlined) while
// the mouse is over its text and, when clicked, calls its owner back or opens its address (or its
// text) with the desktop. Only web and mail addresses and the program's own local pages are
// opened; anything else is refused and logged. GUI thread.
class CHyperlink : public QWidget, public platform::ui::Window
{
public:
    static constexpr COLORREF kNone = 0xFFFFFFFF;

    explicit CHyperlink(QWidget *parent = nullptr);

    // Places the link (parent coordinates) with its text and control id.
    bool Create(const QString &text, const QRect &rect, int id, bool visible = true);

    void SetTextColor(COLORREF color);
    void SetHoverColor(COLORREF color);
    // kNone draws the text transparently.
    void SetTextBkColor(COLORREF color);
    // kNone: the colour under the link is adopted at the first paint.
    void SetBackgroundColor(COLORREF color);
    void SetFontStyle(bool bold, bool italic);
    void SetFontName(const QString &face);
    void SetFontSize(int height, int width);
    // The template font's LOGFONT is the base font; the override replaces its face, size and style.
    void SetFont(const LOGFONTW *font, bool overrideFont);
    void EnableFontOverride(bool enable);
    // placement 0 acts as 5; alignment 0 left, 1 centred, 2 right.
    void SetTextPlacement(int placement, int alignment);
    void SetWordWrap(bool wrap);
    // Stored without repainting.
    void SetUrl(const QString &url) { m_strUrl = url; }
    // 1 never underlines; any other value underlines while hovered.
    void SetUnderlineMode(int mode) { m_nUnderline = mode; }
    void SetLinkCallback(IHyperLinkCB *callback) { m_pCallback = callback; }

    QString GetUrl() const { return m_strUrl; }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    bool IsHovered() const { return m_nHover != 0; }
    QRect GetTextRect() const { return m_rcText; }
    // The font the link draws with now (hover state included).
    QFont LinkFont() const;
    // Lays the text out as a paint would (an empty text becomes "Click here").
    void CalcLayout();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Opens an address the way a click does: true when it was handed to the desktop.
    static bool OpenAddress(const QString &address);

protected:
    virtual void OnRightClick() {}
    virtual void OnClick();
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *e) override;

private:
    void Repaint();
    LOGFONTW CreateLinkFont() const;
    void OnMouseMove(QPoint point);
    void AdoptBackgroundColor();

    IHyperLinkCB *m_pCallback = nullptr; // not owned
    COLORREF m_clrBackground = kNone;
    int m_nUnderline = 2;
    bool m_bOverrideFont = false;
    bool m_bItalic = false;
    bool m_bBold = false;
    int m_nFontWidth = 0;
    int m_nFontHeight = 0;
    QString m_strFaceName;
    std::optional<LOGFONTW> m_templateFont;
    QRect m_rcText;
    bool m_bWordWrap = true;
    int m_nAlignment = 1;
    int m_nPlacement = 5;
    QString m_strUrl;
    COLORREF m_clrHover = RGB(0, 255, 0);
    COLORREF m_clrTextBk = kNone;
    COLORREF m_clrText = RGB(0, 0, 0);
    int m_nHover = 0;
};

} // namespace controls
