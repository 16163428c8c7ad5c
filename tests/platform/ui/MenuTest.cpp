/*
 * Follows menus from the shared Menu model to the Qt menu bar and back as commands. Changes to the
 * model have to show on the bar's actions, and a triggered action posts WM_COMMAND or
 * WM_SYSCOMMAND, which passes the pre-translators before it is handled. Commands then go to the
 * active view, the frame and the application object, in that order. Posted messages need the loop
 * to be pumped, so those tests wait before they compare. Popup menus shown at a point are answered
 * by a ModalScript instead of a user.
 */
#include "platform/ui/ApplicationBase.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;

namespace {

// File: Open (33122); Recent popup {57616, sep, 33176}; Save As (32772, grayed); sep; Exit (57665).
std::shared_ptr<Menu> fileMenu()
{
    // Every call builds new menus, so a test can change its copy freely. Positions in the result
    // are 0 Open, 1 the popup, 2 Save As, 3 the separator and 4 Exit.
    auto recent = std::make_shared<Menu>();
    recent->AppendMenu(MF_STRING, 57616, QStringLiteral("Recent File"));
    recent->AppendMenu(MF_SEPARATOR);
    recent->AppendMenu(MF_STRING, 33176, QStringLiteral("Clear History"));
    auto file = std::make_shared<Menu>();
    file->AppendMenu(MF_STRING, 33122, QStringLiteral("Open Media File..."));
    file->AppendPopup(QStringLiteral("Recent Files"), recent);
    // The shortcut after the tab is part of the item's text, and GetMenuString returns it too.
    file->AppendMenu(MF_STRING | MF_GRAYED, 32772, QStringLiteral("Save Media File As...\tCtrl + S"));
    file->AppendMenu(MF_SEPARATOR);
    file->AppendMenu(MF_STRING, 57665, QStringLiteral("Exit"));
    return file;
}

// A minimal widget that is also a Window, so it can be the frame's active view and take part in
// command routing.
class View : public QWidget, public Window
{
public:
    explicit View(QWidget *parent) : QWidget(parent) { Attach(this); }
};

} // namespace

TEST(Menu, StateByCommandIdAndPositionWithTheMissingItemValue)
{
    auto file = fileMenu();
    struct Row
    {
        UINT idOrPos, flags, state;
    };
    // For a popup the state holds the item count in the next byte above the flags. The recent menu
    // has three entries, separator included, hence 3 << 8.
    const Row rows[] = {
        {33122, MF_BYCOMMAND, MF_ENABLED},        {32772, MF_BYCOMMAND, MF_GRAYED},
        {33176, MF_BYCOMMAND, MF_ENABLED}, // found inside the popup
        {1, MF_BYPOSITION, MF_POPUP | (3u << 8)}, {3, MF_BYPOSITION, MF_SEPARATOR},
        {99, MF_BYPOSITION, kMenuStateMissing},   {4711, MF_BYCOMMAND, kMenuStateMissing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.idOrPos);
        EXPECT_EQ(file->GetMenuState(row.idOrPos, row.flags), row.state);
    }
    // A popup has no command id and answers with the missing value, whereas a separator answers 0.
    EXPECT_EQ(file->GetMenuItemID(1), kMenuStateMissing);
    EXPECT_EQ(file->GetMenuItemID(3), 0u);
    EXPECT_EQ(file->GetMenuItemID(4), 57665u);
    EXPECT_EQ(file->GetMenuString(32772, MF_BYCOMMAND), QStringLiteral("Save Media File As...\tCtrl + S"));

    // Checking and enabling return the state before the call, so the first call reports unchecked
    // and the second, which clears the mark, reports checked.
    EXPECT_EQ(file->CheckMenuItem(33122, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(file->CheckMenuItem(33122, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(file->EnableMenuItem(32772, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(file->EnableMenuItem(4711, MF_BYCOMMAND | MF_GRAYED), kMenuStateMissing);
    EXPECT_EQ(file->CheckMenuItem(4711, MF_BYCOMMAND | MF_CHECKED), kMenuStateMissing);
}

TEST(Menu, InsertDeleteAndReplaceItemsAndPopups)
{
    auto file = fileMenu();
    // By command, the new item goes in front of the named one: it takes position 4 and Exit moves
    // to 5.
    ASSERT_TRUE(file->InsertMenu(57665, MF_BYCOMMAND, 33034, QStringLiteral("Load Project...")));
    EXPECT_EQ(file->GetMenuItemID(4), 33034u);
    EXPECT_EQ(file->GetMenuItemID(5), 57665u);
    ASSERT_TRUE(file->RemoveMenu(33176, MF_BYCOMMAND)); // out of the popup
    // With Clear History gone, the popup counts two entries: Recent File and the separator.
    EXPECT_EQ(file->GetMenuState(1, MF_BYPOSITION), MF_POPUP | (2u << 8));
    auto languages = std::make_shared<Menu>();
    languages->AppendMenu(MF_STRING | MF_CHECKED, 41027, QStringLiteral("English"));
    // Replacing the popup swaps its whole contents: English can now be found by id, and 57616 from
    // the old popup cannot.
    ASSERT_TRUE(file->ModifyMenu(1, MF_BYPOSITION | MF_POPUP, 0, QStringLiteral("Languages"), languages));
    EXPECT_EQ(file->GetMenuState(41027, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(file->GetMenuState(57616, MF_BYCOMMAND), kMenuStateMissing);
    ASSERT_TRUE(file->ModifyMenu(33034, MF_BYCOMMAND, 33208, QStringLiteral("Save Project")));
    EXPECT_EQ(file->GetMenuState(33034, MF_BYCOMMAND), kMenuStateMissing);
    EXPECT_EQ(file->GetMenuString(33208, MF_BYCOMMAND), QStringLiteral("Save Project"));
    EXPECT_FALSE(file->RemoveMenu(4711, MF_BYCOMMAND));
    // An unknown command id makes the insert fail, but a position past the end, such as 100,
    // appends the item.
    EXPECT_FALSE(file->InsertMenu(4711, MF_BYCOMMAND, 1, QStringLiteral("x")));
    EXPECT_TRUE(file->InsertMenu(100, MF_BYPOSITION, 1, QStringLiteral("appended")));
    EXPECT_EQ(file->GetMenuItemID(file->GetMenuItemCount() - 1), 1u);
}

TEST(Menu, ChoosingAnItemPostsACommandRoutedViewFrameApplication)
{
    FrameWindow frame;
    auto *view = new View(&frame);
    frame.setCentralWidget(view);
    frame.SetActiveView(view);
    CommandTarget app;
    SetApplicationCommandTarget(&app);
    std::vector<std::string> handled;
    // Open is mapped in both the view and the frame, and the view has to win. Exit is mapped in
    // the frame alone and Save As in the application, which shows the two later stops.
    view->MapCommand(33122, [&] { handled.push_back("view"); });
    frame.MapCommand(33122, [&] { handled.push_back("frame"); });
    frame.MapCommand(57665, [&] { handled.push_back("frame-exit"); });
    app.MapCommand(32772, [&] { handled.push_back("app"); });
    // Save As starts out grayed, and triggering a disabled action does nothing. Without this
    // update handler its command would never arrive and the wait below would run out.
    view->MapUpdate(32772, [](CommandUI &ui) { ui.Enable(true); });
    std::vector<UINT> preTranslated;
    // Returning false lets the message go on to its handlers; the pre-translator just notes the
    // ids in the order they pass.
    const int token = MessageLoop::AddPreTranslator([&](Msg &msg) {
        if (msg.message == WM_COMMAND)
            preTranslated.push_back(LOWORD(msg.wParam));
        return false;
    });

    QMenuBar *bar = frame.menuBar();
    auto shared = std::make_shared<Menu>();
    shared->AppendPopup(QStringLiteral("&File"), fileMenu());
    frame.SetMenu(shared);
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu *file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow(); // runs the update handlers: the view enables Save As
    EXPECT_EQ(shared->GetMenuState(32772, MF_BYCOMMAND), MF_ENABLED);
    // Each action carries its command id as data. Triggering posts the command, so the handlers
    // run later, inside the wait.
    for (QAction *a : file->actions()) {
        if (a->data().toUInt() == 33122 || a->data().toUInt() == 32772 || a->data().toUInt() == 57665)
            a->trigger();
    }
    ASSERT_TRUE(MessageLoop::WaitPumping([&] { return handled.size() == 3; }, 2000));
    MessageLoop::RemovePreTranslator(token);
    // The command target is a local object, so it is unset before it goes out of scope.
    SetApplicationCommandTarget(nullptr);
    EXPECT_EQ(handled, (std::vector<std::string>{"view", "app", "frame-exit"}));
    EXPECT_EQ(preTranslated, (std::vector<UINT>{33122, 32772, 57665}));

    // Showing and refreshing again and again does not pile up Qt menus.
    for (int i = 0; i < 5; ++i) {
        emit bar->actions()[0]->menu()->aboutToShow();
        // Position 0 is the File popup on the bar itself, so this changes a top-level entry, not a
        // command inside a submenu.
        shared->EnableMenuItem(0, MF_BYPOSITION | MF_GRAYED);
        shared->EnableMenuItem(0, MF_BYPOSITION | MF_ENABLED);
    }
    // Menus released with deleteLater exist until this event is processed; without this step they
    // would still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The search goes through nested children, so File and its recent submenu already account for
    // two.
    EXPECT_LE(bar->findChildren<QMenu *>().size(), 3);
}

TEST(Menu, ASubmenuCommandChangedThroughTheBarKeepsTheBarsMenus)
{
    // The bar's menus are not made again: the command's action follows the change in place.
    const struct
    {
        const char *change;
        std::function<void(Menu &)> apply;
        std::function<bool(const QAction &)> shows;
    } rows[] = {
        {"enabled", [](Menu &m) { m.EnableMenuItem(32772, MF_BYCOMMAND | MF_ENABLED); },
         [](const QAction &a) { return a.isEnabled(); }},
        {"text", [](Menu &m) { m.SetMenuItemText(32772, MF_BYCOMMAND, QStringLiteral("Save Copy As")); },
         [](const QAction &a) { return a.text() == QStringLiteral("Save Copy As"); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.change);
        FrameWindow frame;
        auto shared = std::make_shared<Menu>();
        shared->AppendPopup(QStringLiteral("&File"), fileMenu());
        frame.SetMenu(shared);
        QMenuBar *bar = frame.menuBar();
        ASSERT_EQ(bar->actions().size(), 1);
        // QPointer turns null once the menu is deleted, which is how a rebuilt bar is noticed.
        // Deferred deletions have to be flushed before it is checked.
        const QPointer<QMenu> file = bar->actions()[0]->menu();
        ASSERT_FALSE(file.isNull());
        row.apply(*shared);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(file.isNull()) << "the bar's menu was made again";
        const QAction *saveAs = nullptr;
        for (const QAction *a : file->actions())
            if (a->data().toUInt() == 32772)
                saveAs = a;
        ASSERT_NE(saveAs, nullptr);
        // Save As starts grayed and with another text, so either check can pass only if the change
        // reached the action.
        EXPECT_TRUE(row.shows(*saveAs));
    }
}

// Submenu commands enabled or greyed in a batch reach the bar's actions when the outer batch ends,
// each in its last state; the bar's menus are not made again.
TEST(Menu, BatchedEnablesReachTheBarWhenTheOuterBatchEnds)
{
    FrameWindow frame;
    auto shared = std::make_shared<Menu>();
    shared->AppendPopup(QStringLiteral("&File"), fileMenu());
    frame.SetMenu(shared);
    const QPointer<QMenu> file = frame.menuBar()->actions()[0]->menu();
    ASSERT_FALSE(file.isNull());
    // Reads the state from the Qt action on the bar, not from the Menu, because the Menu may
    // already be ahead of the bar during a batch.
    const auto enabled = [&file](UINT id) {
        for (const QAction *a : file->actions())
            if (a->data().toUInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no action " << id;
        return false;
    };
    {
        // The batch lasts as long as this object, so the braces set where each one ends.
        const Menu::EnableBatch outer(*shared);
        {
            const Menu::EnableBatch inner(*shared);
            shared->EnableMenuItem(32772, MF_BYCOMMAND | MF_ENABLED);
            shared->EnableMenuItem(33122, MF_BYCOMMAND | MF_GRAYED);
        }
        EXPECT_FALSE(enabled(32772)) << "the inner batch's end leaves the bar to the outer one";
        EXPECT_TRUE(enabled(33122));
        // Greyed in the inner batch and enabled again here: the last state counts, so Open must
        // end up enabled on the bar.
        shared->EnableMenuItem(33122, MF_BYCOMMAND | MF_ENABLED);
        shared->EnableMenuItem(57665, MF_BYCOMMAND | MF_GRAYED);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(file.isNull()) << "the bar's menu was made again";
    EXPECT_TRUE(enabled(32772));
    EXPECT_TRUE(enabled(33122));
    EXPECT_FALSE(enabled(57665));
}

TEST(Menu, SystemMenuItemsPostSysCommandsAndPopupMenusAreScripted)
{
    FrameWindow frame;
    auto shared = std::make_shared<Menu>();
    shared->AppendPopup(QStringLiteral("&File"), fileMenu());
    frame.SetMenu(shared);
    frame.GetSystemMenu()->AppendMenu(MF_STRING, 43434, QStringLiteral("Info..."));
    // After this the system menu stands on the bar as a second entry, next to File.
    frame.DrawMenuBar();
    std::vector<WPARAM> sys;
    ASSERT_EQ(frame.menuBar()->actions().size(), 2);
    QMenu *sysMenu = frame.menuBar()->actions()[1]->menu();
    emit sysMenu->aboutToShow();
    ASSERT_EQ(sysMenu->actions().size(), 1);
    const int token = MessageLoop::AddPreTranslator([&](Msg &msg) {
        if (msg.message == WM_SYSCOMMAND)
            sys.push_back(msg.wParam);
        return false;
    });
    sysMenu->actions()[0]->trigger();
    MessageLoop::WaitPumping([&] { return !sys.empty(); }, 2000);
    EXPECT_EQ(sys, std::vector<WPARAM>{43434});

    ModalScript script;
    // The system menu shown at a point (Alt+Space) posts its choice as a system command too.
    script.answerPopupMenu(43434);
    // The choice comes back as the return value and is posted as well, so the list grows to two
    // entries.
    EXPECT_EQ(TrackPopupMenu(*frame.GetSystemMenu(), QPoint(10, 10), frame.GetSafeHwnd(), false), 43434u);
    MessageLoop::WaitPumping([&] { return sys.size() == 2; }, 2000);
    // The pre-translator refers to the local list, so it has to be removed before the list goes
    // away.
    MessageLoop::RemovePreTranslator(token);
    EXPECT_EQ(sys, (std::vector<WPARAM>{43434, 43434}));

    script.answerPopupMenu(33176);
    auto menu = fileMenu();
    EXPECT_EQ(TrackPopupMenu(*menu, QPoint(10, 10), frame.GetSafeHwnd(), true), 33176u);
    EXPECT_EQ(TrackPopupMenu(*menu, QPoint(10, 10), frame.GetSafeHwnd(), true), 0u); // unanswered: dismissed
}

TEST(Menu, AcceleratorTableFindsByKeyAndModifiers)
{
    // Modifiers must match exactly: D alone and Ctrl+D are different commands, and Shift+D finds
    // nothing, which is 0, instead of falling back to plain D.
    AcceleratorTable table({{FVIRTKEY, 'D', 33011}, {FVIRTKEY | FCONTROL, 'D', 33237}, {FVIRTKEY, 0x20, 32794}});
    EXPECT_EQ(table.Find('D', 0), 33011u);
    EXPECT_EQ(table.Find('D', FCONTROL), 33237u);
    EXPECT_EQ(table.Find('D', FSHIFT), 0u);
    EXPECT_EQ(table.Find(0x20, 0), 32794u);
}

TEST(Menu, MenuResourcesByIdAndTheApplicationObjectAsLastStop)
{
    // What gets registered is a function that builds the menu, not a menu. LoadMenu gives a new
    // one per call, so renaming an item in one leaves the other unchanged.
    MenuResources::Register(232, [] {
        auto tray = std::make_shared<Menu>();
        tray->AppendMenu(MF_STRING, 32869, QStringLiteral("Show Program"));
        tray->AppendMenu(MF_STRING, 32872, QStringLiteral("Exit Program"));
        return tray;
    });
    auto a = MenuResources::LoadMenu(232);
    auto b = MenuResources::LoadMenu(232);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get()); // each load is a fresh menu
    a->SetMenuItemText(32869, MF_BYCOMMAND, QStringLiteral("Programm zeigen"));
    EXPECT_EQ(b->GetMenuString(32869, MF_BYCOMMAND), QStringLiteral("Show Program"));
    // An id that was never registered gives a null pointer, so callers have to check before using
    // the result.
    EXPECT_EQ(MenuResources::LoadMenu(4711), nullptr);

    // The object is not passed to SetApplicationCommandTarget here, yet it receives both the
    // command and the message below.
    struct App : ApplicationBase
    {
        int exits = 0;
        bool eatClicks = true;
        bool PreTranslateMessage(Msg &msg) override { return eatClicks && msg.message == WM_USER + 77; }
    } app;
    app.MapCommand(32872, [&] { ++app.exits; });
    FrameWindow frame;
    // The frame has no handler for 32872, so the command falls through to the application. Routing
    // is direct, without posting, so the count can be checked at once.
    EXPECT_TRUE(frame.RouteCommand(32872, 0));
    EXPECT_EQ(app.exits, 1);
    Msg msg{frame.GetSafeHwnd(), WM_USER + 77, 0, 0};
    // True means the message was consumed, here by the application object's PreTranslateMessage.
    EXPECT_TRUE(MessageLoop::PreTranslate(msg));
}
