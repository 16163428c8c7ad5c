// Key messages turned into the owner's hotkey message.
#include "prefs/HotKeyTables.h"

#include "PrefsTestSupport.h"
#include "prefs/HotKeyTranslation.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform::ui;

namespace {

// Records the hotkey messages it is sent and answers them with a set value.
class RecordingOwner : public Window
{
public:
    // Returning the set answer lets a test play an owner that handles the hotkey (0) or declines
    // it (non-zero). Other messages go to the base class so that the window still behaves like
    // one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == prefs::kHotKeyMessage) {
            sent.push_back({wParam, lParam});
            return answer;
        }
        return Window::WindowProc(message, wParam, lParam);
    }
    // Each pair is the action id, sent as wParam, and the virtual key, sent as lParam, in the
    // order of arrival.
    std::vector<std::pair<WPARAM, LPARAM>> sent;
    LRESULT answer = 0;
};

prefs::KeyStateSource Held(std::set<UINT> keys)
{
    // Follows the convention of the Win32 GetKeyState, where the high bit means that the key is
    // down. The set is captured by value because the returned function outlives the parameter.
    return [keys](UINT vk) -> std::int16_t { return keys.contains(vk) ? static_cast<std::int16_t>(0x8000) : 0; };
}

} // namespace

TEST(HotKeyTranslationTest, LookupTable)
{
    const prefs::HotKeyProfiles page = prefs::test::MainPage();
    struct Case
    {
        const char *what;
        UINT message;
        UINT vk;
        // Goes into the lParam. An arrow or Delete key that is not on the keypad counts as
        // extended and so matches the table rows whose modifiers include 8, as plain Right does
        // with 33045.
        bool keypad;
        std::set<UINT> held;
        // Alt is passed in the lParam of the message and is not listed in held, so "Alt+Right" has
        // an empty set and still finds the row with modifiers 12.
        bool alt;
        // Zero means that no hotkey message may be sent.
        WPARAM action;
    } const cases[] = {
        {"Space", WM_KEYDOWN, VK_SPACE, false, {}, false, 32794},
        {"Ctrl+Space", WM_KEYDOWN, VK_SPACE, false, {VK_CONTROL}, false, 0},
        {"Ctrl+keypad plus", WM_KEYDOWN, VK_ADD, true, {VK_CONTROL}, false, 1019},
        {"Shift+keypad minus", WM_KEYDOWN, VK_SUBTRACT, true, {VK_SHIFT}, false, 1020},
        {"Shift+Right", WM_KEYDOWN, VK_RIGHT, false, {VK_SHIFT}, false, 32950},
        {"Right", WM_KEYDOWN, VK_RIGHT, false, {}, false, 33045},
        {"Ctrl+Right", WM_KEYDOWN, VK_RIGHT, false, {VK_CONTROL}, false, 32948},
        {"Alt+Right", WM_SYSKEYDOWN, VK_RIGHT, false, {}, true, 32954},
        {"keypad divide", WM_KEYDOWN, VK_DIVIDE, true, {}, false, 32969},
        {"Delete", WM_KEYDOWN, VK_DELETE, false, {}, false, 33018},
        {"Ctrl+Tab", WM_KEYDOWN, VK_TAB, false, {VK_CONTROL}, false, 32981},
        {"Shift alone", WM_KEYDOWN, VK_SHIFT, false, {VK_SHIFT}, false, 0},
        {"Ctrl alone", WM_KEYDOWN, VK_CONTROL, false, {VK_CONTROL}, false, 0},
        {"Alt alone", WM_SYSKEYDOWN, VK_MENU, false, {}, true, 0},
        {"Space released", WM_KEYUP, VK_SPACE, false, {}, false, 0},
    };
    // Modifiers normally have to match, so Ctrl+Space finds nothing although Space alone is
    // assigned. Keypad plus and minus are found with Control or Shift held even though their rows
    // have modifiers 0. A modifier key on its own and a key release never trigger an action in
    // these cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOwner owner;
        const LPARAM lParam = KeyLParam(c.vk, c.keypad, false, false, c.alt);
        const int result = prefs::TranslateHotKey(&owner, &page, c.message, c.vk, lParam, Held(c.held));
        // The result 1 says that the key was used up and 0 that it should be processed further.
        EXPECT_EQ(result, c.action != 0 ? 1 : 0);
        if (c.action == 0) {
            EXPECT_TRUE(owner.sent.empty());
        } else {
            ASSERT_EQ(owner.sent.size(), 1u);
            EXPECT_EQ(owner.sent[0].first, c.action);
            EXPECT_EQ(owner.sent[0].second, static_cast<LPARAM>(c.vk));
        }
    }
    // No owner or no page: nothing.
    EXPECT_EQ(prefs::TranslateHotKey(nullptr, &page, WM_KEYDOWN, VK_SPACE,
                                     KeyLParam(VK_SPACE, false, false, false, false), Held({})),
              0);
    RecordingOwner owner;
    EXPECT_EQ(prefs::TranslateHotKey(&owner, nullptr, WM_KEYDOWN, VK_SPACE,
                                     KeyLParam(VK_SPACE, false, false, false, false), Held({})),
              0);
}

// The message is sent in either case; the owner's answer decides just the return value. A plain
// 'S' finds its action, yet the result is 0 because the owner answered 1.
TEST(HotKeyTranslationTest, OwnerAnsweringNonZeroLeavesTheKeyUnswallowed)
{
    const prefs::HotKeyProfiles page = prefs::test::MainPage();
    RecordingOwner owner;
    owner.answer = 1;
    EXPECT_EQ(
        prefs::TranslateHotKey(&owner, &page, WM_KEYDOWN, 'S', KeyLParam('S', false, false, false, false), Held({})),
        0);
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, WPARAM(32797));
}

TEST(HotKeyTranslationTest, EarlierActionWinsAndAssignedKeysAreFound)
{
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    ASSERT_EQ(page.AddProfile(QStringLiteral("Mine")), prefs::HotKeyProfiles::AddResult::Added);
    // Row 7 (Keep Selected Fragment) takes Ctrl+O, which row 1 holds already.
    page.SetActionKey(6, 'O', 2);
    // Assigning a key that is taken is allowed and leaves the earlier row alone. The lookup
    // returns the first match, row 0 with action 33122, so the later action stays out of reach
    // with this key.
    EXPECT_EQ(page.FindHotKeyAction('O', 2), 33122);

    // F7 and a keypad digit as the key's own message forms their modifier word.
    const prefs::KeyStateSource none = Held({});
    for (const auto &[vk, keypad, action] :
         {std::tuple{VK_F1 + 6, false, 32797}, std::tuple{VK_NUMPAD0 + 5, true, 33011}}) {
        SCOPED_TRACE(vk);
        const LPARAM lParam = KeyLParam(vk, keypad, false, false, false);
        // Turns the action id into its row, since SetActionKey works with row indexes: 32797 is
        // row 6 and 33011 is row 7.
        const int row = page.FindDefaultIndex(static_cast<std::uint16_t>(action));
        // The modifier word is computed from the same lParam that is translated below. The test
        // thus need not know whether a key carries the extended bit, just that assigning and
        // translating agree on it.
        page.SetActionKey(static_cast<std::size_t>(row), static_cast<std::uint16_t>(vk),
                          prefs::HotKeyModifiers(lParam, none));
        RecordingOwner owner;
        EXPECT_EQ(prefs::TranslateHotKey(&owner, &page, WM_KEYDOWN, vk, lParam, none), 1);
        ASSERT_EQ(owner.sent.size(), 1u);
        EXPECT_EQ(owner.sent[0].first, WPARAM(action));
    }
}
