/*
 * Draws a list widget's rows by hand instead of letting the style do it. Qt asks the private
 * delegate for each row's size and picture; the delegate takes the height from the list's stored
 * item height and passes painting to DrawItem, which reads the stored colours, font and inset on
 * every call. A changed text or frame colour therefore shows at the next repaint, while a changed
 * height needs a new layout.
 */
#include "controls/CSkinListBox.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace controls {

using namespace platform::ui;

class CSkinListBox::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CSkinListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_list->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width stays the style's own measure of the text, so that the horizontal bar can
        // appear for long rows.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_list->m_itemHeight);
    }

private:
    CSkinListBox *m_list;
};

CSkinListBox::CSkinListBox(QWidget *parent) : QListWidget(parent)
{
    m_font = MakeLogFont(QStringLiteral("Arial"), -12);
    m_font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    setFont(FontFromLogFont(m_font));
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Attach(this);
}

CSkinListBox::~CSkinListBox() = default;

void CSkinListBox::SetColors(COLORREF background, COLORREF alternate, COLORREF selected)
{
    m_backgroundColor = background;
    m_alternateColor = alternate;
    m_selectedColor = selected;
    // The area below the last row shows the row colour too.
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, ColorFromRef(background));
    viewport()->setPalette(p);
}

void CSkinListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    // The uniform row size is cached: make the view measure again.
    doItemsLayout();
}

void CSkinListBox::SetLogFont(LOGFONTW font)
{
    m_font = std::move(font);
    setFont(FontFromLogFont(m_font));
}

void CSkinListBox::KeepScrollBar(int which, bool keep)
{
    const Qt::ScrollBarPolicy policy = keep ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (which == 1)
        setVerticalScrollBarPolicy(policy);
    else
        setHorizontalScrollBarPolicy(policy);
}

void CSkinListBox::DrawItem(QPainter &dc, const QRect &itemRect, int index, bool selected) const
{
    // One pixel taller at the bottom, so that neighbouring rows share a frame line.
    const QRect rect = itemRect.adjusted(0, 0, 0, 1);
    COLORREF background = m_backgroundColor;
    if (m_alternate && index % 2 == 1)
        background = m_alternateColor;
    // Tested last, so that a selected odd row shows the selection colour and not the alternate
    // one.
    if (selected)
        background = m_selectedColor;
    dc.save();
    dc.fillRect(rect, ColorFromRef(background));
    dc.setPen(ColorFromRef(m_frameColor));
    dc.setBrush(Qt::NoBrush);
    // An outline one pixel wide reaches one pixel past its rectangle, hence the -1. A 20 pixel row
    // at y 0 gets lines at y 0 and 20, and the next row starts at y 20.
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    if (count() > 0 && index < count()) {
        const QRect textRect = rect.adjusted(m_textInset, 1, -m_textInset, -1);
        dc.setFont(FontFromLogFont(m_font));
        dc.setPen(ColorFromRef(m_textColor));
        const QString text = item(index)->text();
        dc.setClipRect(textRect);
        dc.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    dc.restore();
}

} // namespace controls
