// Contact sheets for review by eye: every art file cut as the controls cut it, and every control of
// this library in each of its states, at the screen's pixel ratio. Written to review/ under the
// build folder; a few pixels of each sheet are checked to show the state its label names.
#include "controls/CPreferenceTree.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinProgress.h"
#include "controls/CSkinPushButton.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticBitmap.h"
#include "controls/CSkinThinButton.h"
#include "controls/MenuIcons.h"
#include "controls/CSimpleSlider.h"
#include "controls/CNewFrameExWnd.h"
#include "controls/CSkinASButton.h"
#include "platform/ui/Menu.h"
#include <QMenu>
#include "controls/CSkinComboButton.h"
#include "controls/CSkinEdit.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinScrollBar.h"
#include "controls/CSkinSearchCtrl.h"
#include "controls/CMultilineList.h"
#include "controls/CSkinListBox.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinLogView.h"
#include "platform/ui/Keyboard.h"
#include "controls/SkinArt.h"
#include <QListWidget>

#include "ControlsTestSupport.h"
#include "platform/ui/InputTranslator.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Look.h"
#include "platform/ui/Painting.h"

#include <QDirIterator>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <map>

using namespace controls;
using namespace controls::test;
using platform::ui::LogicalSize;
using platform::ui::Resources;

namespace {

// The same greys come back below as numbers: 0x31 is 49, 0x46 is 70 and 0xE6 is 230, so RGB(49,
// 49, 49), RGB(70, 70, 70) and RGB(230, 230, 230) in the tests mean body, band and label colour.
// The row check of the list box spells out 0x31 and 0x46 once more. Changing a constant here
// leaves those places behind.
const QColor kBody(0x31, 0x31, 0x31);
const QColor kBand(0x46, 0x46, 0x46);
const QColor kLabel(0xE6, 0xE6, 0xE6);

// A sheet that grows downwards: rows of labelled pieces, each drawn on body and on band colour.
class Sheet
{
public:
    explicit Sheet(int width) : m_width(width) {}

    // One picture with its label. The callback gets the sheet's painter and the top left corner in
    // logical pixels, and runs twice per rendering, once for each half of the sheet. It runs long
    // after the piece was made, so it has to own what it draws; a reference to a control would
    // dangle by then.
    struct Piece
    {
        QString label;
        std::function<void(QPainter &, QPoint)> draw;
        // Logical size the layout reserves for the picture. Nothing clips the callback to it, so a
        // callback that draws beyond it paints over its label or its neighbour.
        QSize size;
    };

    // A title and a row of pieces share one list and are told apart by the text alone: non-empty
    // means title, empty means row. A title with an empty text would therefore be laid out as a
    // row without pieces and just add its 22 pixels of spacing.
    void title(const QString &text) { m_rows.push_back({text, {}}); }
    void row(std::vector<Piece> pieces) { m_rows.push_back({QString(), std::move(pieces)}); }

    // Draws the collected rows from top to bottom and returns the finished image. Coordinates are
    // logical throughout; only the image itself is allocated in device pixels, so a 1400 wide
    // sheet at ratio 2 is 2800 pixels wide while its halves still meet at x = 700.
    QImage render() const
    {
        const int ratio = Resources::PixelRatio();
        QImage image(QSize(m_width, height()) * ratio, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so that the painter scales logical coordinates to the
        // device pixels allocated above. Without it, at ratio 2, the sheet would fill just the
        // upper left quarter of the image.
        image.setDevicePixelRatio(ratio);
        image.fill(kBody);
        QPainter p(&image);
        // The left half keeps the body colour from the fill above and the right half becomes band
        // colour; the loops below draw everything once on each.
        p.fillRect(QRect(m_width / 2, 0, m_width / 2, height()), kBand);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        p.setFont(font);
        int y = 6;
        for (const auto &[text, pieces] : m_rows) {
            if (!text.isEmpty()) {
                p.setPen(kLabel);
                p.drawText(QPoint(6, y + 11), text);
                p.drawText(QPoint(m_width / 2 + 6, y + 11), text);
                y += 16;
                continue;
            }
            int x = 6, rowHeight = 0;
            for (const Piece &piece : pieces) {
                // Wraps when the piece would cross the right margin of its half. For a 1400 wide
                // sheet the limit is 694: with pieces 300 wide the first ends at 306, the second
                // runs from 316 to 616, and the third would end at 926, so it starts a new line.
                // The test x > 6 keeps a piece wider than the half on the line it opens, where
                // wrapping would only leave an empty line above it.
                if (x + pieceWidth(piece) > m_width / 2 - 6 && x > 6) {
                    x = 6;
                    y += rowHeight + 18;
                    rowHeight = 0;
                }
                for (const int shift : {0, m_width / 2}) {
                    piece.draw(p, QPoint(x + shift, y));
                    // Set after each draw, because the callback works on the same painter and may
                    // leave another pen behind.
                    p.setPen(kLabel);
                    // The label's baseline lies 12 pixels under the picture; the 18 and 22 pixels
                    // added after a line and after a row have to stay larger than that, or the
                    // next pictures would run into the labels.
                    p.drawText(QPoint(x + shift, y + piece.size.height() + 12), piece.label);
                }
                x += pieceWidth(piece) + 10;
                rowHeight = std::max(rowHeight, piece.size.height());
            }
            y += rowHeight + 22;
        }
        return image;
    }

private:
    // The room a piece takes across: the wider of picture and label, so that a long label under a
    // narrow picture does not run into the next one. It sets up its own font because height()
    // calls it before any painter exists; family and pixel size must match those in render(), or
    // the measured labels differ from the drawn ones.
    static int pieceWidth(const Piece &piece)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        return std::max(piece.size.width(), QFontMetrics(font).horizontalAdvance(piece.label));
    }

    // The image must be allocated before anything can be drawn, so the layout is walked once
    // without drawing. Start value, wrap test and the steps 16, 18 and 22 must stay the same as in
    // render(), otherwise the last rows are cut off or blank space is left. A title and one row
    // with a picture 30 high give 6 + 16 + 30 + 22 = 74, plus the lower margin of 6 makes 80.
    int height() const
    {
        // Enough for every row: measured by a dry layout.
        int y = 6;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        for (const auto &[text, pieces] : m_rows) {
            if (!text.isEmpty()) {
                y += 16;
                continue;
            }
            int x = 6, rowHeight = 0;
            for (const Piece &piece : pieces) {
                if (x + pieceWidth(piece) > m_width / 2 - 6 && x > 6) {
                    x = 6;
                    y += rowHeight + 18;
                    rowHeight = 0;
                }
                x += pieceWidth(piece) + 10;
                rowHeight = std::max(rowHeight, piece.size.height());
            }
            y += rowHeight + 22;
        }
        return y + 6;
    }

    // Logical width of both halves together; each piece is laid out within half of it.
    int m_width;
    // Rows in drawing order. In each pair either the text or the list of pieces is filled, as
    // title() and row() put them in.
    std::vector<std::pair<QString, std::vector<Piece>>> m_rows;
};

Sheet::Piece imagePiece(const QString &label, const QImage &image, QSize shownAs = QSize())
{
    // A default QSize is invalid, being -1 by -1, and selects the picture's own logical size. Any
    // valid size stretches the picture to it, which is how strips of a few columns are made large
    // enough to see. The lambda keeps a copy of the image, which shares its pixels, so the
    // caller's image may go away.
    const QSize size = shownAs.isValid() ? shownAs : LogicalSize(image);
    return {label, [image, size](QPainter &p, QPoint at) { p.drawImage(QRect(at, size), image); }, size};
}

// The grey level of the lightest pixel (the smallest of its channels, so that no colour counts as light).
int lightest(const QImage &image)
{
    int level = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Taking the smallest channel first makes colours count as dark: the orange 0xFB,
            // 0xA4, 0x32 scores 50, while the caption grey 242 scores 242. An orange button face
            // thus cannot pass for a light caption. An empty image gives 0.
            level = std::max(level, std::min({c.red(), c.green(), c.blue()}));
        }
    }
    return level;
}

// How the controls cut each art id.
void addArt(Sheet &sheet, int id, const QImage &art)
{
    // Names in the order the frames lie in the art, with pressed before hover. The kLooks lists of
    // the tests put hover before pressed, so an index from one list must not be used in the other.
    static const char *kStates[] = {"normal", "pressed", "hover", "disabled"};
    const QSize size = LogicalSize(art);
    sheet.title(QStringLiteral("%1  (%2 x %3)").arg(id).arg(size.width()).arg(size.height()));
    std::vector<Sheet::Piece> pieces;
    // Cuts the art into neighbouring columns from left to right, each part starting where the last
    // one ended: widths 2, 3, 3, 2 start at 0, 2, 5 and 8. Parts under 4 pixels are shown eight
    // times as wide, so 2 becomes 16 and 3 becomes 24. The names are walked alongside without a
    // check of their number, so both lists need the same length.
    const auto columns = [&](std::initializer_list<int> widths, std::initializer_list<const char *> names) {
        int x = 0;
        auto name = names.begin();
        for (const int w : widths) {
            const QImage part = platform::ui::CutBitmapColumns(art, x, w);
            pieces.push_back(imagePiece(QString::fromLatin1(*name++), part, QSize(std::max(w, 1) * (w < 4 ? 8 : 1), size.height())));
            x += w;
        }
    };
    // The id alone decides the cut, and the widths are not derived from the art. Art with a layout
    // of its own needs a case here; without one it falls to the default and is sliced into four
    // equal frames, whatever it holds.
    switch (id) {
    case 393:
    case 401: {
        // Cells come row by row, four looks unchecked and then four checked, which is why the
        // label takes i % 4 for the look and i < 4 for the check: cell 5 is labelled "on pressed".
        const auto cells = platform::ui::CutGrid(art, 4, 2);
        for (int i = 0; i < 8; ++i)
            pieces.push_back(imagePiece(QStringLiteral("%1%2").arg(i < 4 ? QString() : QStringLiteral("on "))
                                            .arg(QLatin1String(kStates[i % 4])),
                                        cells[static_cast<std::size_t>(i)]));
        break;
    }
    case 179:
        columns({2, 3, 3, 2}, {"left", "empty", "filled", "right"});
        // The parts above are stretched in width only; here the uncut strip is enlarged eightfold
        // both ways, to show how the parts join.
        pieces.push_back(imagePiece(QStringLiteral("whole x8"), art, size * 8));
        break;
    case 471:
    case 472:
    case 219:
        // The parts start at 0, 1 and 79 and end at column 109.
        columns({1, 78, 30}, {"left", "middle", "right"});
        break;
    case 440:
        columns({34, 1, 34}, {"left", "mid", "right"});
        break;
    case 627:
        // The same three one-pixel columns that the level field in part B passes to
        // SetBackgroundBitmap for this id.
        columns({1, 1, 1}, {"l", "m", "r"});
        break;
    case 555: {
        // "thumb" and "track" stand in the list twice, once after the up and down arrows and once
        // after left and right. The labels do not tell the two pairs apart; their place in the row
        // does.
        static const char *kParts[] = {"up", "down", "thumb", "track", "left", "right", "thumb", "track", "corner"};
        static const char *kRows[] = {"normal", "hover", "pressed"};
        // Nine parts across and three looks down, numbered row by row, so the part in column c of
        // look r is cell r * 9 + c: the first thumb under hover is cell 11. The label carries just
        // the first letter of the look, and each cell is shown at 32 x 32 whatever its own size.
        const auto cells = platform::ui::CutGrid(art, 9, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 9; ++c)
                pieces.push_back(imagePiece(QStringLiteral("%1 %2").arg(QLatin1String(kParts[c])).arg(QLatin1String(kRows[r]).left(1)),
                                            cells[static_cast<std::size_t>(r * 9 + c)], QSize(32, 32)));
        break;
    }
    case IDB_MENU_ICONS: {
        // The number of cells follows from the width of the art, so added icons turn up on the
        // sheet by themselves. Of each cell the first 20 columns are shown, under the index of the
        // cell in the strip.
        const auto cells = platform::ui::CutStripByWidth(art, kMenuIconCellWidth);
        for (int i = 0; i < static_cast<int>(cells.size()); ++i)
            pieces.push_back(imagePiece(QString::number(i), platform::ui::CutBitmapColumns(cells[static_cast<std::size_t>(i)], 0, 20)));
        break;
    }
    case 104:
    case 270:
        pieces.push_back(imagePiece(QStringLiteral("whole"), art));
        break;
    default: {
        // Plain button art: four equal frames side by side, in the order of kStates.
        const auto frames = platform::ui::CutStrip(art, 4);
        for (int i = 0; i < 4; ++i)
            pieces.push_back(imagePiece(QLatin1String(kStates[i]), frames[static_cast<std::size_t>(i)]));
        break;
    }
    }
    sheet.row(std::move(pieces));
}

// The window the controls are placed on, the program's body colour behind them.
class ContactSheetHost : public QWidget
{
public:
    ContactSheetHost()
    {
        // The size has no influence on the pictures, since each control is grabbed by itself, but
        // the controls placed on the host have to fit in when it is shown for the scroll area
        // sections.
        resize(800, 600);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, kBody);
        setPalette(colours);
    }
};

// A control's picture as its parent shows it.
Sheet::Piece controlPiece(const QString &label, QWidget &widget)
{
    // grab() paints the widget into a pixmap even while it is hidden. State and size are frozen at
    // this moment, so a control must be driven into its look before the call and may be destroyed
    // right after it; the lambda holds the pixmap, not the widget.
    const QPixmap shot = widget.grab();
    return {label, [shot](QPainter &p, QPoint at) { p.drawPixmap(at, shot); }, widget.size()};
}

} // namespace

// Makes one sheet per skin set. The ids come from the names of the SVG files in the set's folder,
// but the art is loaded through Resources by id, the way the controls get it, so a file that is
// present yet does not load is reported.
TEST(ContactSheet, SkinArtAsCut)
{
    for (const auto mode : {platform::ui::SkinMode::Normal, platform::ui::SkinMode::Tablet}) {
        SkinRoot skin(programSkin());
        // LoadBitmap takes nothing but the id, so the set has to be chosen before the first load
        // of the pass.
        Resources::SetMode(mode);
        const QString set = mode == platform::ui::SkinMode::Normal ? QStringLiteral("normal") : QStringLiteral("tablet");
        Sheet sheet(1400);
        // Lists the folder itself without subfolders and in no promised order, hence the sort
        // below. The base name is turned into a number, and a name that is no number would become
        // id 0.
        QDirIterator it(programSkin() + QLatin1Char('/') + set, {QStringLiteral("*.svg")}, QDir::Files);
        QList<int> ids;
        while (it.hasNext())
            ids << QFileInfo(it.next()).baseName().toInt();
        std::sort(ids.begin(), ids.end());
        // An empty list would otherwise give a blank sheet and a test that passes. The assertion
        // leaves the whole test, so the tablet set is not reached when the normal one has no
        // files.
        ASSERT_FALSE(ids.isEmpty()) << set.toStdString();
        for (const int id : ids) {
            const QImage art = Resources::LoadBitmap(id);
            // A plain expectation, so that one bad picture is reported with its set and id while
            // the rest of the sheet is still drawn.
            EXPECT_FALSE(art.isNull() || art.width() < 1 || art.height() < 1) << set.toStdString() << " " << id;
            addArt(sheet, id, art);
        }
        const QString path = reviewPathAtRatio(QStringLiteral("skin-") + set);
        const QImage image = sheet.render();
        // The sheet is 1400 logical pixels wide; the saved file must have that many times the
        // ratio.
        EXPECT_EQ(image.width(), 1400 * Resources::PixelRatio());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

// Drives each control into a look through its own calls or window messages, grabs it at once, and
// collects the grabs on one sheet that is drawn and saved at the end. A failed ASSERT leaves
// before the save, so no new sheet is written then, while a failed EXPECT still lets it appear.
TEST(ContactSheet, ControlsInEveryState)
{
    SkinRoot skin(programSkin());
    ContactSheetHost host;
    Sheet sheet(1400);
    // Upper-cases after the lookup, so whatever string the lookup returns ends up in capitals on
    // the button.
    const auto upper = [](const char *key, const char *text) {
        return GetLocalizedString(QLatin1String(key), QLatin1String(text)).toUpper();
    };

    // What varies between the buttons. The alpha flag goes to SetBitmap as it is. A marginLeft
    // above 0 also turns the caption to left alignment; with -1 the alignment is not touched.
    struct ButtonRow
    {
        int id;
        QString caption;
        bool alpha;
        int marginLeft;
    };
    // The rows without a caption take part in the comparison of faces but skip the brightness
    // checks, as those measure the caption.
    const ButtonRow buttons[] = {
        {580, upper("spl_ok", "OK"), true, -1},
        {579, upper("spl_cancel", "Cancel"), true, -1},
        {392, upper("spl_hide", "Hide"), false, -1},
        {498, GetLocalizedString(QStringLiteral("spl_status_fewer_details"), QStringLiteral("Fewer details")), false, 43},
        {499, GetLocalizedString(QStringLiteral("spl_status_more_details"), QStringLiteral("More details")), false, 43},
        {473, QString(), false, -1},
        {476, QStringLiteral("MB"), false, -1},
        {584, QStringLiteral("MB"), false, -1},
        {507, QString(), false, -1},
    };
    static const char *kLooks[] = {"normal", "hover", "pressed", "disabled"};
    for (const ButtonRow &b : buttons) {
        sheet.title(QStringLiteral("CSkinButton %1 %2").arg(b.id).arg(b.caption));
        std::vector<Sheet::Piece> pieces;
        std::vector<QImage> shots;
        // A new button for each look, so that a hover or press from one pass cannot carry over
        // into the next shot.
        for (int look = 0; look < 4; ++look) {
            CSkinButton button(&host);
            button.Create(b.caption, QRect(0, 0, 10, 30), 1);
            // The piece takes its size from the widget when it is grabbed, after the art is set,
            // and not from the 10 x 30 rectangle passed to Create.
            ASSERT_TRUE(button.SetBitmap(b.id, b.alpha));
            LOGFONTW font = platform::ui::MakeLogFont(QStringLiteral("Verdana"), -11, FW_NORMAL);
            button.SetFont(&font);
            button.SetTextColor(RGB(242, 242, 242));
            button.SetHoverTextColor(RGB(242, 242, 242));
            button.SetPressedTextColor(RGB(242, 242, 242));
            button.SetDisabledTextColor(RGB(128, 128, 128));
            button.SetTextMargins(b.marginLeft, -1, -1, -1);
            if (b.marginLeft > 0)
                button.SetTextAlign(TA_LEFT);
            if (look == 1)
                button.SetHover(true);
            // The window message for the pushed look. It needs no pointer position and, unlike a
            // click, no matching release.
            if (look == 2)
                button.SendMessage(BM_SETSTATE, 1);
            if (look == 3)
                button.Enable(false);
            shots.push_back(button.grab().toImage());
            pieces.push_back(controlPiece(QLatin1String(kLooks[look]), button));
        }
        sheet.row(std::move(pieces));
        // Hover and pressed show other faces; the caption (242) is the lightest thing on the button,
        // and disabled nothing is lighter than the disabled colour (128).
        EXPECT_NE(shots[1], shots[0]) << b.id;
        EXPECT_NE(shots[2], shots[0]) << b.id;
        // The limits leave room around the colours set above. Smoothed edges of thin letters
        // rarely keep the full 242, so 200 is enough for a normal caption, while the disabled look
        // must stay at or below 140, a little over its 128. The face counts too: a grey face of
        // 160 would fail the disabled check even with the right caption.
        if (!b.caption.isEmpty()) {
            EXPECT_GE(lightest(shots[0]), 200) << b.id;
            EXPECT_LE(lightest(shots[3]), 140) << b.id;
        }
    }

    sheet.title(QStringLiteral("CSkinPushButton: camera tabs 457, 458, 621 (normal, latched)"));
    {
        std::vector<Sheet::Piece> pieces;
        for (const int id : {457, 458, 621}) {
            // Three ids in two states give six pieces. The latch is set by SetPressed and not by a
            // mouse message, so no capture is left to release here.
            for (const bool latched : {false, true}) {
                CSkinPushButton tab(&host);
                tab.Create(QString(), QRect(0, 0, 10, 10), 1);
                ASSERT_TRUE(tab.SetBitmap(id, false));
                tab.SetPressed(latched);
                pieces.push_back(controlPiece(QStringLiteral("%1 %2").arg(id).arg(latched ? QStringLiteral("latched") : QStringLiteral("normal")), tab));
            }
        }
        sheet.row(std::move(pieces));
    }

    for (const bool radio : {false, true}) {
        sheet.title(radio ? QStringLiteral("CSkinRadioButton 393") : QStringLiteral("CSkinCheckButton 401"));
        std::vector<Sheet::Piece> pieces;
        // Shots of the two checks at rest, taken in the first look of each pass and compared after
        // both passes.
        QImage normalOff, normalOn;
        for (const UINT check : {BST_UNCHECKED, BST_CHECKED}) {
            for (int look = 0; look < 4; ++look) {
                // Radio and check button differ here in class, art id and caption; everything else
                // goes through their common base, so both kinds get exactly the same treatment.
                std::unique_ptr<SkinTwoStateButton> button;
                if (radio)
                    button = std::make_unique<CSkinRadioButton>(&host);
                else
                    button = std::make_unique<CSkinCheckButton>(&host);
                button->Create(radio ? QStringLiteral("Keep the source") : QStringLiteral("Don't show anymore"),
                               QRect(0, 0, 150, 20), 1);
                ASSERT_TRUE(button->SetBitmap(radio ? 393 : 401, false));
                button->SetBkColor(RGB(49, 49, 49));
                button->SetTextColor(RGB(230, 230, 230));
                button->SetHoverTextColor(RGB(242, 242, 242));
                button->SetPressedTextColor(RGB(242, 242, 242));
                LOGFONTW font = platform::ui::MakeLogFont(QStringLiteral("Arial"), -12);
                button->SetFont(&font);
                button->SendMessage(BM_SETCHECK, check);
                // The pointer is over the button for the last three looks, not just for hover. The
                // pressed look is thus a press under the pointer, and the disabled one is a button
                // switched off while hovered, which must not keep its hover face.
                if (look >= 1)
                    move(button.get(), QPoint(5, 5));
                // A press without a release, so the button is still down when it is grabbed. Any
                // mouse capture taken by it is given back after the shot, before the next button
                // gets its messages.
                if (look == 2)
                    button->SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(5, 5));
                if (look == 3)
                    button->EnableWindow(false);
                if (look == 0)
                    (check ? normalOn : normalOff) = button->grab().toImage();
                pieces.push_back(controlPiece(QStringLiteral("%1 %2").arg(check ? QStringLiteral("on") : QStringLiteral("off")).arg(QLatin1String(kLooks[look])),
                                              *button));
                platform::ui::ReleaseCapture();
            }
        }
        sheet.row(std::move(pieces));
        // The box (at the left, where the text is not) shows the check.
        const QRect box(0, 0, 16, 20);
        EXPECT_NE(regionOf(normalOn, box), regionOf(normalOff, box));
    }

    sheet.title(QStringLiteral("CSkinStatic: left, cut path, centred, right, lines with a tab, wrapped"));
    {
        std::vector<Sheet::Piece> pieces;
        struct LabelRow
        {
            const char *name;
            QString text;
            int mode; // 0 left, 1 centre, 2 right, 3 wrap
            QSize size;
        };
        // Texts chosen against the 160 pixel width: a short one, a path far too long for it, two
        // lines with a tab between name and value, and a sentence that needs wrapping. The two
        // taller sizes make room for the extra lines.
        const LabelRow labels[] = {
            {"left", QStringLiteral("Input file"), 0, {160, 16}},
            {"cut from the front", QStringLiteral("/home/user/Videos/Holiday 2026/beach-sunset-final.mp4"), 0, {160, 16}},
            {"centred", QStringLiteral("Saving 3 of 7 fragments"), 1, {160, 16}},
            {"right", QStringLiteral("00:01:23.456"), 2, {160, 16}},
            {"lines, tab", QStringLiteral("Size:\t1.2 GB\r\nDuration:\t01:23:45"), 0, {160, 32}},
            {"wrapped", QStringLiteral("The file is being indexed; cutting waits until it is done."), 3, {160, 48}},
        };
        for (const LabelRow &l : labels) {
            CSkinStatic label(&host);
            label.Create(l.text, QRect(QPoint(0, 0), l.size), 1);
            label.SetTextColor(RGB(230, 230, 230));
            // Each setter gets its own comparison with the mode, so at most one of the three is
            // on, and mode 0 switches them all off to give the plain left label.
            label.SetCenter(l.mode == 1);
            label.SetRightAlign(l.mode == 2);
            label.SetWrap(l.mode == 3);
            label.SetFontHeight(15);
            pieces.push_back(controlPiece(QLatin1String(l.name), label));
        }
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("CSkinProgress 179 at 0, 1, 50, 100 % (200 wide) and 3 wide"));
    {
        std::vector<Sheet::Piece> pieces;
        // Keyed by position, so the checks below can name the percentage they compare.
        std::map<int, QImage> bars;
        for (const int pos : {0, 1, 50, 100}) {
            CSkinProgress bar(&host);
            bar.Create(QRect(0, 0, 200, 5), 1);
            ASSERT_TRUE(bar.SetBitmap(179));
            bar.SetPos(pos);
            bars[pos] = bar.grab().toImage();
            pieces.push_back(controlPiece(QStringLiteral("%1 %").arg(pos), bar));
        }
        // Half full: the full bar's face on the left quarter, the empty bar's on the right quarter.
        const QPoint left(50, 2), right(150, 2);
        // This check gives the next two their meaning: if the empty and the full bar looked the
        // same at this point, the half-full bar would match either one. At 50 % of 200 the border
        // lies near x = 100, well away from both sample points at 50 and 150.
        EXPECT_NE(pixelAt(bars[0], left), pixelAt(bars[100], left));
        EXPECT_EQ(pixelAt(bars[50], left), pixelAt(bars[100], left));
        EXPECT_EQ(pixelAt(bars[50], right), pixelAt(bars[0], right));
        // Three pixels are less than the two end columns of this art, 2 + 2 = 4, so the bar has no
        // room for a middle at all. The picture shows what the control does then.
        CSkinProgress narrow(&host);
        narrow.Create(QRect(0, 0, 3, 5), 1);
        ASSERT_TRUE(narrow.SetBitmap(179));
        narrow.SetPos(100);
        pieces.push_back(controlPiece(QStringLiteral("3 wide"), narrow));
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("CPreferenceTree with 392 buttons, the second page selected"));
    {
        CPreferenceTree tree(&host);
        tree.Create(QRect(0, 0, 114, 102), 1);
        tree.SetBkColor(RGB(49, 49, 49));
        PreferencePageRecord records[] = {{392, nullptr, QStringLiteral("General")},
                                          {392, nullptr, QStringLiteral("Hotkeys")},
                                          {392, nullptr, QStringLiteral("Output")}};
        // By reference, because AddItem is given the address: with a copy per pass it would get
        // the address of a variable that ends with the pass.
        for (auto &r : records)
            tree.AddItem(&r);
        // The index counts from 0, so 1 is the second page, "Hotkeys".
        tree.SetCurSel(1);
        sheet.row({controlPiece(QStringLiteral("tree"), tree)});
    }

    sheet.title(QStringLiteral("CSkinStaticBitmap (a 96 x 54 picture in 120 x 60)"));
    {
        // The picture is 16 : 9 and the control 2 : 1, so the thumbnail shows how a picture of
        // another shape is fitted.
        QImage picture(96, 54, QImage::Format_RGB32);
        QPainter p(&picture);
        QLinearGradient gradient(0, 0, 96, 54);
        gradient.setColorAt(0, QColor(0x26, 0x4d, 0x73));
        gradient.setColorAt(1, QColor(0xfb, 0xa4, 0x32));
        p.fillRect(picture.rect(), gradient);
        // The painter has to let go of the image before the control reads it.
        p.end();
        CSkinStaticBitmap still(&host);
        still.resize(120, 60);
        still.SetBitmap(&picture);
        sheet.row({controlPiece(QStringLiteral("thumbnail"), still)});
    }

    // No art of the program's set is a thin strip yet (the main view brings its own): a test strip
    // of four 24 x 6 frames whose end columns are the track.
    sheet.title(QStringLiteral("CSkinThinButton (test strip): horizontal, vertical; normal, hover, pressed, disabled"));
    {
        const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("thinart"));
        QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='6'>";
        // A different colour for each frame, so that a look which picks the wrong frame can be
        // seen on the sheet.
        const char *fills[] = {"#808080", "#fba432", "#a6a6a6", "#464646"};
        // Each frame gets a dark ground 24 wide and a rounded bar 22 wide, set in by one. For i =
        // 1 the ground starts at 24 and the bar at 25, which leaves columns 24 and 47 dark as the
        // track.
        for (int i = 0; i < 4; ++i)
            svg += QStringLiteral("<rect x='%1' width='24' height='6' fill='#1a1a1a'/>"
                                  "<rect x='%2' y='0' width='22' height='6' rx='3' fill='%3'/>")
                       .arg(i * 24)
                       .arg(i * 24 + 1)
                       .arg(QLatin1String(fills[i]))
                       .toUtf8();
        svg += "</svg>";
        // The name has to follow the layout the skin sets use, a folder per set with the id as
        // file name, for the strip to be found by number.
        writeFile(root + QStringLiteral("/normal/9001.svg"), svg);
        // From here until the root is set back, art is looked up in the temporary folder, which
        // holds nothing but this strip.
        Resources::SetRoot(root);
        std::vector<Sheet::Piece> pieces;
        for (const bool horizontal : {true, false}) {
            for (int look = 0; look < 4; ++look) {
                CSkinThinButton thin(&host);
                thin.Create(horizontal ? QRect(0, 0, 120, 6) : QRect(0, 0, 6, 60), 1);
                // An expectation and not an assertion: the test runs on and reaches the line that
                // sets the skin root back.
                EXPECT_TRUE(thin.SetBitmap(9001, horizontal));
                // Taken after the art is set and the bar has its size. Pointer messages aim at the
                // centre of the thumb, since a point on the track would not show the thumb's own
                // looks.
                const QPoint onThumb = thin.ThumbRect().center();
                if (look == 1)
                    move(&thin, onThumb);
                if (look == 2)
                    thin.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(onThumb.x(), onThumb.y()));
                if (look == 3)
                    thin.EnableWindow(false);
                pieces.push_back(controlPiece(QLatin1String(kLooks[look]), thin));
                platform::ui::ReleaseCapture();
            }
        }
        sheet.row(std::move(pieces));
        Resources::SetRoot(programSkin());
    }

    // The pieces are painted here for the first time, from the grabs they hold; the controls
    // themselves are gone already.
    const QString path = reviewPathAtRatio(QStringLiteral("controls-a"));
    EXPECT_TRUE(sheet.render().save(path)) << path.toStdString();
}

// Part B's controls: time fields, edits, tab strips, the combo with its open list, scroll bars and
// sliders, each in its states.
TEST(ContactSheet, ControlsPartBInEveryState)
{
    SkinRoot skin(programSkin());
    ContactSheetHost host;
    Sheet sheet(1400);
    const LOGFONTW timeFont = platform::ui::MakeLogFont(QStringLiteral("Arial"), -15, FW_BOLD);
    static const char *kLooks[] = {"normal", "hover", "pressed", "disabled"};

    // Art and cut of one time field: the widths of its left end, middle and right end, then the
    // ids of its two step buttons. For 375 the ends take 35 + 35 = 70 of the field's 200 pixels,
    // which leaves 130 for the one-pixel middle.
    struct FieldArt
    {
        int id, left, middle, right, increment, decrement;
        const char *name;
    };
    // The begin and end fields mirror each other, 68 and 32 against 32 and 68, and share their
    // step buttons; the position field is symmetrical and has its own pair.
    const FieldArt fields[] = {{375, 35, 1, 35, 382, 381, "position 375"},
                               {575, 68, 1, 32, 281, 282, "fragment begin 575"},
                               {578, 32, 1, 68, 281, 282, "fragment end 578"}};
    static const char *kFieldLooks[] = {"normal", "read-only", "disabled", "frames, step pressed"};
    for (const FieldArt &f : fields) {
        sheet.title(QStringLiteral("CSkinEditFramesEx %1: normal, read-only, disabled, frames with a pressed step button")
                        .arg(QLatin1String(f.name)));
        std::vector<Sheet::Piece> pieces;
        QImage normalField;
        for (int look = 0; look < 4; ++look) {
            CSkinEditFramesEx field(&host);
            field.SetAlignment(4 + 16);
            field.Create(QRect(0, 0, 200, 34), 1011);
            ASSERT_TRUE(field.SetBackgroundBitmap(f.id, f.left, f.middle, f.right));
            ASSERT_TRUE(field.SetButtonBitmaps(f.increment, f.decrement));
            field.SetButtonGap(4);
            field.SetEditTop(8);
            field.SetTextColors(RGB(230, 230, 230), RGB(163, 190, 232));
            field.SetBkColors(RGB(26, 26, 26), RGB(26, 26, 26));
            field.SetFont(timeFont);
            // Called after the bitmaps, gap, top offset and font are set, so that the parts are
            // placed from the final values.
            field.Layout();
            field.SetTime(3'725'040'000, true);
            if (look == 1)
                field.SetReadOnly(true);
            if (look == 2)
                field.Enable(false);
            // The message goes to the step button inside the field, not to the field, and the grab
            // of the field shows the button with it.
            if (look == 3) {
                field.SetTimeMode(1);
                field.IncrementButton().SendMessage(BM_SETSTATE, 1);
            }
            const QImage shot = field.grab().toImage();
            if (look == 0)
                normalField = shot;
            // Relies on the order of the looks: the normal shot was kept in pass 0. The button's
            // rectangle is mapped to the field's coordinates because both shots are of the whole
            // field, and comparing only that part keeps the changed time text out of the result.
            if (look == 3) {
                // The pressed step button shows its pressed face.
                const QRect step(field.IncrementButton().mapTo(&field, QPoint(0, 0)), field.IncrementButton().size());
                EXPECT_NE(regionOf(shot, step), regionOf(normalField, step)) << f.name;
            }
            pieces.push_back(controlPiece(QLatin1String(kFieldLooks[look]), field));
        }
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("CSkinEdit (time code), CSkinEditMenu, CSkinEditGeneral with a border, 100 hours"));
    {
        CSkinEdit timeCode(&host);
        timeCode.setGeometry(0, 0, 120, 24);
        timeCode.SetTimeCodeMode(true);
        timeCode.CommitText(QStringLiteral("01:02:03.45"));
        // The same width as the field before, but with three digits of hours, to show whether the
        // longer time code still fits.
        CSkinEdit hundred(&host);
        hundred.setGeometry(0, 0, 120, 24);
        hundred.SetTimeCodeMode(true);
        hundred.CommitText(QStringLiteral("100:00:00.00"));
        CSkinEditMenu menuEdit(&host);
        menuEdit.setGeometry(0, 0, 160, 24);
        menuEdit.SetBkColor(RGB(26, 26, 26));
        menuEdit.SetTextColor(RGB(237, 237, 242));
        menuEdit.setText(QStringLiteral("search text"));
        CSkinEditGeneral general(&host);
        general.setGeometry(0, 0, 160, 24);
        general.SetBkColor(RGB(49, 49, 49));
        general.SetTextColor(RGB(230, 230, 230));
        general.SetBorderColor(RGB(128, 128, 128));
        general.SetText(QStringLiteral("repair_output.asf"));
        sheet.row({controlPiece(QStringLiteral("time code"), timeCode), controlPiece(QStringLiteral("100 h"), hundred),
                   controlPiece(QStringLiteral("edit menu"), menuEdit), controlPiece(QStringLiteral("general"), general)});
    }

    sheet.title(QStringLiteral("CSkinEditCoords normal and compact, CSkinEditLevel"));
    {
        CSkinEditCoords coords(&host), compact(&host);
        coords.Create(QRect(QPoint(0, 0), coords.GetSize()), 1);
        coords.SetEditText(QStringLiteral("48.13743, 11.57549"));
        // Set before GetSize is asked for the rectangle below, so that the field is created with
        // its compact measure.
        compact.SetCompact(true);
        compact.Create(QRect(QPoint(0, 0), compact.GetSize()), 2);
        compact.SetEditText(QStringLiteral("48.1374, 11.5755"));
        CSkinEditLevel level(&host);
        // As above, whatever the size depends on comes first: art and margins are set, then
        // GetSize is used for Create, and the text goes in last.
        level.SetBackgroundBitmap(627, 1, 1, 1, 10, 4);
        level.Create(QRect(QPoint(0, 0), level.GetSize()), 3);
        level.SetEditText(QStringLiteral("512 m"));
        sheet.row({controlPiece(QStringLiteral("coordinates"), coords), controlPiece(QStringLiteral("compact"), compact),
                   controlPiece(QStringLiteral("level"), level)});
    }

    // The main view brings the project tabs' art; a test close strip (an x on four faces) stands in.
    const QString closeRoot = clipwright::test::TestEnv::makeTempDir(QStringLiteral("closeart"));
    {
        QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='72' height='18'>";
        const char *strokes[] = {"#e6e6e6", "#fba432", "#f2f2f2", "#808080"};
        // Each x sits in an 18 pixel cell with 5 pixels free on every side. For i = 1 it spans 23
        // to 31 within the cell from 18 to 36.
        for (int i = 0; i < 4; ++i)
            svg += QStringLiteral("<path d='M%1 5L%2 13M%2 5L%1 13' stroke='%3' stroke-width='2' stroke-linecap='round'/>")
                       .arg(i * 18 + 5)
                       .arg(i * 18 + 13)
                       .arg(QLatin1String(strokes[i]))
                       .toUtf8();
        svg += "</svg>";
        writeFile(closeRoot + QStringLiteral("/normal/9002.svg"), svg);
        // While the temporary folder is the skin root, the program's own art is not found, so the
        // tab faces have to be copied next to the test strip. Other ids the tabs come to use
        // belong in this list.
        for (const int id : {579})
            QFile::copy(programSkin() + QStringLiteral("/normal/%1.svg").arg(id),
                        closeRoot + QStringLiteral("/normal/%1.svg").arg(id));
    }
    sheet.title(QStringLiteral("CSkinProjectTab (579 faces, test close strip): selected, hovered, plain with a long name"));
    {
        Resources::SetRoot(closeRoot);
        CSkinProjectTab strip(&host);
        strip.Create(QRect(0, 0, 366, 34), 900);
        strip.AddTab(579, 9002, QStringLiteral("Player"), -1, -1);
        strip.AddTab(579, 9002, QStringLiteral("holiday.mp4"), -1, -1);
        strip.AddTab(579, 9002, QStringLiteral("A very long recording from the beach.mp4"), -1, -1);
        strip.SelectTab(0);
        // The message goes to the tab itself, so the point is in that tab's own coordinates.
        // Together with the selection above, one grab of the strip shows three looks: selected,
        // hovered and plain.
        move(strip.Tab(1), QPoint(20, 10));
        sheet.row({controlPiece(QStringLiteral("project tabs"), strip)});
        Resources::SetRoot(programSkin());
    }

    sheet.title(QStringLiteral("CSkinMapTab with captions, CSkinCameraAddTab (CAM1 selected, switch)"));
    {
        CSkinMapTab maps(&host);
        maps.Create(QRect(0, 0, 10, 10), 1);
        maps.SetTextMargin(8);
        maps.AddTab(579, QStringLiteral("STREETS"), -1, -1);
        maps.AddTab(579, QStringLiteral("SATELLITE"), -1, -1);
        maps.SetTabTextColors(RGB(242, 242, 242), RGB(242, 242, 242), RGB(242, 242, 242), RGB(128, 128, 128));
        // Sized after the tabs are added, so the width given here is the one the picture has.
        maps.resize(240, 34);
        maps.SetCurSel(1);
        CSkinCameraAddTab cams(&host);
        cams.Create(QRect(0, 0, 10, 10), 2);
        cams.AddTab(457, QString(), -1, -1);
        cams.AddTab(621, QString(), -1, -1);
        cams.resize(96, 24);
        // Selects by art id, which stays right when tabs are added in another order, whereas the
        // map tabs above are selected by index.
        cams.SelectTabByBitmapId(457);
        sheet.row({controlPiece(QStringLiteral("map tabs"), maps), controlPiece(QStringLiteral("camera tabs"), cams)});
    }

    sheet.title(QStringLiteral("CSkinComboButton: closed, editable at rest, hovered, pressed; the open list"));
    {
        std::vector<Sheet::Piece> pieces;
        // Look 0 is the plain unit combo, looks 1 to 3 are the editable one at rest, hovered and
        // pressed. Since they do not run in step with kLooks, the labels are mapped by hand below,
        // and looks 0 and 1 both read "normal".
        for (int look = 0; look < 4; ++look) {
            CSkinComboButton combo(&host);
            combo.SetPressedTextColor(RGB(242, 242, 242));
            combo.SetEditable(look > 0);
            combo.Create(QString(), QRect(0, 0, 10, 30), 31);
            ASSERT_TRUE(combo.SetBitmap(476));
            LOGFONTW font = platform::ui::MakeLogFont(QStringLiteral("Arial"), -13);
            combo.SetFont(&font);
            if (look > 0) {
                for (const char *t : {"700", "4,7", "7,8"})
                    combo.AddString(QLatin1String(t));
            }
            if (look == 0) {
                for (const char *t : {"GB", "MB", "KB", "Bytes"})
                    combo.AddString(QLatin1String(t));
            }
            // One index for both lists: "MB" among the units, "4,7" among the sizes.
            combo.SetCurSel(1);
            if (look == 2)
                move(&combo, QPoint(60, 10));
            if (look == 3) {
                // The press opens the list, so PopupList is used after it and the release is held
                // back until both the button and the list are grabbed. The pass ends here because
                // its pieces are already stored.
                press(&combo, QPoint(60, 10));
                pieces.push_back(controlPiece(QLatin1String(kLooks[2]), combo));
                combo.PopupList()->ListBox().SetCurSel(1);
                pieces.push_back(controlPiece(QStringLiteral("open list"), *combo.PopupList()));
                release(&combo, QPoint(60, 10));
                continue;
            }
            pieces.push_back(controlPiece(QLatin1String(kLooks[look == 2 ? 1 : 0]), combo));
        }
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("Skinned scroll bars 555: a list at the top, scrolled, the thumb dragged; a bar shorter than two arrows"));
    {
        host.show(); // a scroll area lays its bars out only while shown
        std::vector<Sheet::Piece> pieces;
        QImage atTop;
        for (int look = 0; look < 3; ++look) {
            QListWidget list(&host);
            list.setGeometry(0, 0, 160, 140);
            list.setFrameShape(QFrame::NoFrame);
            QPalette listColours = list.palette();
            listColours.setColor(QPalette::Base, QColor(0x1a, 0x1a, 0x1a));
            listColours.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
            list.setPalette(listColours);
            // Sixty rows are far more than 140 pixels can hold, so the vertical bar gets a range
            // to scroll.
            for (int i = 0; i < 60; ++i)
                list.addItem(QStringLiteral("clip_%1_with_a_long_name.mp4").arg(i, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(AttachSkinScrollBars(&list, LoadSkinBitmap(555, "sheet")));
            list.show();
            // Lets Qt carry out the pending show and layout. The bar's geometry is needed right
            // after this, both for the thumb rectangle and for the area that is compared.
            QCoreApplication::processEvents();
            auto *bar = dynamic_cast<CSkinScrollBar *>(list.verticalScrollBar());
            if (look == 1)
                bar->setValue(25);
            // Presses the middle of the thumb and moves 40 pixels down without releasing, so the
            // grab catches the drag under way; the capture is given back after the shot.
            if (look == 2) {
                const QPoint thumb = bar->GetPartRect(SB_THUMBTRACK).center();
                bar->SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(thumb.x(), thumb.y()));
                bar->SendMessage(WM_MOUSEMOVE, 0, MAKEPOINTLPARAM(thumb.x(), thumb.y() + 40));
            }
            // Scrolled, the bar's thumb has moved away from the top.
            const QImage shot = list.grab().toImage();
            const QRect barArea(bar->mapTo(&list, QPoint(0, 0)), bar->size());
            if (look == 0)
                atTop = shot;
            // Compares the bar alone. The rows have scrolled as well, so a comparison of the whole
            // list would pass even with a thumb that stayed in place.
            if (look == 1) {
                EXPECT_NE(regionOf(shot, barArea), regionOf(atTop, barArea));
            }
            pieces.push_back(controlPiece(QLatin1String(look == 0 ? "top" : look == 1 ? "scrolled" : "dragging"), list));
            platform::ui::ReleaseCapture();
        }
        QListWidget tiny(&host);
        tiny.setGeometry(0, 0, 120, 24);
        tiny.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        AttachSkinScrollBars(&tiny, LoadSkinBitmap(555, "sheet"));
        tiny.show();
        QCoreApplication::processEvents();
        pieces.push_back(controlPiece(QStringLiteral("24 high"), tiny));
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("Sliders: volume 354/355 at 37, hovered, disabled; ticks (5); media library 604/605"));
    {
        std::vector<Sheet::Piece> pieces;
        for (int look = 0; look < 3; ++look) {
            CSimpleSlider slider(&host);
            slider.Create(QRect(0, 0, 140, 16), 1);
            slider.SetTrackBitmaps(LoadSkinBitmap(354, "sheet"), 6, 1, 1, 6);
            slider.SetThumbBitmap(LoadSkinBitmap(355, "sheet"));
            slider.SetPos(37);
            // The thumb's place depends on the position, so it is read after SetPos. The y of 8 is
            // the middle of the 16 pixel height.
            if (look == 1)
                slider.SendMessage(WM_MOUSEMOVE, 0, MAKEPOINTLPARAM(slider.GetThumbRect().center().x(), 8));
            if (look == 2)
                slider.EnableWindow(false);
            // Three looks are shown here, without pressed, so look 2 has to take label 3,
            // "disabled".
            pieces.push_back(controlPiece(QLatin1String(kLooks[look == 2 ? 3 : look]), slider));
        }
        CFixedTicksSlider ticks(&host);
        ticks.Create(QRect(0, 0, 140, 16), 2);
        ticks.SetTrackBitmaps(LoadSkinBitmap(559, "sheet"), 6, 1, 1, 6);
        ticks.SetThumbBitmap(LoadSkinBitmap(560, "sheet"));
        ticks.SetTicks({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
        ticks.SetTickIndex(3);
        pieces.push_back(controlPiece(QStringLiteral("ticks"), ticks));
        CSimpleSliderMediaLibraryPlayer media(&host);
        media.Create(QRect(0, 0, 160, 14), 3);
        media.SetTrackBitmaps(LoadSkinBitmap(604, "sheet"), 6, 1, 1, 6);
        media.SetThumbBitmap(LoadSkinBitmap(605, "sheet"));
        // The range comes first, so that 250 is set against 1000 and the thumb stands at a
        // quarter.
        media.SetRange(1000);
        media.SetPos(250);
        pieces.push_back(controlPiece(QStringLiteral("media library"), media));
        sheet.row(std::move(pieces));
    }

    // The split dialog brings the options' strips; a test strip of four 360 x 34 faces stands in.
    sheet.title(QStringLiteral("Split options (test faces): duration selected, parts hovered, size selected with GB; presets open"));
    {
        const QString optionRoot = clipwright::test::TestEnv::makeTempDir(QStringLiteral("optionart"));
        // QFile::copy does not create folders, so the target must exist before the loop.
        QDir().mkpath(optionRoot + QStringLiteral("/normal"));
        // The options contain fields and buttons with art of their own, so the whole normal set is
        // copied beside the test strip before the root is switched.
        QDirIterator art(programSkin() + QStringLiteral("/normal"), {QStringLiteral("*.svg")}, QDir::Files);
        while (art.hasNext()) {
            const QString file = art.next();
            QFile::copy(file, optionRoot + QStringLiteral("/normal/") + QFileInfo(file).fileName());
        }
        QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1440' height='34'>";
        const char *faces[][2] = {{"#808080", "#464646"}, {"#d9861c", "#3c3c3c"}, {"#a6a6a6", "#535353"}, {"#464646", "#313131"}};
        // Each face is a border rectangle with another one laid inside it, smaller by one pixel on
        // every side: for i = 1 they start at 360 and 361 and are 360 and 358 wide.
        for (int i = 0; i < 4; ++i)
            svg += QStringLiteral("<rect x='%1' width='360' height='34' rx='3' fill='%2'/><rect x='%3' y='1' width='358' height='32' rx='2' fill='%4'/>")
                       .arg(i * 360)
                       .arg(QLatin1String(faces[i][0]))
                       .arg(i * 360 + 1)
                       .arg(QLatin1String(faces[i][1]))
                       .toUtf8();
        svg += "</svg>";
        writeFile(optionRoot + QStringLiteral("/normal/9003.svg"), svg);
        Resources::SetRoot(optionRoot);
        const LOGFONTW captionFont = platform::ui::MakeLogFont(QStringLiteral("Arial"), -13, FW_BOLD);
        // The set-up shared by the three options. An ASSERT returns from the function it stands
        // in, so here it ends the lambda and not the test, and for the same reason the lambda must
        // return nothing.
        const auto style = [&](CSkinASButtonBase &option, const QString &caption, int id) {
            ASSERT_TRUE(option.SetBitmap(9003));
            option.SetFont(&captionFont);
            option.SetTextAlign(TA_LEFT);
            option.SetTextColor(RGB(242, 242, 242));
            option.SetHoverTextColor(RGB(242, 242, 242));
            option.SetPressedTextColor(RGB(242, 242, 242));
            option.SetDisabledTextColor(RGB(128, 128, 128));
            option.SetTextMargins(12, 12);
            option.Create(caption, QRect(0, 0, 10, 10), id);
        };
        CSkinASButtonDuration duration(&host);
        style(duration, QStringLiteral("BY DURATION"), 1);
        duration.SetSelected(CSkinASButtonBase::kSelected);
        // The LL suffix makes the product 64 bits wide: 5 times 600,000,000 is 3,000,000,000,
        // which is more than a 32-bit int can hold.
        duration.SetDuration(5 * 600'000'000LL);
        CSkinASButtonParts parts(&host);
        style(parts, QStringLiteral("INTO PARTS"), 2);
        parts.SetParts(4);
        parts.SetSelected(CSkinASButtonBase::kNormal);
        move(&parts, QPoint(10, 10));
        CSkinASButtonSize size(&host);
        style(size, QStringLiteral("BY SIZE"), 3);
        size.SetUnit(kUnitGB);
        size.SetSelected(CSkinASButtonBase::kSelected);
        size.Field().InnerEdit().setText(QStringLiteral("4.7"));
        // Opened before the rows are put together, because the second row grabs the popup list.
        // The option itself is therefore also grabbed with its presets open.
        duration.Field().OpenPresets();
        sheet.row({controlPiece(QStringLiteral("duration"), duration), controlPiece(QStringLiteral("parts, hover"), parts)});
        sheet.row({controlPiece(QStringLiteral("size"), size),
                   controlPiece(QStringLiteral("duration presets"), *duration.Field().PopupList())});
        // The popup has been grabbed and is closed before the next section; the skin root goes
        // back only after the options are drawn.
        duration.Field().PopupList()->Hide();
        Resources::SetRoot(programSkin());
    }

    sheet.title(QStringLiteral("CNewMenuBarEx: Edit hot; File open (bar and popup); tablet height 44"));
    {
        std::vector<Sheet::Piece> pieces;
        for (int look = 0; look < 3; ++look) {
            // A window of its own for each look, not a child of the host, so hot item, open popup
            // and bar height start fresh every time.
            CNewFrameExWnd frame;
            auto menu = std::make_shared<platform::ui::Menu>();
            for (const char *title : {"&File", "&Edit", "&View", "&Navigation", "&Control", "&Tools", "&Help"}) {
                auto popup = std::make_shared<platform::ui::Menu>();
                popup->AppendMenu(MF_STRING, 40001, QStringLiteral("Open Media File...\tCtrl+O"));
                // In menu texts the tab separates the shortcut from the caption and & marks the
                // access key. The second item is greyed, so the popup shows an enabled and a
                // disabled line.
                popup->AppendMenu(MF_STRING | MF_GRAYED, 40002, QStringLiteral("Save Selected Fragment As..."));
                menu->AppendPopup(QLatin1String(title), popup);
            }
            frame.SetBarMenu(menu);
            frame.resize(560, look == 2 ? 60 : 45);
            QPalette fp = frame.palette();
            fp.setColor(QPalette::Window, kBody);
            frame.setPalette(fp);
            frame.show();
            if (look == 2)
                frame.GetMenuBar()->SetBarHeight(44);
            // The bar has to be laid out in the shown window before an item is made hot or opened,
            // as its items get their places then.
            QCoreApplication::processEvents();
            if (look == 0)
                frame.GetMenuBar()->SetHotItem(1);
            if (look == 1)
                frame.GetMenuBar()->OpenItem(0);
            pieces.push_back(controlPiece(QLatin1String(look == 0 ? "hot" : look == 1 ? "open" : "44 high"), *frame.menuBar()));
            // Only the open look has a popup, and the getter is tested before use. It is hidden
            // after the grab, before the frame it belongs to is destroyed at the end of the pass.
            if (look == 1 && frame.GetMenuBar()->OpenPopup()) {
                pieces.push_back(controlPiece(QStringLiteral("File popup"), *frame.GetMenuBar()->OpenPopup()));
                frame.GetMenuBar()->OpenPopup()->hide();
            }
        }
        sheet.row(std::move(pieces));
    }

    const QString path = reviewPathAtRatio(QStringLiteral("controls-b"));
    EXPECT_TRUE(sheet.render().save(path)) << path.toStdString();
}

// Goes through the search box, the lists and the log view in the same way as the tests before it:
// set up, drive, grab, and draw the sheet last. From the list box on, the host is shown, since
// those controls need a real layout before they are grabbed or measured.
TEST(ContactSheet, ControlsPartCInEveryState)
{
    SkinRoot skin(programSkin());
    ContactSheetHost host;
    Sheet sheet(1400);
    const LOGFONTW font = platform::ui::MakeLogFont(QStringLiteral("Arial"), -13);

    sheet.title(QStringLiteral("CSkinSearchCtrl 568 / 567 / 569: idle, editing with text, disabled"));
    {
        std::vector<Sheet::Piece> pieces;
        static const char *kLooks[] = {"idle", "editing, text", "disabled"};
        for (int look = 0; look < 3; ++look) {
            CSkinSearchCtrl box(&host);
            box.SetBackgroundBitmap(568, 12, 1, 12, 567, 569);
            box.SetLeftMargin(8);
            box.SetVerticalMargins(6, 5);
            box.Create(QRect(0, 0, 260, 28), 1200);
            box.SetBkColor(RGB(26, 26, 26));
            box.SetTextColors(RGB(230, 230, 230), RGB(128, 128, 128));
            box.SetFont(font);
            if (look == 1) {
                // The click starts editing, so the inner edit is fetched and filled after it and
                // in this look alone.
                box.SendMessage(WM_LBUTTONDOWN, 0, 0);
                box.GetEditHwnd()->setText(QStringLiteral("holiday 2026"));
            }
            if (look == 2)
                box.Enable(false);
            if (look == 1) {
                // The typed text shows in the text colour.
                const QImage shot = box.grab().toImage();
                // Asks for more than ten pixels close to the text colour instead of an exact
                // picture, as letter shapes change with the font and the pixel ratio.
                EXPECT_GT(countNear(shot, QRect(QPoint(0, 0), box.size()), QColor(230, 230, 230), 12), 10);
            }
            pieces.push_back(controlPiece(QLatin1String(kLooks[look]), box));
        }
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("CMultilineList: filled with a three-line cell and a selection; empty (ruled rows); scrolled"));
    {
        std::vector<Sheet::Piece> pieces;
        for (int look = 0; look < 3; ++look) {
            CMultilineList list(&host);
            list.setGeometry(0, 0, 360, 220);
            list.show();
            // Looks 0 and 2 are filled, with 6 and 40 rows; look 1 keeps its three columns but has
            // no rows at all.
            if (look != 1) {
                list.SetSize(3, look == 2 ? 40 : 6);
                list.SetColumnTitle(0, QStringLiteral("Source"));
                list.SetColumnTitle(1, QStringLiteral("Output"));
                list.SetColumnTitle(2, QStringLiteral("State"));
                list.SetColumnWidth(0, 150);
                // In the scrolled look the first and last columns take 150 + 180 = 330 of the 360
                // pixels, which leaves little for the one between and pushes the list towards
                // scrolling sideways.
                list.SetColumnWidth(2, look == 2 ? 180 : 90);
                for (int r = 0; r < (look == 2 ? 40 : 6); ++r) {
                    list.SetItemText(0, r, QStringLiteral("/home/user/Videos/clip_%1.mp4").arg(r));
                    list.SetItemText(1, r, QStringLiteral("clip_%1_cut.mp4").arg(r));
                    list.SetItemText(2, r, r == 1 ? QStringLiteral("Fragments:\n00:00:01:00\n00:00:09:50")
                                                  : QStringLiteral("Waiting"));
                }
                // The rows differ in height, because row 1 holds three lines, so the click
                // position is asked from the list once the texts are in. A click on row 2 and a
                // click with Shift on row 3 select both.
                list.SendMessage(WM_LBUTTONDOWN, platform::ui::MK_LBUTTON, MAKELPARAM(20, list.GetCellRect(0, 2).top() + 3));
                list.SendMessage(WM_LBUTTONDOWN, platform::ui::MK_LBUTTON | platform::ui::MK_SHIFT, MAKELPARAM(20, list.GetCellRect(0, 3).top() + 3));
                // Scrolled after the clicks, so that rows 2 and 3 were still in view when their
                // positions were taken.
                if (look == 2) {
                    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
                    list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0));
                }
            } else {
                list.SetSize(3, 0);
            }
            pieces.push_back(controlPiece(QStringLiteral("look %1").arg(look), list));
        }
        sheet.row(std::move(pieces));
    }

    host.show();
    // Body, band and label colour of the sheet in the form the controls take.
    const COLORREF body = RGB(49, 49, 49);
    const COLORREF band = RGB(70, 70, 70);
    const COLORREF message = RGB(230, 230, 230);
    sheet.title(QStringLiteral("CSkinListBox (as the trimming page sets it): rows, selection, kept bar; CSkinLogView"));
    {
        std::vector<Sheet::Piece> pieces;
        CSkinListBox box(&host);
        box.setGeometry(0, 0, 220, 130);
        box.SetColors(body, body, band);
        box.SetFrameColor(body);
        box.SetTextColor(message);
        // Seven rows of 25 are 175 pixels, more than the height of 130, so the bar has something
        // to scroll.
        box.SetItemHeight(25);
        const LOGFONTW arial = platform::ui::MakeLogFont(QStringLiteral("Arial"), -12);
        box.SetLogFont(arial);
        box.KeepScrollBar(1, true);
        // Each row covers five seconds and starts seven after the one before, padded to two
        // digits: row 2 reads 00:00:14:00 - 00:00:19:00.
        for (int i = 0; i < 7; ++i)
            box.addItem(QStringLiteral("00:00:%1:00 - 00:00:%2:00").arg(i * 7, 2, 10, QLatin1Char('0')).arg(i * 7 + 5, 2, 10, QLatin1Char('0')));
        box.item(2)->setSelected(true);
        AttachSkinScrollBars(&box, LoadSkinBitmap(555, "sheet"));
        box.show();
        QCoreApplication::processEvents();
        // The selected row is on the band colour, the others on the body colour.
        const QImage shot = box.grab().toImage();
        // Reads a pixel near the right end of the row at half its height, where the short text
        // does not reach. The row's rectangle is in viewport coordinates and the shot is of the
        // whole box, hence the mapping.
        const auto rowPixel = [&](int row) {
            const QRect r = box.visualItemRect(box.item(row));
            return pixelAt(shot, box.viewport()->mapTo(&box, QPoint(r.right() - 4, r.center().y())));
        };
        EXPECT_EQ(rowPixel(2), QColor(0x46, 0x46, 0x46));
        EXPECT_EQ(rowPixel(0), QColor(0x31, 0x31, 0x31));
        pieces.push_back(controlPiece(QStringLiteral("list box"), box));

        // The five lines use the levels 0 to 4 once each, in mixed order. One of them has Cyrillic
        // letters and a tab, so the view's handling of both can be seen.
        CSkinLogView log(&host);
        log.setGeometry(0, 0, 420, 130);
        QPalette lp = log.palette();
        lp.setColor(QPalette::Base, QColor(0x1a, 0x1a, 0x1a));
        lp.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        log.setPalette(lp);
        (void)log.AddLine(QStringLiteral("/home/user/Videos/holiday.mp4"), 2);
        (void)log.AddLine(QStringLiteral("/home/user/Videos/holiday.mp4 -> holiday_cut.mp4"), 3);
        (void)log.AddLine(QStringLiteral("Не удалось открыть файл\tclip.ts"), 1);
        (void)log.AddLine(QStringLiteral("The output folder is almost full"), 4);
        (void)log.AddLine(QStringLiteral("Batch finished"), 0);
        AttachSkinScrollBars(&log, LoadSkinBitmap(555, "sheet"));
        log.show();
        QCoreApplication::processEvents();
        pieces.push_back(controlPiece(QStringLiteral("log view, five levels"), log));
        sheet.row(std::move(pieces));
    }

    sheet.title(QStringLiteral("CSkinListCtrl (as the split dialog sets it): ellipsis 1 and 6, two rows selected; CSkinListCtrlRecoverFiles with its open button 507"));
    {
        std::vector<Sheet::Piece> pieces;
        // Long and short paths together. The first two differ only at their very end, so the sheet
        // shows how much each ellipsis mode keeps of the part that matters.
        const QStringList paths{QStringLiteral("/home/user/Videos/2026/Summer holiday at the sea, part one.mp4"),
                                QStringLiteral("/home/user/Videos/2026/Summer holiday at the sea, part two.mkv"),
                                QStringLiteral("/media/card/DCIM/100GOPRO/GX010042.MP4"),
                                QStringLiteral("/home/user/short.ts"),
                                QStringLiteral("/home/user/Videos/Birthday party in the garden with everyone.avi")};
        const LOGFONTW verdana = platform::ui::MakeLogFont(QStringLiteral("Verdana"), -12);
        for (const int mode : {1, 6}) {
            CSkinListCtrl list(&host);
            list.setGeometry(0, 0, 300, 170);
            list.SetAlternateRows(false);
            list.SetBkColor(body);
            list.SetGridColor(body);
            (void)list.SetEllipsisMode(mode);
            list.SetFont(verdana);
            // Five rows of 34 make exactly the 170 pixels of the list's height.
            list.SetItemHeight(34);
            list.SetSelectedBkColor(band);
            list.SetTextColor(message);
            list.setHeaderHidden(true);
            list.InsertColumn(0, QStringLiteral("file name"), 300 - 14);
            for (int r = 0; r < paths.size(); ++r)
                list.InsertItem(r, paths[r]);
            // The title counts on both rows being selected after these two calls, which differ in
            // their last argument: true for the first row, false for the one added to it.
            list.SelectItem(1, 1, true);
            list.SelectItem(2, 1, false);
            AttachSkinScrollBars(&list, LoadSkinBitmap(555, "sheet"));
            list.show();
            QCoreApplication::processEvents();
            pieces.push_back(controlPiece(QStringLiteral("ellipsis %1").arg(mode), list));
        }
        CSkinListCtrlRecoverFiles recovery(&host);
        recovery.setGeometry(0, 0, 300, 170);
        recovery.SetBkColor(body);
        recovery.SetGridColor(body);
        (void)recovery.SetEllipsisMode(1);
        recovery.SetFont(verdana);
        recovery.SetItemHeight(34);
        recovery.SetSelectedBkColor(band);
        recovery.SetCellMargins(10, 10);
        recovery.SetTextColor(message);
        recovery.setHeaderHidden(true);
        recovery.InsertColumn(0, QStringLiteral("file name"), 300);
        for (const char *name : {"clip.cwp", "Default project.xtl", "holiday trip with the family.cwp", "joined.jxtl"})
            recovery.InsertItem(recovery.GetItemCount(), QString::fromLatin1(name));
        AttachSkinScrollBars(&recovery, LoadSkinBitmap(555, "sheet"));
        // Four rows of 34 take 136 of the 170 pixels, so the bar would not appear by itself; it is
        // forced on to show the open button beside it.
        recovery.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        recovery.show();
        QCoreApplication::processEvents();
        recovery.SelectItem(1, 1, true);
        // Comes after the list is shown and its events are processed, because the button is placed
        // by the row, and the row has its final place only then.
        recovery.ShowOpenButton(1);
        pieces.push_back(controlPiece(QStringLiteral("recovery list"), recovery));
        sheet.row(std::move(pieces));
    }

    const QString path = reviewPathAtRatio(QStringLiteral("controls-c"));
    EXPECT_TRUE(sheet.render().save(path)) << path.toStdString();
}
