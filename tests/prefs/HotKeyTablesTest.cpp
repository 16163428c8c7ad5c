// The built-in hotkey tables, key names and menu key texts.
#include "prefs/HotKeyTables.h"
#include "prefs/HotKeyTranslation.h"

#include "common/Text.h"
#include "common/TestEnv.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::q;
using namespace platform::ui;

namespace {

// One expected table row. The field "also" is compared with moreCommandIds and "buttons" with
// buttonIds; the name doubles as the trace text of a failing row.
struct Row
{
    std::uint16_t actionId;
    std::uint16_t virtualKey;
    std::uint16_t modifiers;
    const char *name;
    std::vector<std::uint16_t> also;
    std::vector<int> buttons;
};

// Compares position by position, so the order of the rows is part of what is checked. Other code
// and tests address actions by row index.
void ExpectTable(const std::vector<HotKeyAction> &table, const std::vector<Row> &rows)
{
    // This has to stop the helper, because the loop indexes the table by the length of the
    // expected rows. It returns from the helper alone; the calling test goes on.
    ASSERT_EQ(table.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(table[i].actionId, rows[i].actionId);
        EXPECT_EQ(table[i].virtualKey, rows[i].virtualKey);
        EXPECT_EQ(table[i].modifiers, rows[i].modifiers);
        EXPECT_EQ(table[i].name, q(rows[i].name));
        EXPECT_EQ(table[i].moreCommandIds, rows[i].also);
        EXPECT_EQ(table[i].buttonIds, rows[i].buttons);
    }
}

// Installs a language file of the given texts for the scope.
class ScopedLanguage
{
public:
    // A constructor cannot use the ASSERT macros, which return from the function, so the outcome
    // is stored and the test asks loaded() before it relies on any translated text.
    explicit ScopedLanguage(const char *texts)
        : m_folder(clipwright::test::TestEnv::makeTempDir(QStringLiteral("lang"))), m_language(m_folder)
    {
        const QString file = m_folder + QStringLiteral("/deu.xml");
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<XMLLang id=\"0\" language=\"German\" version=\"1.0\">\n");
            out.write(texts);
            out.write("</XMLLang>\n");
        }
        // Closing writes out what is still buffered; the load below opens the file by its path and
        // could otherwise find it incomplete.
        out.close();
        m_loaded = m_language.LoadLanguageFile(file);
        // The language is installed whether or not the load succeeded, so that the destructor can
        // undo it the same way in both cases.
        SetApplicationLanguage(&m_language);
    }
    // The destructor body runs before the members are destroyed, so the application lets go of the
    // language while the object still exists. A scope must therefore not be nested in another one:
    // leaving the inner one installs no language at all.
    ~ScopedLanguage() { SetApplicationLanguage(nullptr); }
    bool loaded() const { return m_loaded; }

private:
    // Has to stay declared before m_language, which is constructed from this path; members are
    // initialised in the order of their declaration.
    QString m_folder;
    InterfaceLanguage m_language;
    bool m_loaded = false;
};

} // namespace

// The third column adds up modifier bits: 1 is Shift, 2 Control, 4 Alt and 8 the extended-key mark
// that the arrow, Delete, Home and End keys carry. So 0x27 with 12 is Alt+Right, with 10
// Ctrl+Right, and with 9 Shift+Right.
TEST(HotKeyTablesTest, MainTableRowByRow)
{
    ExpectTable(prefs::BuildMainDefaultHotKeys(),
                {
                    {33122, 'O', 2, "File : Open Media File", {}, {}},
                    {32772, 'S', 2, "File : Save Media File As", {}, {}},
                    {32794, 0x20, 0, "Edit : Play/Pause", {32795}, {141, 1001}},
                    {33234, 'N', 0, "Edit : Add Begin Marker", {33048, 33230}, {1005}},
                    {33235, 'M', 0, "Edit : Add Marker End", {33239, 33231}, {1326}},
                    {33018, 0x2E, 8, "Edit : Remove Marker(s)", {32783}, {1007}},
                    {32797, 'S', 0, "Edit : Keep Selected Fragment", {33012}, {1006}},
                    {33011, 'D', 0, "Edit : Cut Out Selected Fragment", {33010, 33232}, {1017}},
                    {33237, 'F', 0, "Edit : Cut Out Previous Fragment", {33241, 33233}, {1328}},
                    {32773, 'C', 2, "Edit : Clear All Markers", {32790}, {}},
                    {32799, 'I', 0, "Edit : Invert Time Line Fragments", {32784}, {1008}},
                    {32800, 'T', 2, "Edit : Start Trimming", {}, {1009}},
                    {57643, 'Z', 2, "Edit : Undo", {}, {}},
                    {57644, 'Y', 2, "Edit : Redo", {}, {}},
                    {32954, 0x27, 12, "Zoom : Move Scaled Area Right", {}, {}},
                    {32955, 0x25, 12, "Zoom : Move Scaled Area Left", {}, {}},
                    {1019, 0x6B, 0, "Zoom : Zoom In", {}, {}},
                    {1020, 0x6D, 0, "Zoom : Zoom Out", {}, {}},
                    {32969, 0x6F, 0, "Zoom : Maximize Zoom", {}, {}},
                    {32968, 0x6A, 0, "Zoom : Reset Zoom", {}, {}},
                    {33045, 0x27, 8, "Navigation : Next K Frame", {}, {139}},
                    {33047, 0x25, 8, "Navigation : Previous K Frame", {}, {200}},
                    {32948, 0x27, 10, "Navigation : Next Frame", {}, {}},
                    {33046, 0x25, 10, "Navigation : Previous Frame", {}, {}},
                    {32950, 0x27, 9, "Navigation : Jump to 2 min Forward", {}, {}},
                    {32951, 0x25, 9, "Navigation : Jump to 2 min Backward", {}, {}},
                    {32832, 0x21, 8, "Navigation : Jump to 1/20 th Froward", {}, {}},
                    {32833, 0x22, 8, "Navigation : Jump to 1/20 th Backward", {}, {}},
                    {32972, 0x23, 8, "Navigation : Jump to Movie End", {}, {}},
                    {32973, 0x24, 8, "Navigation : Jump to Movie Start", {}, {}},
                    {32976, 0x09, 0, "Navigation : Select Next Marker", {}, {}},
                    {32977, 0x09, 1, "Navigation : Select Previous Marker", {}, {}},
                    {32981, 0x09, 2, "Navigation : Select Slider Cursor", {}, {}},
                    {33042, 'P', 2, "Tools : Preferences", {}, {}},
                });
}

// Row 1 has neither key nor modifiers, which is how an unassigned action looks. The two Delete
// rows share key 0x2E and differ in the Shift bit alone, 8 against 9; the two 'T' rows differ as
// Control and Shift.
TEST(HotKeyTablesTest, BatchManagerTableRowByRow)
{
    ExpectTable(prefs::BuildBatchManagerDefaultHotKeys(),
                {
                    {32848, 'O', 2, "File : Load Batch List", {}, {}},
                    {33213, 0, 0, "File : Save Batch List As...", {}, {}},
                    {33054, 'S', 2, "File : Save Batch List", {}, {}},
                    {32859, 'A', 0, "Edit : Add Task To Batch Queue", {}, {}},
                    {32873, 'U', 0, "Edit : Update Task", {}, {}},
                    {32857, 0x2E, 8, "Edit : Delete Selected Task(s)", {}, {}},
                    {32855, 0x2E, 9, "Edit : Delete Selected Fragment", {}, {}},
                    {32854, 'T', 2, "Edit : Start Batch Processing", {}, {}},
                    {33000, 'T', 1, "Edit : Start Batch Processing For Selected Task(s)", {}, {}},
                });
}

TEST(HotKeyTablesTest, ActionNamesFollowTheLanguage)
{
    // The argument is the id of a name, not a command id: 139 gives the text of the action whose
    // command id is 32797. The main table also has 139 as a button id, of a different action, so
    // these numbers must not be mixed.
    EXPECT_EQ(prefs::GetActionName(139), q("Keep Selected Fragment"));
    EXPECT_EQ(prefs::GetActionName(187), q("Start Batch Processing For Selected Task(s)"));
    // An id without a name gives an empty text and no error.
    EXPECT_EQ(prefs::GetActionName(9999), QString());
    // Group and action are separate texts joined with " : ", so each needs its own entry in the
    // language file.
    ScopedLanguage language("<Text id=\"spl_act_keep_fragment\" text=\"Auswahl behalten\"/>\n"
                            "<Text id=\"spl_edit\" text=\"Bearbeiten\"/>\n");
    ASSERT_TRUE(language.loaded());
    EXPECT_EQ(prefs::GetActionName(139), q("Auswahl behalten"));
    // The table is built after the language was installed, since the names are fixed at building
    // time. A table built earlier keeps its old names until they are refreshed.
    EXPECT_EQ(prefs::BuildMainDefaultHotKeys()[6].name, q("Bearbeiten : Auswahl behalten"));
}

// Modifier words appear in the fixed order Control, Shift, Alt, followed by the key, each joined
// with " + ".
TEST(HotKeyTablesTest, FormatHotKeyName)
{
    struct Case
    {
        std::uint16_t vk;
        // 7 is 1 + 2 + 4, hence all three words. Bit 8 adds no word but changes which key is
        // meant: the keypad 7 reads "Num 7" without it and "Home" with it, because both keys share
        // a scan code.
        std::uint16_t mods;
        // A key that has no name makes the whole text empty, even with a modifier held: Pause with
        // 2 gives "" and not a dangling "Control + ".
        const char *text;
    } const cases[] = {
        {0, 0, ""},
        {'A', 7, "Control + Shift + Alt + A"},
        {'S', 2, "Control + S"},
        {VK_PAUSE, 0, ""},
        {VK_PAUSE, 2, ""},
        {0x03, 0, ""}, // VK_CANCEL
        {VK_ADD, 0, "Num +"},
        {VK_NUMPAD0 + 7, 0, "Num 7"},
        {VK_RIGHT, 8, "Right"},
        {VK_RIGHT, 9, "Shift + Right"},
        {VK_DELETE, 8, "Del"},
        {VK_NUMPAD0 + 7, 8, "Home"},
        {VK_NUMLOCK, 8, "NumLock"},
        {VK_TAB, 1, "Shift + Tab"},
        {VK_SPACE, 0, "Space"},
        {VK_F1 + 6, 8, "F7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(prefs::FormatHotKeyName(c.vk, c.mods), q(c.text));
    }
    // Shift gets no translation here, so the last check mixes both languages: 3 is Control plus
    // Shift and reads "Strg + Shift + A".
    ScopedLanguage language("<Text id=\"spl_ctrl\" text=\"Strg\"/>\n<Text id=\"spl_space\" text=\"Leertaste\"/>\n");
    ASSERT_TRUE(language.loaded());
    EXPECT_EQ(prefs::FormatHotKeyName(VK_SPACE, 2), q("Strg + Leertaste"));
    EXPECT_EQ(prefs::FormatHotKeyName('A', 3), q("Strg + Shift + A"));
}

TEST(HotKeyTablesTest, PushKeyNameWritesAfterTheFirstTabInEveryMenu)
{
    auto bar = std::make_shared<Menu>();
    auto edit = std::make_shared<Menu>();
    // Two tabs on purpose. Everything from the first one on is the key text and gets replaced, so
    // neither "Ctrl+K" nor "x" may survive.
    edit->AppendMenu(MF_STRING, 32797, q("Keep Selected Fragment\tCtrl+K\tx"));
    edit->AppendMenu(MF_STRING, 33011, q("Cut Out Selected Fragment\tD"));
    // The commands sit in a popup below the bar and not in the bar itself, so the search has to go
    // down into submenus.
    bar->AppendPopup(q("Edit"), edit);
    auto context = std::make_shared<Menu>();
    // This text has no tab yet, so one has to be added ahead of the key.
    context->AppendMenu(MF_STRING, 32797, q("Keep"));
    // The empty entry checks that a menu that does not exist is passed over and that the menus
    // after it are still updated.
    const std::vector<std::shared_ptr<Menu>> menus{bar, nullptr, context};

    prefs::PushKeyName(menus, 32797, q("S"));
    EXPECT_EQ(edit->GetMenuString(32797, MF_BYCOMMAND), q("Keep Selected Fragment\tS"));
    EXPECT_EQ(context->GetMenuString(32797, MF_BYCOMMAND), q("Keep\tS"));
    // A command that was not asked for keeps its text, although it sits in the same menu as the
    // changed one.
    EXPECT_EQ(edit->GetMenuString(33011, MF_BYCOMMAND), q("Cut Out Selected Fragment\tD"));
    // A cleared key leaves a bare tab.
    prefs::PushKeyName(menus, 33011, prefs::FormatHotKeyName(0, 0));
    EXPECT_EQ(edit->GetMenuString(33011, MF_BYCOMMAND), q("Cut Out Selected Fragment\t"));
}
