/*
 * Draws a text label whose font, alignment, wrapping and shortening are worked out anew at each
 * paint. Layout turns the text into positioned fragments and paintEvent draws them with the font
 * they were measured in. Mouse moves and leaves are posted to the parent widget's window, with the
 * control id to tell labels apart. The context menu's commands are picked up in
 * PreTranslateMessage, which copies the text itself and hands the file commands to the parent.
 */
#include "controls/CSkinStatic.h"

#include "controls/MenuIcons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageLoop.h"

#include <QPainter>

namespace controls {

using platform::ui::TextLine;
using platform::ui::Window;

CSkinStatic::CSkinStatic(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    hide();
    Attach(this);
}

CSkinStatic::~CSkinStatic() = default;

bool CSkinStatic::Create(const QString &text, const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    m_text = text;
    setVisible(visible);
    return true;
}

void CSkinStatic::SetText(const QString &text)
{
    m_text = text;
    update();
}

void CSkinStatic::SetTooltipText(const QString &text)
{
    m_tooltip = text;
    setToolTip(text);
}

// Stores the colour without a repaint, as SetBkColor and SetFont do; it shows at the next paint.
void CSkinStatic::SetTextColor(COLORREF color)
{
    m_textColor = color;
}

void CSkinStatic::SetBkColor(COLORREF color, bool opaque)
{
    m_bkColor = color;
    m_opaque = opaque;
}

bool CSkinStatic::SetFont(const LOGFONTW *font)
{
    if (!font)
        return false;
    m_font = *font;
    m_fontMade = true;
    return true;
}

// Centre and right alignment exclude each other: turning one on turns the other off, and turning
// both off leaves the text at the left.
void CSkinStatic::SetCenter(bool center)
{
    m_center = center;
    if (center)
        m_rightAlign = false;
}

void CSkinStatic::SetRightAlign(bool right)
{
    m_rightAlign = right;
    if (right)
        m_center = false;
}

void CSkinStatic::SetContextMenu(int menuId)
{
    // Dropped first, so that id 0 removes the menu.
    m_menu.reset();
    if (menuId == 0)
        return;
    // The control menus have to be registered before LoadMenu can look one up.
    RegisterControlMenus();
    SetContextMenuHandle(platform::ui::MenuResources::LoadMenu(menuId));
}

void CSkinStatic::SetContextMenuHandle(std::shared_ptr<platform::ui::Menu> menu)
{
    m_menu = std::move(menu);
    if (m_menu)
        ApplyMenuIcons(*m_menu);
}

// Not const because the first call without a font set stores the default in m_font. A later
// SetFont still replaces it.
QFont CSkinStatic::LabelFont()
{
    if (!m_font) {
        // Made once; a later SetFontHeight does not change it.
        LOGFONTW lf;
        lf.lfHeight = m_fontHeight; // positive: a cell height
        lf.lfWeight = FW_MEDIUM;
        lf.lfCharSet = RUSSIAN_CHARSET;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
        lf.lfFaceName = QStringLiteral("Arial");
        m_font = lf;
    }
    return platform::ui::FontFromLogFont(*m_font);
}

// Measures the whole text as one run, without the wrapping or shortening Layout may apply.
int CSkinStatic::GetTextWidth()
{
    const platform::ui::FontMeasurer measurer(LabelFont());
    return measurer.width(m_text);
}

// Picks the first mode that fits: text with line breaks, then wrapping, then centred or
// right-aligned on one line, and last a single left-aligned line that may be shortened. The
// measurer must use the font the text is drawn in, or the positions will be off.
std::vector<TextLine> CSkinStatic::Layout(const platform::ui::TextMeasurer &measurer)
{
    std::vector<TextLine> out;
    const QRect client = rect();
    const UINT align = m_center ? DT_CENTER : m_rightAlign ? DT_RIGHT : DT_LEFT;
    // Draws like DrawText, one fragment per tab-separated part when tabs are expanded.
    // Labels show their text as it is: '&' is no prefix mark here.
    // (With tab stops bits 8-15 hold the tab count, so there the marks are doubled instead.)
    const auto place = [&](QString text, const QRect &r, UINT format) {
        // DT_NOPREFIX is 0x800 and lies within the tab count's bits: added to a count of 6 it
        // would make 14.
        if (format & DT_TABSTOP)
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        else
            format |= DT_NOPREFIX;
        const platform::ui::TextLayout layout = platform::ui::LayoutText(text, r, format, measurer);
        const bool tabs = format & DT_EXPANDTABS;
        // For 0x6C0 the shift yields 6, so an average character width of 7 gives stops every 42
        // pixels. Without DT_TABSTOP a stop is 8 characters.
        const int tabWidth = ((format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8) *
                             measurer.averageCharWidth();
        for (const TextLine &line : layout.lines) {
            if (!tabs || !line.text.contains(QLatin1Char('\t'))) {
                out.push_back(line);
                continue;
            }
            int x = 0;
            for (const QString &part : line.text.split(QLatin1Char('\t'))) {
                out.push_back(TextLine{part, line.topLeft + QPoint(x, 0), measurer.width(part)});
                x += measurer.width(part);
                if (tabWidth > 0)
                    x = (x / tabWidth + 1) * tabWidth;
            }
        }
    };

    QString text = m_text;
    // Both kinds of line break become one, so the split leaves no stray carriage return at the end
    // of a line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.contains(QLatin1Char('\n'))) {
        // Line by line; tab stops every 6 average characters.
        constexpr UINT kTabsEvery6 = 0x6C0; // DT_EXPANDTABS | DT_TABSTOP, 6 in bits 8-15
        int y = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            place(line, QRect(0, y, client.width(), client.height()), align | kTabsEvery6);
            // Measures the line only for its height, which is where the next line starts; its
            // width and tab positions are not used.
            y += platform::ui::LayoutText(line, QRect(0, y, client.width(), client.height()),
                                          DT_CALCRECT | DT_EXPANDTABS, measurer)
                     .bounds.height();
        }
    } else if (m_wrap) {
        // Vertical centring works only together with DT_SINGLELINE, so wrapped text starts at the
        // top.
        place(text, client, align | (m_singleLine ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK));
    } else if (m_center || m_rightAlign) {
        place(text, client, align | DT_SINGLELINE | DT_VCENTER);
    } else {
        QString shown = text;
        if (m_cut) {
            // Cuts from the front, so the end of the text stays visible.
            while (!shown.isEmpty() && measurer.width(shown) > client.width())
                shown.remove(0, 1);
        } else if (m_endEllipsis && measurer.width(shown) > client.width()) {
            const QString ellipsis(QChar(0x2026));
            // Shortens until text and ellipsis fit together, then drops spaces before the
            // ellipsis. With 10 pixels per character and a width of 50, "abc def" is cut to "abc "
            // and shown as "abc" plus the ellipsis. If nothing fits, the ellipsis stands alone.
            while (!shown.isEmpty() && measurer.width(shown + ellipsis) > client.width())
                shown.chop(1);
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            shown += ellipsis;
        }
        out.push_back(TextLine{shown, QPoint(0, 0), measurer.width(shown)});
    }
    return out;
}

void CSkinStatic::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without the opaque flag no background is drawn, and what lies behind the label shows
    // through.
    if (m_opaque)
        painter.fillRect(rect(), platform::ui::ColorFromRef(m_bkColor));
    const QFont font = LabelFont();
    painter.setFont(font);
    painter.setPen(platform::ui::ColorFromRef(m_textColor));
    painter.setClipRect(rect());
    const platform::ui::FontMeasurer measurer(font);
    const int ascent = QFontMetrics(font).ascent();
    // Layout gives the top of each fragment while drawText expects the baseline, so the font's
    // ascent is added.
    for (const TextLine &line : Layout(measurer))
        painter.drawText(line.topLeft + QPoint(0, ascent), line.text);
}

Window *CSkinStatic::Owner() const
{
    return Window::FromWidget(parentWidget());
}

// Turns the handle value from a mouse-move message back into the label's text. A handle that leads
// to no widget, or to one that is not a label, gives an empty string.
QString CSkinStatic::TextOf(LPARAM handleValue)
{
    QWidget *widget = platform::ui::WindowHandle::fromValue(static_cast<std::uintptr_t>(handleValue)).widget();
    const auto *label = dynamic_cast<const CSkinStatic *>(widget);
    return label ? label->GetText() : QString();
}

void CSkinStatic::OnMouseMove(QPoint)
{
    // The parent reads the text through the label's handle while it handles the message; a
    // label gone by then reads as empty.
    if (Window *parent = Owner())
        platform::ui::MessageLoop::Post(parent->GetSafeHwnd(), WM_SKINSTATIC_MOUSEMOVE,
                                        static_cast<WPARAM>(GetDlgCtrlID()),
                                        static_cast<LPARAM>(GetSafeHwnd().value()));
}

void CSkinStatic::CopyToClipboard()
{
    // A clipboard that cannot be written skips the copy silently.
    (void)platform::ui::SetClipboardText(m_copyTooltip ? m_tooltip : m_text);
}

LRESULT CSkinStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(point);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(point);
        return 0;
    case WM_MOUSELEAVE:
        if (Window *parent = Owner())
            platform::ui::MessageLoop::Post(parent->GetSafeHwnd(), WM_SKINSTATIC_MOUSELEAVE,
                                            static_cast<WPARAM>(GetDlgCtrlID()), 0);
        return 0;
    case WM_CONTEXTMENU:
        // An empty label opens no menu. The popup gets this label's handle, the one
        // PreTranslateMessage compares commands with.
        if (!m_text.isEmpty() && m_menu) {
            if (platform::ui::Menu *popup = m_menu->GetSubMenu(m_submenu))
                platform::ui::TrackPopupMenu(*popup, point, GetSafeHwnd(), false);
        }
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since paintEvent does all the filling.
        return 1;
    case WM_ENABLE:
        repaint();
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

// Takes only commands addressed to this label. The copy returns false, so the message goes on to
// normal dispatch; the two file commands return true and end here, even when there is no parent
// window to tell.
bool CSkinStatic::PreTranslateMessage(platform::ui::Msg &msg)
{
    if (msg.message != WM_COMMAND || msg.hwnd != GetSafeHwnd())
        return false;
    const UINT command = LOWORD(msg.wParam);
    if (command == ID_COPY_TO_CLIPBOARD) {
        CopyToClipboard();
        return false;
    }
    if (command == ID_BROWSE_FILE || command == ID_OPEN_IN_PROGRAM) {
        if (Window *owner = Owner())
            owner->SendMessage(WM_SKINSTATIC_COMMAND, static_cast<WPARAM>(GetSafeHwnd().value()), command);
        return true;
    }
    return false;
}

} // namespace controls
