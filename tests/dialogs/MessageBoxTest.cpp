/*
 * Scripted answers drive the small message boxes through real modal runs, checking their results,
 * captions, layout and dragging. A test queues its callback in a ModalScript before DoModal; the
 * callback runs while the box is open, so it can send keys, clicks and mouse events or measure the
 * live widgets. The value it returns ends the box when nothing inside did so earlier. The dragging
 * tests compare window positions before and after synthetic mouse events, for the box itself, its
 * owner and a child page.
 */
#include "DialogsTestSupport.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDlgSmallWnd.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace dialogs::test;
using platform::ui::Dialog;
using platform::ui::ModalScript;
using controls::CSkinStatic;

namespace {

enum class Box { Ok, YesNo, YesNoCancel };

// The default answer reaches the boxes by two routes, a public field on CDlgYesNo and a setter on
// CDlgYesNoCancel, and it is dropped for CDlgOK. It has to be in place before DoModal, so it is
// set here rather than in the callback.
std::unique_ptr<CDlgSmallWnd> makeBox(Box box, int defaultAnswer)
{
    switch (box) {
    case Box::Ok:
        return std::make_unique<CDlgOK>();
    case Box::YesNo: {
        auto b = std::make_unique<CDlgYesNo>();
        b->m_nDefaultAnswer = defaultAnswer;
        return b;
    }
    case Box::YesNoCancel: {
        auto b = std::make_unique<CDlgYesNoCancel>();
        b->SetDefaultAnswer(defaultAnswer);
        return b;
    }
    }
    // Every enumerator returns above, so this is reached only by a value outside the enum.
    return nullptr;
}

// How a row answers: a key (Qt key) or a button id.
struct AnswerRow
{
    const char *name;
    Box box;
    // What Enter should choose: 6 is IDYES and 7 is IDNO. The Ok rows carry a 7 that makeBox
    // ignores.
    int defaultAnswer;
    int qtKey;    // 0: click button
    int buttonId; // with qtKey 0
    int expected;
};

// The escape rows of the two question boxes use default 6, so their expected No or Cancel cannot
// have come from the default. In the last row the default is 2, which is IDCANCEL, yet Enter is
// expected to give No: only 6 turns Enter into Yes here.
const AnswerRow kAnswers[] = {
    {"ok button", Box::Ok, 7, 0, IDOK, IDOK},
    {"ok enter", Box::Ok, 7, Qt::Key_Return, 0, IDOK},
    {"ok escape", Box::Ok, 7, Qt::Key_Escape, 0, IDOK},
    {"yesno yes", Box::YesNo, 7, 0, 1001, IDYES},
    {"yesno no", Box::YesNo, 7, 0, 1019, IDNO},
    {"yesno escape", Box::YesNo, 6, Qt::Key_Escape, 0, IDNO},
    {"yesno enter default no", Box::YesNo, 7, Qt::Key_Return, 0, IDNO},
    {"yesno enter default yes", Box::YesNo, 6, Qt::Key_Return, 0, IDYES},
    {"ync yes", Box::YesNoCancel, 7, 0, 1001, IDYES},
    {"ync no", Box::YesNoCancel, 7, 0, 1019, IDNO},
    {"ync cancel", Box::YesNoCancel, 7, 0, 1125, IDCANCEL},
    {"ync escape", Box::YesNoCancel, 6, Qt::Key_Escape, 0, IDCANCEL},
    {"ync enter default no", Box::YesNoCancel, 7, Qt::Key_Return, 0, IDNO},
    {"ync enter default yes", Box::YesNoCancel, 6, Qt::Key_Return, 0, IDYES},
    {"ync enter other default", Box::YesNoCancel, 2, Qt::Key_Return, 0, IDNO},
};

} // namespace

TEST(MessageBoxes, AnswersByButtonAndKey)
{
    for (const AnswerRow &row : kAnswers) {
        SCOPED_TRACE(row.name);
        auto box = makeBox(row.box, row.defaultAnswer);
        ModalScript script;
        // The callback has to be queued first because DoModal does not return until the box has
        // ended. The 0 serves all three kinds of box, where the other tests pass the number of one
        // particular box.
        script.answerDialog(0, [&row](Dialog &d) {
            if (row.qtKey)
                key(d.GetWidget(), row.qtKey);
            else
                click(d, row.buttonId);
            // No row expects -5, so a key or click that fails to end the box shows up as a
            // mismatch below.
            return -5; // only used when nothing ended the box
        });
        EXPECT_EQ(box->DoModal(), row.expected);
    }
}

// No script exists here, so DoModal has to come back by itself. The results equal the Escape rows
// of the table: a box without a Cancel button falls back to No, and one with a single button to
// OK.
TEST(MessageBoxes, UnansweredBoxesGetTheirCancelAnswer)
{
    EXPECT_EQ(CDlgOK().DoModal(), IDOK);
    EXPECT_EQ(CDlgYesNo().DoModal(), IDNO);
    EXPECT_EQ(CDlgYesNoCancel().DoModal(), IDCANCEL);
}

TEST(MessageBoxes, CaptionsAreUpperCasedAndReplaceable)
{
    SkinRoot skin;
    CDlgYesNoCancel box;
    box.m_strMessage = QStringLiteral("\n\nSave changes to the project?");
    // Only the first caption is replaced; the other two show that the built-in captions stay. The
    // replacement is upper-cased too, "Save" becoming "SAVE".
    box.m_strYesCaption = QStringLiteral("Save");
    // Filled inside the callback, while the box's widgets exist, and compared after the box has
    // closed.
    QStringList captions;
    QString message;
    COLORREF messageColor = 0;
    {
        ModalScript script;
        script.answerDialog(507, [&](Dialog &d) {
            for (int id : {1001, 1019, 1125})
                captions << platform::ui::Window::WidgetText(d.GetDlgItem(id));
            message = box.GetMessageLabel()->GetText();
            (void)messageColor;
            return IDCANCEL;
        });
        box.DoModal();
    }
    EXPECT_EQ(captions, QStringList({QStringLiteral("SAVE"), QStringLiteral("NO"), QStringLiteral("CANCEL")}));
    // Unlike the captions, the message keeps its case and its two leading line breaks.
    EXPECT_EQ(message, box.m_strMessage);
}

TEST(MessageBoxes, LayoutFollowsTheSizeAndTheArt)
{
    SkinRoot skin;
    CDlgYesNo box;
    box.m_nHeight = 165;
    ModalScript script;
    script.answerDialog(276, [&](Dialog &d) {
        QWidget *w = d.GetWidget();
        EXPECT_EQ(w->size(), QSize(463, 165));
        QWidget *yes = d.GetDlgItem(1001);
        QWidget *no = d.GetDlgItem(1019);
        EXPECT_EQ(yes->size(), QSize(120, 34));
        // QRect::right() is x + width - 1, hence the + 1. With 463 / 2 = 231 the Yes button covers
        // x 110 to 229 and the No button starts at 232, a gap of two pixels around the middle.
        EXPECT_EQ(yes->geometry().right() + 1, 463 / 2 - 1);
        EXPECT_EQ(no->x(), 463 / 2 + 1);
        // The buttons hang from the bottom edge: at height 165 they end at 155, so another
        // m_nHeight moves them along.
        EXPECT_EQ(no->geometry().bottom() + 1, 165 - 10);
        // Inside the frame, with a margin on either side for a text that is not centred.
        EXPECT_EQ(d.GetDlgItem(1116)->geometry(), QRect(12, 22, 463 - 26, 165 - 96));
        return IDNO;
    });
    box.DoModal();
}

TEST(MessageBoxes, MissingArtLeavesEmptyButtonsOfTemplateSize)
{
    // The new directory holds no images, so the button cannot take its size from its art and has
    // to keep 120 by 34.
    platform::ui::Resources::SetRoot(clipwright::test::TestEnv::makeTempDir());
    CDlgOK box;
    ModalScript script;
    script.answerDialog(449, [](Dialog &d) {
        EXPECT_EQ(d.GetDlgItem(IDOK)->size(), QSize(120, 34));
        return IDOK;
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    // The root is set through a static call and would outlast this test, so it is replaced before
    // the test ends.
    platform::ui::Resources::SetRoot(QString());
}

TEST(MessageBoxes, ReviewImages)
{
    SkinRoot skin;
    FakeMainView view;
    // The same grey is searched for in the grabbed image below, which ties the message text to the
    // view's colour.
    view.colors[0] = RGB(230, 230, 230);
    CDlgOK ok;
    ok.m_strMessage = QStringLiteral("\nThe file could not be opened.");
    ok.m_bCenterText = true;
    CDlgYesNo yesNo;
    yesNo.m_strMessage = QStringLiteral("\nWould you like to delete backup project?");
    yesNo.m_bCenterText = true;
    CDlgYesNoCancel ync;
    ync.m_strMessage = QStringLiteral("\nDo you want to save changes to the project?");
    ync.m_strYesCaption = QStringLiteral("Save");
    ync.m_strNoCaption = QStringLiteral("Don't Save");
    ync.m_bCenterText = true;
    // Each box lays its buttons out side by side inside it and shows its message above them in the
    // view's text colour.
    const auto shoot = [](const char *name, int answer) {
        // The inner lambda copies name and answer, because it runs during DoModal, long after this
        // call of shoot has returned.
        return [name, answer](Dialog &d) {
            QWidget *w = d.GetWidget();
            saveReview(w, QString::fromLatin1(name));
            expectLaidOut(w, QString::fromLatin1(name));
            // Starting from the full height means that a box with no visible button leaves the
            // value unchanged and fails the EXPECT_LT below.
            int buttonsTop = w->height();
            for (QWidget *child : w->findChildren<QWidget *>())
                if (isButton(child) && child->isVisibleTo(w))
                    buttonsTop = std::min(buttonsTop, child->mapTo(w, QPoint(0, 0)).y());
            EXPECT_LT(buttonsTop, w->height()) << name;
            const QImage shot = w->grab().toImage();
            // The grab is measured in device pixels and buttonsTop in logical ones. At ratio 2 a
            // top of 140 becomes row 280 of the image; without the factor only part of the message
            // area would be searched.
            const int ratio = static_cast<int>(shot.devicePixelRatio());
            EXPECT_GT(countNear(shot.copy(0, 0, shot.width(), buttonsTop * ratio), QColor(230, 230, 230), 12), 50)
                << name;
            return answer;
        };
    };
    ModalScript script;
    script.answerDialog(449, shoot("box_ok", IDOK));
    script.answerDialog(276, shoot("box_yesno", IDNO));
    script.answerDialog(507, shoot("box_yesnocancel", 2));
    ok.DoModal();
    yesNo.DoModal();
    ync.DoModal();
}

// ---- dragging ----

namespace {

struct DragRow
{
    const char *name;
    bool fullScreen;
    bool tablet;
    QSize boxSize;
    QPoint cursorMove; // relative to the press point
    bool boxMoves;
    bool ownerFollows;
};

} // namespace

TEST(MovingDialogs, DragMovesTheBoxAndCentresTheOwner)
{
    const DragRow rows[] = {
        {"centred owner", false, false, {463, 183}, {30, 20}, true, true},
        {"full screen", true, false, {463, 183}, {30, 20}, true, false},
        {"tablet", false, true, {463, 183}, {30, 20}, true, false},
        {"box taller than owner", false, false, {463, 700}, {30, 20}, true, false},
    };
    for (const DragRow &row : rows) {
        SCOPED_TRACE(row.name);
        FakeMainView view;
        view.fullScreen = row.fullScreen;
        view.tablet = row.tablet;
        const QPoint ownerBefore = view.window.pos();
        CDlgOK box(&view.window);
        box.m_nHeight = row.boxSize.height();
        ModalScript script;
        script.answerDialog(449, [&](Dialog &d) {
            QWidget *w = d.GetWidget();
            const QPoint before = w->pos();
            const QPoint grab(200, 10);
            mouse(w, QEvent::MouseButtonPress, grab);
            mouse(w, QEvent::MouseMove, grab + row.cursorMove);
            const QPoint after = w->pos();
            // Mouse points are relative to the box, which has moved under the cursor. The cursor
            // went from (200, 10) to (230, 30); once the box has moved by (30, 20), the same
            // screen point is (200, 10) again.
            mouse(w, QEvent::MouseButtonRelease, grab + row.cursorMove - (after - before));
            EXPECT_EQ(after, before + row.cursorMove);
            if (row.ownerFollows) {
                // Centres agree to a pixel (integer halves; the test platform's window frame).
                const QPoint offset = w->frameGeometry().center() - view.window.frameGeometry().center();
                EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
                EXPECT_NE(view.window.pos(), ownerBefore);
            }
            else
                EXPECT_EQ(view.window.pos(), ownerBefore);
            // The release must clear the drag state, or later moves would go on dragging the box.
            EXPECT_FALSE(static_cast<CDlgOK &>(d).IsDragging());
            return IDOK;
        });
        box.DoModal();
    }
}

TEST(MovingDialogs, NoDragBelowTheWorkArea)
{
    CDlgOK box;
    ModalScript script;
    script.answerDialog(449, [&](Dialog &d) {
        QWidget *w = d.GetWidget();
        const QPoint before = w->pos();
        const QRect area = platform::ui::WorkArea(w->mapToGlobal(QPoint(5, 5)));
        mouse(w, QEvent::MouseButtonPress, QPoint(5, 5));
        // The first row below the work area is y + height, so this point lies five rows further
        // down. It is turned into box coordinates because the mouse events take those.
        const QPoint below = w->mapFromGlobal(QPoint(area.center().x(), area.y() + area.height() + 5));
        mouse(w, QEvent::MouseMove, below);
        EXPECT_EQ(w->pos(), before);
        // The box has not moved, so the release uses the same point without a correction.
        mouse(w, QEvent::MouseButtonRelease, below);
        return IDOK;
    });
    box.DoModal();
}

namespace {
// Gives the base class the number 449, the one the CDlgOK box uses as well, so the page can be
// created as a child.
class Page : public CDialogMovingParent
{
public:
    Page() : CDialogMovingParent(449) {}
};
} // namespace

TEST(MovingDialogs, ChildPageDragsItsParent)
{
    dialogs::RegisterDialogTemplates();
    CDlgOK wizard;
    ModalScript script;
    script.answerDialog(449, [&](Dialog &d) {
        Page page;
        EXPECT_TRUE(page.CreateChild(d.GetWidget()));
        page.GetWidget()->setGeometry(10, 10, 200, 100);
        QWidget *w = d.GetWidget();
        const QPoint before = w->pos();
        mouse(page.GetWidget(), QEvent::MouseButtonPress, QPoint(20, 20));
        mouse(page.GetWidget(), QEvent::MouseMove, QPoint(45, 35));
        // The page has travelled with its parent by now, yet the release repeats the local point
        // (45, 35). The parent must still be off by exactly (25, 15), so the release itself moves
        // nothing.
        mouse(page.GetWidget(), QEvent::MouseButtonRelease, QPoint(45, 35));
        EXPECT_EQ(w->pos(), before + QPoint(25, 15));
        EXPECT_EQ(page.GetWidget()->pos(), QPoint(10, 10));
        EXPECT_FALSE(page.IsDragging());
        EXPECT_FALSE(wizard.IsDragging());
        // The page is local to the callback and is taken down while its parent is still open.
        page.DestroyWindow();
        return IDOK;
    });
    wizard.DoModal();
}
