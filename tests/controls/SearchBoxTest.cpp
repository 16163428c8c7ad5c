// The search box: the callback hears every change, the buttons and the cue follow the text and the
// focus.
#include "ControlsTestSupport.h"
#include "controls/CSkinSearchCtrl.h"

#include <QKeyEvent>

using namespace controls;
using namespace controls::test;

namespace {

// Clicks and types into a search box and checks three things together: the texts handed to the
// callback, which of the two buttons is visible, and whether the edit or the cue label is showing.
// This receiver keeps the texts in order, so a test can compare the whole history or just the
// latest one. The fixture places the box beside another focusable widget in a recording parent,
// which gives the focus somewhere to go.
struct Heard : ISkinSearchCtrlCB
{
    std::vector<QString> texts;
    void OnSearchTextChanged(CSkinSearchCtrl *, QString text) override { texts.push_back(std::move(text)); }
};

// The event goes straight to the given widget. An edit inserts the text carried by the press, so a
// key such as Backspace is sent without any.
void key(QWidget *w, Qt::Key k, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

struct SearchFixture : ::testing::Test
{
    SkinRoot skin{programSkin()};
    Recorder host;
    QWidget other{&host};
    CSkinSearchCtrl box{&host};
    Heard heard;

    void SetUp() override
    {
        box.SetBackgroundBitmap(568, 12, 1, 12, 567, 569);
        box.Create(QRect(10, 10, 240, 28), 1200);
        box.SetCallback(&heard);
        other.setFocusPolicy(Qt::StrongFocus);
        other.setGeometry(10, 100, 50, 20);
        host.show();
        // Qt gives keyboard focus within the active window, so the checks of gained and lost focus
        // depend on this.
        QApplication::setActiveWindow(&host);
    }
    // Tests both halves, so a state with edit and cue visible together does not pass. isVisible()
    // also needs the parent to be shown.
    bool editing() { return box.GetEditHwnd()->isVisible() && !box.GetCueLabel()->isVisible(); }
    bool searchShown() { return box.GetSearchButton()->isVisible() && !box.GetClearButton()->isVisible(); }
};

} // namespace

TEST_F(SearchFixture, IdleUntilClickedThenEveryKeyReachesTheCallback)
{
    EXPECT_FALSE(editing());
    EXPECT_TRUE(box.GetCueLabel()->isVisible());
    EXPECT_EQ(box.GetCueLabel()->GetText(), QStringLiteral("Enter the title"));
    EXPECT_EQ(box.GetSearchButton()->GetTooltipText(), QStringLiteral("Search"));
    EXPECT_EQ(box.GetClearButton()->GetTooltipText(), QStringLiteral("Clear"));
    EXPECT_TRUE(searchShown());

    press(&box, QPoint(20, 14));
    release(&box, QPoint(20, 14));
    ASSERT_TRUE(editing());
    EXPECT_TRUE(box.GetEditHwnd()->hasFocus());

    key(box.GetEditHwnd(), Qt::Key_A, QStringLiteral("a"));
    ASSERT_EQ(heard.texts, (std::vector<QString>{QStringLiteral("a")}));
    EXPECT_FALSE(searchShown());
    EXPECT_TRUE(box.GetClearButton()->isVisible());

    key(box.GetEditHwnd(), Qt::Key_Backspace);
    ASSERT_EQ(heard.texts.size(), 2u);
    // Deleting the last character is a change too: the callback hears an empty text, and the
    // search button takes the place of the clear button.
    EXPECT_EQ(heard.texts.back(), QString());
    EXPECT_TRUE(searchShown());
    EXPECT_EQ(box.GetText(), QString());
}

TEST_F(SearchFixture, ClearEmptiesTheTextAndKeepsTheFocus)
{
    press(&box, QPoint(20, 14));
    // Text inserted by code reaches the callback just as typed text does.
    box.GetEditHwnd()->insert(QStringLiteral("cat"));
    ASSERT_EQ(heard.texts.back(), QStringLiteral("cat"));
    CSkinButton *clear = box.GetClearButton();
    const QPoint mid(clear->width() / 2, clear->height() / 2);
    press(clear, mid);
    release(clear, mid);
    EXPECT_EQ(heard.texts.back(), QString());
    EXPECT_EQ(box.GetText(), QString());
    // Clicking the clear button does not cost the edit its focus, so the user can go on typing.
    EXPECT_TRUE(box.GetEditHwnd()->hasFocus());
    EXPECT_TRUE(editing());
    EXPECT_TRUE(searchShown());

    // Leaving the empty field brings the cue back, and the parent hears of it.
    other.setFocus();
    EXPECT_FALSE(editing());
    // A single notification in the whole test also shows that the click on the clear button sent
    // none.
    EXPECT_EQ(host.count(WM_EDIT_FOCUS_LOST), 1);
}

TEST_F(SearchFixture, LeavingWithTextKeepsTheEditAndDisablingClearsIt)
{
    press(&box, QPoint(20, 14));
    box.GetEditHwnd()->insert(QStringLiteral("dog"));
    other.setFocus();
    // Losing the focus ends editing just for an empty field; with text in it the edit stays
    // visible.
    EXPECT_TRUE(editing());
    EXPECT_EQ(box.GetText(), QStringLiteral("dog"));

    box.Enable(false);
    // Disabling drops the text and reports that to the callback, so a listener does not keep
    // filtering by "dog".
    EXPECT_EQ(heard.texts.back(), QString());
    EXPECT_FALSE(editing());
    EXPECT_TRUE(box.GetCueLabel()->isVisible());
    EXPECT_FALSE(box.GetSearchButton()->isEnabled());

    // A click on a disabled box starts no editing.
    press(&box, QPoint(20, 14));
    EXPECT_FALSE(editing());
    // Enabling alone does not start editing; it takes the click that follows.
    box.Enable(true);
    press(&box, QPoint(20, 14));
    EXPECT_TRUE(editing());
}
