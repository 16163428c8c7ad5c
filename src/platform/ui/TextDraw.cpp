/*
 * Lays out and paints text on a QPainter under DT_* flags. LayoutText does the geometry alone: it
 * strips prefix marks, splits the text into lines, measures them and places each one. DrawText
 * runs that layout, then either hands the bounds back or paints the lines where they were placed.
 * Tab stops are worked out in Measure and again while painting, and the two must agree.
 */
#include "platform/ui/TextDraw.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace platform::ui {

namespace {

// A lone '&' at the very end has nothing to mark and stays in the text.
QString stripPrefixes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i; // "&&" keeps one '&', "&x" keeps x
        }
        out.append(text[i]);
    }
    return out;
}

struct Measure
{
    const TextMeasurer &m;
    bool expandTabs;
    int tabWidth;

    int width(QStringView line) const
    {
        if (!expandTabs || !line.contains(QLatin1Char('\t')))
            return m.width(line);
        // The loop runs one step past the end so that the last piece is measured too. A tab moves
        // x to the next stop even from exactly on one: with tabWidth 40, 10 becomes 40 and 40
        // becomes 80.
        int x = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == QLatin1Char('\t')) {
                x += m.width(line.mid(start, i - start));
                if (i < line.size() && tabWidth > 0)
                    x = (x / tabWidth + 1) * tabWidth;
                start = i + 1;
            }
        }
        return x;
    }
};

// Fills each line greedily. With 10 per character and maxWidth 50, "ab cd ef" gives "ab cd"
// (exactly 50 still fits) and "ef". An empty paragraph adds one empty line, so blank lines keep
// their height.
void wrap(const QString &paragraph, int maxWidth, const Measure &measure, QStringList &out)
{
    const QStringList words = paragraph.split(QLatin1Char(' '));
    QString line;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && measure.width(candidate) > maxWidth) {
            out << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    out << line;
}

} // namespace

TextLayout LayoutText(const QString &text, const QRect &rect, UINT format, const TextMeasurer &measurer)
{
    const bool tabStop = format & DT_TABSTOP;
    // Under DT_TABSTOP bits 8-15 hold a count and must not be read as flags: a count of 4 sets the
    // same bit as DT_CALCRECT.
    const UINT flags = tabStop ? (format & ~0xFF00u) : format;
    const int tabChars = tabStop ? static_cast<int>((format >> 8) & 0xFF) : 8;
    const Measure measure{measurer, (flags & DT_EXPANDTABS) != 0, tabChars * measurer.averageCharWidth()};
    const QString body = (flags & DT_NOPREFIX) ? text : stripPrefixes(text);

    QStringList lines;
    if (flags & DT_SINGLELINE) {
        lines << body;
    } else {
        // The pair comes first in the pattern, so "\r\n" is one break and not two.
        static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
        for (const QString &paragraph : body.split(kBreak)) {
            if (flags & DT_WORDBREAK)
                wrap(paragraph, rect.width(), measure, lines);
            else
                lines << paragraph;
        }
    }

    TextLayout layout;
    const int lh = measurer.lineHeight();
    const int total = lh * static_cast<int>(lines.size());
    int y = rect.top();
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = rect.top() + (rect.height() - lh) / 2;
        else if (flags & DT_BOTTOM)
            y = rect.top() + rect.height() - lh;
    }
    int maxWidth = 0;
    for (const QString &line : lines) {
        TextLine tl;
        tl.text = line;
        tl.width = measure.width(line);
        maxWidth = std::max(maxWidth, tl.width);
        int x = rect.left();
        if (flags & DT_CENTER)
            x = rect.left() + (rect.width() - tl.width) / 2;
        else if (flags & DT_RIGHT)
            x = rect.left() + rect.width() - tl.width;
        tl.topLeft = QPoint(x, y);
        y += lh;
        layout.lines.push_back(tl);
    }
    // Wrapped text claims at least the rectangle's width, and more when a word overflows it.
    const int boundsWidth =
        ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) ? std::max(rect.width(), maxWidth) : maxWidth;
    layout.bounds = QRect(rect.left(), rect.top(), boundsWidth, total);
    // With top 10, height 40, line height 16 and DT_VCENTER the line starts at 22, so the answer
    // is 22 + 16 - 10 = 28.
    if ((flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM)) && !layout.lines.empty())
        layout.result = layout.lines.back().topLeft.y() + lh - rect.top();
    else
        layout.result = total;
    return layout;
}

int DrawText(QPainter &painter, const QString &text, QRect &rect, UINT format, const TextMeasurer *measurer)
{
    const FontMeasurer fontMeasurer(painter.font());
    const TextMeasurer &m = measurer ? *measurer : fontMeasurer;
    const TextLayout layout = LayoutText(text, rect, format, m);
    if (format & DT_CALCRECT && !(format & DT_TABSTOP)) {
        rect = layout.bounds;
        return layout.result;
    }
    const bool clip = !(format & DT_NOCLIP) || (format & DT_TABSTOP);
    painter.save();
    if (clip)
        painter.setClipRect(rect, Qt::IntersectClip);
    // drawText takes the baseline, while topLeft is the top of the line.
    const int ascent = QFontMetrics(painter.font()).ascent();
    const bool tabs = format & DT_EXPANDTABS;
    // Has to match the tab width in LayoutText, or painted pieces drift from the measured line
    // width.
    const int tabWidth = ((format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8) * m.averageCharWidth();
    for (const TextLine &line : layout.lines) {
        if (!tabs || !line.text.contains(QLatin1Char('\t'))) {
            painter.drawText(line.topLeft + QPoint(0, ascent), line.text);
            continue;
        }
        int x = 0;
        for (const QString &part : line.text.split(QLatin1Char('\t'))) {
            painter.drawText(line.topLeft + QPoint(x, ascent), part);
            x += m.width(part);
            if (tabWidth > 0)
                x = (x / tabWidth + 1) * tabWidth;
        }
    }
    painter.restore();
    return layout.result;
}

} // namespace platform::ui
