// The in-window menu bar: Alt and the arrow keys, the Alt-letter map, switching popups with the
// mouse, the bar height.
#include "controls/CNewFrameExWnd.h"

#include "ControlsTestSupport.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

#include <QMenu>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

// Feeds key messages and a mouse move to a frame window with a menu bar, then reads which item is
// highlighted and which is open, -1 meaning none. A Frame builds the window around a menu from
// this helper, which has titles for at most seven items. Opening and switching popups is checked
// after pending events have run, so the tests pump between an action and its check.
std::shared_ptr<Menu> mainMenu(int items)
{
    static const char *kTitles[] = {"&File", "&Edit", "&View", "&Navigation", "&Control", "&Tools", "&Help"};
    auto menu = std::make_shared<Menu>();
    for (int i = 0; i < items; ++i) {
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, 40000 + static_cast<UINT>(i), QStringLiteral("Item %1").arg(i));
        menu->AppendPopup(QLatin1String(kTitles[i]), popup);
    }
    return menu;
}

struct Frame
{
    CNewFrameExWnd frame;
    QWidget central;
    explicit Frame(int items)
    {
        frame.setCentralWidget(&central);
        frame.SetBarMenu(mainMenu(items));
        frame.resize(640, 400);
        frame.show();
        QCoreApplication::processEvents();
    }
    // An open popup is hidden while the frame still exists. QMainWindow owns its central widget,
    // but here that widget is a plain member, so it is taken back before the frame can delete it.
    ~Frame()
    {
        if (QMenu *open = frame.GetMenuBar()->OpenPopup())
            open->hide();
        frame.takeCentralWidget();
    }
    // Hands the message straight to the frame's pre-translation, so no keyboard focus is needed.
    // The result is true when the frame consumed the key.
    bool key(UINT message, UINT vk)
    {
        Msg msg{frame.GetSafeHwnd(), message, vk, 0};
        return frame.PreTranslateMessage(msg);
    }
    CNewMenuBarEx &bar() { return *frame.GetMenuBar(); }
};

} // namespace

TEST(MenuBar, AltHighlightsFileDownOpensItEscClears)
{
    Frame f(7);
    ASSERT_EQ(f.bar().GetItemCount(), 7);
    EXPECT_TRUE(f.key(WM_SYSKEYUP, VK_MENU)); // eaten: no system menu mode
    EXPECT_EQ(f.bar().GetHotItem(), 0);
    EXPECT_EQ(f.bar().GetOpenItem(), -1);
    f.key(WM_SYSKEYUP, VK_ESCAPE);
    EXPECT_EQ(f.bar().GetHotItem(), -1);

    f.key(WM_SYSKEYUP, VK_MENU);
    EXPECT_TRUE(f.key(WM_KEYDOWN, VK_RIGHT));
    EXPECT_EQ(f.bar().GetHotItem(), 1);
    EXPECT_TRUE(f.key(WM_KEYDOWN, VK_LEFT));
    EXPECT_EQ(f.bar().GetHotItem(), 0);
    EXPECT_FALSE(f.key(WM_KEYDOWN, VK_LEFT)); // nothing before File
    EXPECT_TRUE(f.key(WM_KEYDOWN, VK_DOWN));
    EXPECT_EQ(f.bar().GetOpenItem(), 0);
    ASSERT_NE(f.bar().OpenPopup(), nullptr);
    EXPECT_TRUE(f.bar().OpenPopup()->isVisible());
    f.bar().OpenPopup()->hide(); // the popup closes: neither hot nor open
    EXPECT_EQ(f.bar().GetOpenItem(), -1);
    EXPECT_EQ(f.bar().GetHotItem(), -1);
}

TEST(MenuBar, AltLettersOpenFixedItems)
{
    {
        Frame f(7);
        // N belongs to the fourth title, index 3, and H to the seventh, index 6.
        EXPECT_TRUE(f.key(WM_SYSKEYDOWN, 'N'));
        Recorder::pump();
        EXPECT_EQ(f.bar().GetOpenItem(), 3);
        // Another letter while a menu is open closes it and opens the other.
        EXPECT_TRUE(f.key(WM_SYSKEYDOWN, 'H'));
        Recorder::pump();
        EXPECT_EQ(f.bar().GetOpenItem(), 6);
    }
    Frame three(3);
    // With three items there is no index 3: the letter is still consumed but nothing opens. Q has
    // no item in the map and is passed on.
    EXPECT_TRUE(three.key(WM_SYSKEYDOWN, 'N'));
    Recorder::pump();
    EXPECT_EQ(three.bar().GetOpenItem(), -1);
    EXPECT_FALSE(three.key(WM_SYSKEYDOWN, 'Q'));
}

TEST(MenuBar, MovingOntoEditWhileFileIsOpenSwitches)
{
    Frame f(7);
    ASSERT_EQ(f.bar().OpenItem(0), 1);
    QMenu *file = f.bar().OpenPopup();
    ASSERT_NE(file, nullptr);
    const QRect edit = f.bar().ItemRect(1);
    QWidget *barWidget = f.frame.menuBar();
    const QPoint global = barWidget->mapToGlobal(edit.center());
    // While a popup is open Qt sends mouse moves to it, so the event goes to the File popup, with
    // the centre of Edit converted to that popup's coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(file->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(file, &move);
    Recorder::pump();
    EXPECT_EQ(f.bar().GetOpenItem(), 1);
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(f.frame.SendMessage(WM_MENUBAR_HIT_TEST, 0, MAKEPOINTLPARAM(edit.center().x(), edit.center().y())), 1);
    EXPECT_EQ(f.frame.SendMessage(WM_MENUBAR_GET_OPEN), 1);
    // Index 7 is one past the last of seven items; both calls refuse it by returning 0.
    EXPECT_EQ(f.bar().OpenItem(7), 0);
    EXPECT_EQ(f.bar().SetHotItem(7), 0);
}

TEST(MenuBar, TheClientAreaStartsOneBarHeightLower)
{
    Frame f(7);
    EXPECT_EQ(f.central.y(), 29);
    f.bar().SetBarHeight(44);
    // One pixel more makes this a real resize, since Qt sends no resize event for an unchanged
    // size. The new bar height then shows in the layout.
    f.frame.resize(640, 401);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.central.y(), 44);
    EXPECT_EQ(f.bar().ItemRect(0).height(), 44);
    f.frame.SetBarOn(false);
    EXPECT_EQ(f.frame.GetMenuBar(), nullptr);
    // The bar must be back before the test ends, because the destructor of Frame calls through
    // GetMenuBar(), which is null while the bar is off.
    f.frame.SetBarOn(true);
}
