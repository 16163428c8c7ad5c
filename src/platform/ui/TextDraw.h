#pragma once

#include "platform/ui/Messages.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringView>

#include <vector>

class QPainter;

// DrawText flags with their Windows values.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;

namespace platform::ui {

// Measures text for the layout; tests replace the font one with a fixed-width one.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual int width(QStringView text) const = 0;
    virtual int lineHeight() const = 0;
    virtual int averageCharWidth() const = 0;
};

class FontMeasurer : public TextMeasurer
{
public:
    explicit FontMeasurer(const QFont &font) : m_metrics(font) {}
    int width(QStringView text) const override { return m_metrics.horizontalAdvance(text.toString()); }
    int lineHeight() const override { return m_metrics.height(); }
    int averageCharWidth() const override { return m_metrics.averageCharWidth(); }

private:
    QFontMetrics m_metrics;
};

// Every character is charWidth wide, every line lineHeight high.
class FixedWidthMeasurer : public TextMeasurer
{
public:
    FixedWidthMeasurer(int charWidth, int lineHeight) : m_charWidth(charWidth), m_lineHeight(lineHeight) {}
    int width(QStringView text) const override { return static_cast<int>(text.size()) * m_charWidth; }
    int lineHeight() const override { return m_lineHeight; }
    int averageCharWidth() const override { return m_charWidth; }

private:
    int m_charWidth;
    int m_lineHeight;
};

// One laid-out line: its text (prefix marks removed, tabs kept) and where it starts.
struct TextLine
{
    QString text;
    QPoint topLeft;
    int width = 0;
};

struct TextLayout
{
    std::vector<TextLine> lines;
    QRect bounds;   // the rectangle DT_CALCRECT gives back
    int result = 0; // DrawText's answer: the text height, or the offset of its bottom from the top
};

// DrawText's layout of text in rect for the DT_* flags: single line with vertical centring or
// bottom alignment, word breaking at spaces (a word wider than the rectangle overflows), line
// breaks, '&' prefixes ("&&" is a literal '&') unless DT_NOPREFIX, and tabs at every 8 average
// characters (DT_TABSTOP: the count in bits 8-15) with DT_EXPANDTABS. Any thread.
TextLayout LayoutText(const QString &text, const QRect &rect, UINT format, const TextMeasurer &measurer);

// Draws (or with DT_CALCRECT only measures, updating rect) with the painter's font unless a
// measurer is given. Answers as DrawText does. GUI thread.
int DrawText(QPainter &painter, const QString &text, QRect &rect, UINT format, const TextMeasurer *measurer = nullptr);

} // namespace platform::ui
