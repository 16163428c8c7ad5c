/*
 * Paints a three-part frame around a child edit and keeps the edit inside its margins. Create runs
 * OnCreate and then OnSize; a new bitmap or a WM_SIZE runs OnSize again, so the margins stored by
 * SetBackgroundBitmap take effect when they or the size change. Until OnCreate has run, m_created
 * holds back layout, text and font calls to the edit. CSkinEditGeneral stands apart: it draws its
 * border itself and keeps the Tab key.
 */
#include "controls/CSkinEditBG.h"

#include "controls/ControlIds.h"
#include "controls/FramePieces.h"
#include "controls/SkinArt.h"
#include "platform/ui/Keyboard.h"

#include <QKeyEvent>
#include <QPainter>

#include <cstdint>

namespace controls {

CSkinEditBG::CSkinEditBG(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    Attach(this);
}

CSkinEditBG::~CSkinEditBG() = default;

bool CSkinEditBG::Create(const QRect &rect, int id)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    OnCreate();
    show();
    OnSize();
    return true;
}

bool CSkinEditBG::SetBackgroundBitmap(int id, int left, int middle, int right, int top, int bottom)
{
    // Dropped first, so a failed load paints no stale parts, while widths, margins and id keep
    // their earlier values.
    m_left = m_middle = m_right = QImage();
    const QImage art = LoadSkinBitmap(id, "CSkinEditBG");
    if (art.isNull())
        return false;
    m_left = platform::ui::CutBitmapColumns(art, 0, left);
    // With 34, 1, 34 the pieces are columns 0 to 33, column 34 and columns 35 to 68.
    m_middle = platform::ui::CutBitmapColumns(art, left, middle);
    m_right = platform::ui::CutBitmapColumns(art, left + middle, right);
    m_leftWidth = left;
    m_rightWidth = right;
    m_top = top;
    m_bottom = bottom;
    m_backgroundId = id;
    OnSize();
    update();
    return true;
}

void CSkinEditBG::paintEvent(QPaintEvent *)
{
    PaintFramePieces(*this, m_left, m_middle, m_right);
}

LRESULT CSkinEditBG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        OnSize();
        update();
        return result;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

// The edit is a member and also a Qt child. As a member it is destroyed before the QWidget base
// and leaves the child list then, so it is not deleted twice.
CSkinEditDisplay::CSkinEditDisplay(QWidget *parent, Qt::Alignment alignment)
    : CSkinEditBG(parent), m_edit(this), m_alignment(alignment)
{
    m_edit.hide();
}

void CSkinEditDisplay::OnCreate()
{
    m_created = true;
    m_edit.setGeometry(0, 0, 20, 10);
    m_edit.SetDlgCtrlID(GetDlgCtrlID());
    m_edit.setReadOnly(true);
    m_edit.setAlignment(m_alignment | Qt::AlignVCenter);
    m_edit.SetBkColor(RGB(49, 49, 49));
    m_edit.SetTextColor(RGB(240, 240, 240));
    m_edit.show();
}

void CSkinEditDisplay::OnSize()
{
    if (!m_created)
        return;
    const QRect c = rect();
    // Both corners are inclusive. A 205 x 34 frame with margins 34, 34, 10 and 4 gives x 34 to 170
    // and y 10 to 29, a 137 x 20 edit.
    m_edit.setGeometry(QRect(QPoint(c.left() + m_leftWidth, c.top() + m_top),
                             QPoint(c.right() - m_rightWidth, c.bottom() - m_bottom)));
    m_edit.update();
}

void CSkinEditDisplay::SetEditText(const QString &text)
{
    // setText would clear the selection and the undo history, so an equal text is skipped. A text
    // given before Create is dropped.
    if (m_created && m_edit.text() != text)
        m_edit.setText(text);
}

bool CSkinEditDisplay::SetEditFont(const LOGFONTW &font)
{
    return m_created && m_edit.SetFont(&font);
}

void CSkinEditDisplay::SetEditContextMenu(std::shared_ptr<platform::ui::Menu> menu)
{
    m_edit.SetContextMenu(std::move(menu));
}

LRESULT CSkinEditDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == editDisplay::kCopyCommand) {
        m_edit.Copy();
        return 0;
    }
    return CSkinEditBG::WindowProc(message, wParam, lParam);
}

CSkinEditCoords::CSkinEditCoords(QWidget *parent) : CSkinEditDisplay(parent, Qt::AlignHCenter)
{
    // OnSize returns at once here, as m_created is still false; the stored margins are used when
    // Create calls it.
    SetBackgroundBitmap(440, 34, 1, 34, 10, 4);
}

// Changes the art but not the widget's size, so the caller has to resize it to GetSize. The text
// keeps 137 pixels either way: 205 - 68 or 139 - 2.
void CSkinEditCoords::SetCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    if (compact)
        SetBackgroundBitmap(627, 1, 1, 1, 10, 4);
    else
        SetBackgroundBitmap(440, 34, 1, 34, 10, 4);
}

// No bitmap is loaded here; until one is, the margins are 0 and the edit fills the frame.
CSkinEditLevel::CSkinEditLevel(QWidget *parent) : CSkinEditDisplay(parent, Qt::AlignRight) {}

CSkinEditGeneral::CSkinEditGeneral(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    Attach(this);
}

CSkinEditGeneral::~CSkinEditGeneral() = default;

void CSkinEditGeneral::SetLogFont(LOGFONTW font)
{
    setFont(platform::ui::FontFromLogFont(font));
}

void CSkinEditGeneral::SetTextColor(COLORREF color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, platform::ui::ColorFromRef(color));
    setPalette(p);
}

void CSkinEditGeneral::SetBkColor(COLORREF color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, platform::ui::ColorFromRef(color));
    setPalette(p);
}

void CSkinEditGeneral::SetBorderColor(COLORREF color)
{
    m_border = color;
    update();
}

void CSkinEditGeneral::SetText(const QString &text)
{
    if (this->text() != text)
        setText(text);
}

// Caught here because QWidget::event turns Tab into a focus change before keyPressEvent sees it.
bool CSkinEditGeneral::event(QEvent *e)
{
    // The Tab key stays in the field: no focus change, nothing inserted.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CSkinEditGeneral::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!m_border)
        return;
    QPainter p(this);
    p.setPen(platform::ui::ColorFromRef(*m_border));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so a 100 x
    // 20 field needs 99 x 19 to keep it inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

LRESULT CSkinEditGeneral::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Asks the dialog manager to leave arrows, Tab and characters to this field.
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
