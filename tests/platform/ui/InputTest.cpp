/*
 * Checks how Qt key and mouse events become Windows messages, and how key codes, scan codes and
 * key names convert into one another. The input tests send synthetic events to an InputWindow,
 * which records what its WindowProc receives, so order, target and parameters can be compared
 * afterwards. Its settings steer the path: busy drops messages before they are dispatched, and
 * hitTest decides whether a press belongs to the client area or to the caption. The events are
 * sent synchronously, so the records can be read as soon as a helper returns.
 */
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include "common/LiveKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace platform::ui;

namespace {

// Plays every window role in these tests, from frame to child button. It records input,
// mouse-leave and focus messages and then hands them to the base class, so default handling still
// takes place.
class InputWindow : public QWidget, public Window
{
public:
    explicit InputWindow(QWidget *parent = nullptr) : QWidget(parent) { Attach(this); }
    struct Seen
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;
    LRESULT hitTest = HTCLIENT;
    bool busy = false;
    // Ctrl and Shift as GetKeyState answered while the last key or mouse message was handled.
    bool ctrlHeld = false;
    bool shiftHeld = false;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Answered before the recording below, so hit-test queries never show up in seen and don't
        // disturb the expected counts.
        if (message == WM_NCHITTEST)
            return hitTest;
        // The key range runs from WM_KEYDOWN to WM_SYSCHAR and so takes in key releases and
        // characters. WM_MOUSELEAVE lies outside the mouse range, which is why it is named
        // separately further down.
        const bool input =
            (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYDOWN && message <= WM_SYSCHAR);
        if (input) {
            // A negative result means the key is down. It has to be read here, during handling,
            // because the tests compare the state that belongs to this very message.
            ctrlHeld = GetKeyState(VK_CONTROL) < 0;
            shiftHeld = GetKeyState(VK_SHIFT) < 0;
        }
        if (input || message == WM_MOUSELEAVE || message == WM_SETFOCUS || message == WM_KILLFOCUS)
            seen.push_back({message, wParam, lParam});
        return Window::WindowProc(message, wParam, lParam);
    }
    // Returning true consumes the message before WindowProc sees it. The button range spans the
    // left, right and middle buttons; mouse moves and WM_CHAR are not listed.
    bool PreTranslateMessage(Msg &msg) override
    {
        // The frame's rule: while busy, keys and mouse buttons aimed at its windows are dropped.
        return busy && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
                        (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK));
    }
};

// Sends one left-button event, with the global position worked out from where the widget is now.
// For a release, pass Qt::NoButton as held, since Qt reports the buttons still down after the
// event. The static stamp gives successive calls different, rising timestamps.
void click(QWidget *w, QPoint local, QEvent::Type type = QEvent::MouseButtonPress,
           Qt::MouseButtons held = Qt::LeftButton)
{
    static quint64 stamp = 1000;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, held, Qt::NoModifier);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
}

// The text is empty by default, so a press gives just its key message; pass text to get a
// character message as well.
void key(QWidget *w, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress,
         const QString &text = QString())
{
    QKeyEvent e(type, qtKey, mods, text);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(Keyboard, VirtualKeysMapBothWays)
{
    struct Row
    {
        int qt;
        Qt::KeyboardModifiers mods;
        UINT vk;
    };
    // Keypad rows show why the modifier matters: Key_7 alone is '7', but with KeypadModifier it is
    // 0x67. The way back has to report that difference through the keypad flag.
    const Row rows[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_7, Qt::KeypadModifier, 0x67},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Space, Qt::NoModifier, VK_SPACE},
        {Qt::Key_Delete, Qt::NoModifier, VK_DELETE},
        {Qt::Key_F1, Qt::NoModifier, VK_F1},
        {Qt::Key_F12, Qt::NoModifier, VK_F12},
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.vk);
        EXPECT_EQ(VirtualKeyFromQt(row.qt, row.mods), row.vk);
        bool keypad = false;
        EXPECT_EQ(QtKeyFromVirtualKey(row.vk, &keypad), row.qt);
        EXPECT_EQ(keypad, row.mods.testFlag(Qt::KeypadModifier));
    }
    // Keys without a counterpart give 0 in one direction and Key_unknown in the other.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_unknown, Qt::NoModifier), 0u);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF), int(Qt::Key_unknown));
}

TEST(Keyboard, KeyLParamCarriesScanCodeExtendedAndTransitionBits)
{
    struct Row
    {
        UINT vk;
        bool keypad, release, repeat, alt;
        std::uint32_t lParam;
    };
    // The low word is the repeat count, bits 16 to 23 the scan code, bit 24 extended, bit 29 Alt,
    // bit 30 the previous state and bit 31 the transition. So 0xC1530001 reads as bits 31, 30 and
    // 24 set, scan code 0x53 and count 1.
    const Row rows[] = {
        {'A', false, false, false, false, 0x001E0001u},      // plain key down
        {VK_RIGHT, false, false, false, false, 0x014D0001u}, // extended arrow
        {VK_RIGHT, true, false, false, false, 0x004D0001u},  // the keypad's arrow is not extended
        {VK_DELETE, false, true, false, false, 0xC1530001u}, // release: previous state and transition
        {VK_RETURN, true, false, false, false, 0x011C0001u}, // keypad Enter is extended
        {VK_F1 + 3, false, false, false, true, 0x203E0001u}, // Alt+F4: context bit 29
        {VK_SPACE, false, false, true, false, 0x40390001u},  // auto-repeat: previous state set
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.vk);
        // The cast keeps the low 32 bits, so a release value with bit 31 set compares as an
        // unsigned number whatever the sign of the LPARAM.
        EXPECT_EQ(static_cast<std::uint32_t>(KeyLParam(row.vk, row.keypad, row.release, row.repeat, row.alt)),
                  row.lParam);
    }
    // Bit 6 of the scan code separates keys stored in hotkey words (e.g. arrows 0x48.. from letters).
    EXPECT_TRUE(ScanCodeOf(VK_UP, false).code & 0x40);
    EXPECT_FALSE(ScanCodeOf('Q', false).code & 0x40);
}

TEST(Input, MouseAndKeyMessagesReachTheWindowWithWindowsParameters)
{
    InputWindow top;
    top.resize(200, 100);
    top.show();
    click(&top, QPoint(12, 34));
    key(&top, Qt::Key_Right);
    key(&top, Qt::Key_Right, Qt::NoModifier, QEvent::KeyRelease);
    ASSERT_EQ(top.seen.size(), 3u);
    EXPECT_EQ(top.seen[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(top.seen[0].wParam, MK_LBUTTON);
    // The point is packed into one value with x in the low word and y in the high word: (12, 34)
    // is 0x0022000C.
    EXPECT_EQ(GET_X_LPARAM(top.seen[0].lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(top.seen[0].lParam), 34);
    EXPECT_EQ(top.seen[1].message, WM_KEYDOWN);
    EXPECT_EQ(top.seen[1].wParam, VK_RIGHT);
    EXPECT_EQ(top.seen[2].message, WM_KEYUP);
    // Release sets bits 31 and 30, the arrow adds the extended bit 24, and 0x4D is its scan code.
    EXPECT_EQ(static_cast<std::uint32_t>(top.seen[2].lParam), 0xC14D0001u);
}

TEST(Input, BusyFrameSwallowsInputToItsChildrenAndDisabledOwnersBlockWithoutGreyingChildren)
{
    InputWindow frame;
    // The children belong to their Qt parents and are deleted with the frame, so they are not
    // freed here.
    auto *view = new InputWindow(&frame);
    auto *button = new InputWindow(view);
    frame.resize(300, 200);
    view->setGeometry(0, 0, 300, 200);
    button->setGeometry(10, 10, 50, 20);
    frame.show();

    frame.busy = true;
    // The press is aimed at the button, whose own busy is false; it is the frame's
    // pre-translation, further up the parent chain, that drops it.
    click(button, QPoint(5, 5));
    EXPECT_TRUE(button->seen.empty());
    frame.busy = false;
    click(button, QPoint(5, 5));
    ASSERT_EQ(button->seen.size(), 1u);
    EXPECT_TRUE(view->seen.empty()); // not propagated to the parent window as well

    // EnableWindow returns whether the window was disabled before the call: false here, and true
    // when it is enabled again below.
    EXPECT_FALSE(view->EnableWindow(false));
    EXPECT_FALSE(view->IsWindowEnabled());
    EXPECT_TRUE(button->IsWindowEnabled()); // the child keeps its own state
    click(button, QPoint(5, 5));
    EXPECT_EQ(button->seen.size(), 1u); // but gets no input
    EXPECT_TRUE(view->EnableWindow(true));
    click(button, QPoint(5, 5));
    EXPECT_EQ(button->seen.size(), 2u);
}

TEST(Input, CaptionHitTestDragsTheWindow)
{
    InputWindow top;
    top.setGeometry(100, 100, 200, 100);
    top.show();
    top.hitTest = HTCAPTION;
    const QPoint start = top.pos();
    click(&top, QPoint(20, 20));
    {
        static quint64 stamp = 5000;
        // The press was at (20, 20), so this move asks for a shift of (30, 15).
        const QPoint to(20 + 30, 20 + 15);
        QMouseEvent e(QEvent::MouseMove, QPointF(to), QPointF(top.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        e.setTimestamp(++stamp);
        QApplication::sendEvent(&top, &e);
    }
    // The window has already moved, so the same local point now lies (30, 15) further on the
    // screen. The release must not add that distance a second time.
    click(&top, QPoint(50, 35), QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(top.pos(), start + QPoint(30, 15));
    EXPECT_TRUE(top.seen.empty()); // the press went to the caption, not the client area
}

TEST(Input, AClickTakenByAChildWindowDoesNotDragItsParent)
{
    InputWindow dialog;
    dialog.setGeometry(100, 100, 200, 100);
    dialog.hitTest = HTCAPTION; // dragged from anywhere on its surface
    auto *button = new InputWindow(&dialog);
    button->setGeometry(10, 10, 50, 20);
    dialog.show();
    const QPoint start = dialog.pos();
    click(button, QPoint(5, 5)); // the button asks for the default handling: Qt passes it up
    ASSERT_EQ(button->seen.size(), 1u);
    {
        static quint64 stamp = 9000;
        // Had the press started a drag, this move from (5, 5) would have shifted the dialog by
        // (35, 25).
        const QPoint to(40, 30);
        QMouseEvent e(QEvent::MouseMove, QPointF(to), QPointF(button->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        e.setTimestamp(++stamp);
        QApplication::sendEvent(button, &e);
    }
    click(button, QPoint(40, 30), QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(dialog.pos(), start);
}

TEST(Keyboard, KeyNamesForMenusAndTooltips)
{
    EXPECT_EQ(KeyName(VK_F1 + 4), QStringLiteral("F5"));
    EXPECT_EQ(KeyName('N'), QStringLiteral("N"));
    EXPECT_EQ(KeyName(VK_ADD), QStringLiteral("Num +"));
    // Just the existence of a name is checked, not its wording.
    EXPECT_FALSE(KeyName(VK_DELETE).isEmpty());
    EXPECT_TRUE(KeyName(0xFF).isEmpty());
}

TEST(Input, TypingGivesTheKeyThenItsCharactersAndLeavingTheWindowIsReported)
{
    InputWindow edit;
    edit.resize(100, 20);
    edit.show();
    key(&edit, Qt::Key_5, Qt::NoModifier, QEvent::KeyPress, QStringLiteral("5"));
    // One Qt press that carries text becomes two messages, the key first and then its character,
    // both with the same lParam.
    ASSERT_EQ(edit.seen.size(), 2u);
    EXPECT_EQ(edit.seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(edit.seen[0].wParam, WPARAM('5'));
    EXPECT_EQ(edit.seen[1].message, WM_CHAR);
    EXPECT_EQ(edit.seen[1].wParam, WPARAM('5'));
    EXPECT_EQ(edit.seen[1].lParam, edit.seen[0].lParam);
    // A pre-translation that takes the key message also keeps its characters back.
    edit.busy = true;
    edit.seen.clear();
    key(&edit, Qt::Key_5, Qt::NoModifier, QEvent::KeyPress, QStringLiteral("5"));
    EXPECT_TRUE(edit.seen.empty());
    edit.busy = false;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&edit, &leave);
    ASSERT_EQ(edit.seen.size(), 1u);
    EXPECT_EQ(edit.seen[0].message, WM_MOUSELEAVE);
}

// A handler reads the modifiers its event was made with, even when the live keyboard has moved on
// by the time the event is handled.
TEST(Keyboard, KeyStateIsTheStateOfTheEventBeingHandled)
{
    // mods is what the event itself carries, live is what the keyboard reports by then. Each row
    // makes the two differ, so an answer taken from the live state would fail.
    struct Row
    {
        const char *name;
        QEvent::Type type;
        int key; // 0 for a click
        Qt::KeyboardModifiers mods;
        Qt::KeyboardModifiers live;
        bool ctrl;
        bool shift;
    };
    const Row rows[] = {
        {"Ctrl+Right, Ctrl let go since", QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, {}, true, false},
        {"a Shift click, Shift let go since", QEvent::MouseButtonPress, 0, Qt::ShiftModifier, {}, false, true},
        {"a plain key, Ctrl pressed since", QEvent::KeyPress, Qt::Key_Right, {}, Qt::ControlModifier, false, false},
        {"Ctrl's own press, let go since", QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, {}, true, false},
        {"Ctrl's release, pressed since", QEvent::KeyRelease, Qt::Key_Control, {}, Qt::ControlModifier, false, false},
    };
    InputWindow top;
    top.resize(200, 100);
    top.show();
    clipwright::test::LiveKeyboard keyboard;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before the event is sent, as it sets up the state to be reported when that
        // input arrives.
        keyboard.atNextInput(row.live);
        if (row.key == 0) {
            QMouseEvent press(row.type, QPointF(5, 5), QPointF(top.mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                              Qt::LeftButton, row.mods);
            QApplication::sendEvent(&top, &press);
        } else {
            QKeyEvent key(row.type, row.key, row.mods);
            QApplication::sendEvent(&top, &key);
        }
        // An empty optional fails as well, so a row can't pass unless the live state was really
        // reported.
        ASSERT_EQ(keyboard.reported(), std::optional<Qt::KeyboardModifiers>(row.live)) << "the live keyboard moved on";
        EXPECT_EQ(top.ctrlHeld, row.ctrl);
        EXPECT_EQ(top.shiftHeld, row.shift);
    }
}

TEST(Keyboard, ScanCodesMapBackToKeysAndTheirNames)
{
    EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), UINT('A'));
    // Home and keypad 7 share scan code 0x47. The bare code maps to the keypad key; in an lParam
    // the extended bit tells them apart, which the name checks below rely on.
    EXPECT_EQ(MapVirtualKey(0x47, MAPVK_VSC_TO_VK), VK_NUMPAD0 + 7);
    EXPECT_EQ(GetKeyNameText(KeyLParam(VK_HOME, false, false, false, false)), KeyName(VK_HOME));
    EXPECT_EQ(GetKeyNameText(KeyLParam(VK_NUMPAD0 + 7, true, false, false, false)), QStringLiteral("Num 7"));
    EXPECT_EQ(GetKeyNameText(KeyLParam('Q', false, false, false, false)), QStringLiteral("Q"));
}
