// Hotkey profiles: reading and writing the options element, the built-in profile, selection.
#include "prefs/HotKeyProfiles.h"
#include "prefs/HotKeyTables.h"

#include "PrefsTestSupport.h"

#include "common/Text.h"
#include "common/TestEnv.h"
#include "core/CXmlConfigFile.h"
#include "core/InterfaceLanguage.h"
#include "platform/xml/Document.h"

#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::q;

namespace {

// The options element of a document text.
struct Options
{
    // The first options element at any depth is taken, so the text may be a bare options element
    // or one wrapped in preferences. The lookup runs even after a failed parse, so a test that
    // cares checks ok before it uses node.
    explicit Options(const char *xml)
    {
        ok = doc.loadXml(q(xml)) == platform::xml::LoadResult::Loaded;
        node = doc.selectSingleNode(QStringLiteral("//options"));
    }
    platform::xml::Document doc;
    platform::xml::Node node;
    bool ok = false;
};

// The action text of a profile: one "id:vk:mod" per action, comma-separated.
std::string Keys(const std::vector<HotKeyAction> &actions, std::initializer_list<int> rows)
{
    // The rows are zero-based positions in the table, not action ids, and each must exist because
    // nothing checks the range. Row 6 of the main defaults gives "32797:83:0,", and the comma
    // after the last entry stays, so expected texts end in one too.
    std::string text;
    for (int row : rows) {
        const HotKeyAction &a = actions[static_cast<std::size_t>(row)];
        text +=
            std::to_string(a.actionId) + ":" + std::to_string(a.virtualKey) + ":" + std::to_string(a.modifiers) + ",";
    }
    return text;
}

} // namespace

// Compares the whole file as bytes, so attribute order, line breaks and the order of the profiles
// are all fixed here. A change to any of them in the writer fails this test even if the result is
// still equivalent XML.
TEST(HotKeyProfilesTest, SavesTwoProfilesIntoAMissingFileByteExact)
{
    // The key given to the constructor comes back in the file as the type attribute of the options
    // element, ALL_HOTKEYS_BATCHMANAGER.
    prefs::HotKeyProfiles page(prefs::kBatchManagerHotKeysKey);
    page.InitDefaultProfile(prefs::BuildBatchManagerDefaultHotKeys());
    page.ResetToDefaultProfile();
    ASSERT_EQ(page.AddProfile(q("b")), prefs::HotKeyProfiles::AddResult::Added);
    // AddProfile has just selected "b", so the edit lands there. Row 1 is action 33213, which has
    // no key by default; it becomes 83 ('S') with modifiers 3.
    page.SetActionKey(1, 'S', 3);
    // A new profile starts as a copy of the current actions. Going back to the built-in profile
    // first gives "A" the unassigned row 1; without this step it would inherit the 83 and 3 of
    // "b".
    page.SelectProfile(0);
    ASSERT_EQ(page.AddProfile(q("A")), prefs::HotKeyProfiles::AddResult::Added);

    const QString path = clipwright::test::TestEnv::makeTempDir(q("save")) + q("/config_batchManager.xml");
    CXmlConfigFile file;
    // The temporary folder is new and holds no such file, so with true as second argument Load has
    // to succeed on a missing file.
    ASSERT_TRUE(file.Load(path, true));
    // Passing true makes SelectNode create the preferences element, which an empty document lacks.
    // SaveToXML then has to put its options element under this same root and leave the version
    // attribute alone.
    file.SetAttribute(file.SelectNode(q("preferences"), true), q("version"), q("1.2.3.4"));
    page.SaveToXML(file);
    ASSERT_TRUE(file.Save());

    // Builds the text expected for one saved profile. The two profiles differ in the second action
    // alone, so its key is the parameter and the modifier follows from it: "0" gives modifier 0,
    // "83" gives modifier 3.
    auto profile = [](const char *name, const char *secondKey) {
        const char *ids[] = {"32848", "33213", "33054", "32859", "32873", "32857", "32855", "32854", "33000"};
        const char *keys[] = {"79", secondKey, "83", "65", "85", "46", "46", "84", "84"};
        const char *mods[] = {"2", secondKey[0] == '0' ? "0" : "3", "2", "0", "0", "8", "9", "2", "1"};
        std::string text = std::string("<profile name=\"") + name + "\">\n";
        for (int i = 0; i < 9; ++i)
            text += std::string("<action name=\"") + ids[i] + "\" wVirtualKeyCode=\"" + keys[i] + "\" wModifier=\"" +
                    mods[i] + "\"/>\n";
        return text + "</profile>\n";
    };
    // The built-in profile is not among the written ones. "A" comes before "b" although it was
    // added later, and it is the current profile because adding a profile selects it.
    const std::string expected = "<preferences version=\"1.2.3.4\">\n"
                                 "<options type=\"ALL_HOTKEYS_BATCHMANAGER\" cur_profile=\"A\">\n" +
                                 profile("A", "0") + profile("b", "83") + "</options>\n</preferences>";
    EXPECT_EQ(prefs::test::ReadAll(path).toStdString(), expected);
}

// Saving has to replace the options element of its own type and leave the neighbours as they were,
// since the same file holds the settings of other parts of the program.
TEST(HotKeyProfilesTest, SaveKeepsOtherElementsAndOneOptionsElement)
{
    const QString path = clipwright::test::TestEnv::makeTempDir(q("keep")) + q("/config.xml");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The stored profile "x" is unknown to the page that saves, so it must be gone afterwards
        // rather than merged.
        out.write("<preferences version=\"1\"><split_into_fragments count=\"3\"/><options type=\"ALL_HOTKEYS\" "
                  "cur_profile=\"x\"><profile name=\"x\"/></options><RecentfileList><f p=\"/a\"/></RecentfileList>"
                  "</preferences>");
    }
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    // The second round loads what the first one wrote. A writer that appended its element instead
    // of replacing it would leave two of them, which one round on its own might not show.
    for (int round = 0; round < 2; ++round) {
        CXmlConfigFile file;
        ASSERT_TRUE(file.Load(path, true));
        page.SaveToXML(file);
        ASSERT_TRUE(file.Save());
    }
    platform::xml::Document doc;
    ASSERT_EQ(doc.load(path), platform::xml::LoadResult::Loaded);
    EXPECT_EQ(doc.selectNodes(q("preferences/options")).size(), 1);
    // None are left: "x" was dropped with the old element, and the page holds just the built-in
    // profile, which is not written.
    EXPECT_EQ(doc.selectNodes(q("preferences/options/profile")).size(), 0);
    // The built-in profile is still named as the current one although the file has no profile
    // element for it, so a loader must accept that name without finding an element.
    EXPECT_EQ(doc.selectSingleNode(q("preferences/options")).attribute(q("cur_profile")), q("Default"));
    EXPECT_EQ(doc.selectSingleNode(q("preferences/split_into_fragments")).attribute(q("count")), q("3"));
    EXPECT_EQ(doc.selectSingleNode(q("preferences/RecentfileList/f")).attribute(q("p")), q("/a"));
}

// Each case loads one options element into a fresh page and checks the return value, the
// selection, the offered names and three rows of the current table.
TEST(HotKeyProfilesTest, LoadRows)
{
    std::string all33; // every main action but the last (Preferences), with Ctrl+Shift+O on the first
    for (const HotKeyAction &a : prefs::BuildMainDefaultHotKeys()) {
        if (a.actionId == 33042)
            continue;
        // The first action has 'O' with modifiers 2 by default. Storing 3 instead makes the loaded
        // value distinguishable from the default, so the test can tell that the file was really
        // read.
        const bool first = a.actionId == 33122;
        all33 += "<action name=\"" + std::to_string(a.actionId) + "\" wVirtualKeyCode=\"" +
                 std::to_string(first ? 'O' : a.virtualKey) + "\" wModifier=\"" +
                 std::to_string(first ? 3 : a.modifiers) + "\"/>";
    }
    struct Case
    {
        const char *what;
        std::string xml;
        // False means that cur_profile names neither the built-in profile nor one in the element.
        // The profiles are taken in even then, as the "gone" case shows: "p" is offered while
        // "Default" stays selected.
        bool result;
        const char *selected;    // the selector's selection after the load
        const char *profiles;    // the selector's entries, "|"-joined
        // Row 0 is the first action, row 6 one from the middle, and row 33 the last, which the
        // 33-action profile lacks and which must be filled in from the defaults as 80 with
        // modifiers 2.
        std::string currentKeys; // Keys() of rows 0, 6, 33 of the current actions
    } const cases[] = {
        {"33-action profile gets the 34th with Ctrl+P",
         "<options type=\"ALL_HOTKEYS\" cur_profile=\"old\"><profile name=\"old\">" + all33 + "</profile></options>",
         true, "old", "Default|old", "33122:79:3,32797:83:0,33042:80:2,"},
        {"unknown cur_profile", "<options type=\"ALL_HOTKEYS\" cur_profile=\"gone\"><profile name=\"p\"/></options>",
         false, "Default", "Default|p", "33122:79:2,32797:83:0,33042:80:2,"},
        {"built-in named current", "<options type=\"ALL_HOTKEYS\" cur_profile=\"Default\"/>", true, "Default",
         "Default", "33122:79:2,32797:83:0,33042:80:2,"},
        {"a profile named Default is skipped",
         "<options type=\"ALL_HOTKEYS\" cur_profile=\"Default\"><profile name=\"Default\"><action name=\"32797\" "
         "wVirtualKeyCode=\"75\" wModifier=\"0\"/></profile></options>",
         true, "Default", "Default", "33122:79:2,32797:83:0,33042:80:2,"},
        {"missing and non-numeric attributes",
         "<options type=\"ALL_HOTKEYS\" cur_profile=\"m\"><profile name=\"m\"><action name=\"32797\"/>"
         "<action name=\"x\" wVirtualKeyCode=\"75\"/><action name=\"33122\" wVirtualKeyCode=\"7a\" wModifier=\"2\"/>"
         "<action name=\"4242\" wVirtualKeyCode=\"75\"/></profile></options>",
         true, "m", "Default|m", "33122:0:2,32797:0:0,33042:80:2,"},
    };
    // In the case with bad attributes a listed action whose key is missing or not a number gets 0,
    // so "7a" with modifier 2 reads as 33122:0:2. An action that is not listed keeps its default,
    // and the names "x" and 4242 match no row and add none, so the table stays at 34.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for every case, because profiles from an earlier load stay held and would
        // blur the result of the next one.
        prefs::HotKeyProfiles page = prefs::test::MainPage();
        Options options(c.xml.c_str());
        ASSERT_TRUE(options.ok);
        ASSERT_TRUE(options.node);
        EXPECT_EQ(page.LoadFromXML(options.node), c.result);
        EXPECT_EQ(page.SelectedProfileName(), q(c.selected));
        EXPECT_EQ(page.ProfileList().join(QLatin1Char('|')), q(c.profiles));
        EXPECT_EQ(page.CurrentActions().size(), 34u);
        EXPECT_EQ(Keys(page.CurrentActions(), {0, 6, 33}), c.currentKeys);
        // Every profile holds a full table.
        for (const auto &entry : page.Profiles())
            EXPECT_EQ(entry.second.size(), 34u);
    }
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    // An empty node stands for a file without the element. It is reported as false and must not be
    // followed.
    EXPECT_FALSE(page.LoadFromXML(platform::xml::Node()));
}

TEST(HotKeyProfilesTest, ImportReplacesASameNamedProfile)
{
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    // The first file gives "p" key 75 without modifiers and brings a second profile along. The
    // second file repeats "p" with key 76 and modifiers 2, so the numbers show which load won.
    Options first("<preferences><options type=\"ALL_HOTKEYS\" cur_profile=\"p\"><profile name=\"p\"><action "
                  "name=\"32797\" wVirtualKeyCode=\"75\" wModifier=\"0\"/></profile><profile name=\"q\"/></options>"
                  "</preferences>");
    ASSERT_TRUE(page.LoadFromXML(first.node));
    Options second("<preferences><options type=\"ALL_HOTKEYS\" cur_profile=\"p\"><profile name=\"p\"><action "
                   "name=\"32797\" wVirtualKeyCode=\"76\" wModifier=\"2\"/></profile></options></preferences>");
    ASSERT_TRUE(page.LoadFromXML(second.node));
    // The current actions and the held profile are read through different accessors, and both must
    // show the new key. Refreshing just the held profile would leave the old key in use while "p"
    // is selected.
    EXPECT_EQ(Keys(page.CurrentActions(), {6}), "32797:76:2,");
    EXPECT_EQ(Keys(page.Profiles().at(q("p")), {6}), "32797:76:2,");
    // A profile the second file lacks stays held but is not offered.
    EXPECT_TRUE(page.Profiles().contains(q("q")));
    // ProfileList follows the last loaded element, whereas Profiles keeps what earlier loads
    // brought in, so the two may differ after an import.
    EXPECT_EQ(page.ProfileList().join(QLatin1Char('|')), q("Default|p"));
}

TEST(HotKeyProfilesTest, ProfileEditing)
{
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    EXPECT_TRUE(page.IsDefaultProfileSelected());
    // The built-in profile cannot be removed; the call returns false and changes nothing that the
    // following lines depend on.
    EXPECT_FALSE(page.RemoveSelectedProfile());
    EXPECT_EQ(page.AddProfile(q("Default")), prefs::HotKeyProfiles::AddResult::NameExists);
    // An empty name is accepted like any other name, and a second one is then refused as a
    // duplicate.
    ASSERT_EQ(page.AddProfile(q("")), prefs::HotKeyProfiles::AddResult::Added);
    EXPECT_EQ(page.AddProfile(q("")), prefs::HotKeyProfiles::AddResult::NameExists);
    ASSERT_EQ(page.AddProfile(q("Zed")), prefs::HotKeyProfiles::AddResult::Added);
    EXPECT_EQ(page.SelectedProfileName(), q("Zed"));
    // The edit goes to the selected profile, "Zed", and is visible in the held copy at once. The
    // built-in table keeps its 83, so the profiles must not share their rows.
    page.SetActionKey(6, 'K', 0);
    EXPECT_EQ(Keys(page.Profiles().at(q("Zed")), {6}), "32797:75:0,");
    EXPECT_EQ(Keys(page.Profiles().at(q("Default")), {6}), "32797:83:0,");
    page.SetActionKey(99, 'K', 0); // out of range: nothing

    page.SelectProfile(0);
    EXPECT_EQ(Keys(page.CurrentActions(), {6}), "32797:83:0,");
    // The built-in profile comes first and the others follow by name, so the list is "Default",
    // the empty name, "Zed", and index 2 is "Zed".
    page.SelectProfile(2);
    EXPECT_EQ(Keys(page.CurrentActions(), {6}), "32797:75:0,");
    // Removing the selected profile falls back to the built-in one and also reloads its actions,
    // so row 6 returns from 75 to 83.
    ASSERT_TRUE(page.RemoveSelectedProfile());
    EXPECT_TRUE(page.IsDefaultProfileSelected());
    EXPECT_EQ(Keys(page.CurrentActions(), {6}), "32797:83:0,");
    // The bar at the end is no slip: after it stands the profile with the empty name.
    EXPECT_EQ(page.ProfileList().join(QLatin1Char('|')), q("Default|"));
}

TEST(HotKeyProfilesTest, LanguageChangeRenamesTheBuiltInProfileAndKeepsTheSelection)
{
    prefs::HotKeyProfiles page = prefs::test::MainPage();
    ASSERT_EQ(page.AddProfile(q("b")), prefs::HotKeyProfiles::AddResult::Added);
    ASSERT_EQ(page.AddProfile(q("a")), prefs::HotKeyProfiles::AddResult::Added);
    // The list reads Default, a, b whatever the order of adding, so index 1 is "a".
    page.SelectProfile(1);

    const QString folder = clipwright::test::TestEnv::makeTempDir(q("lang"));
    {
        QFile out(folder + q("/deu.xml"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"German\" version=\"1.0\">\n"
            "<Text id=\"spl_default_profile\" text=\"Standard\"/>\n<Text id=\"spl_undo\" text=\"Rueckgaengig\"/>\n"
            "</XMLLang>\n");
    }
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(folder + q("/deu.xml")));
    // The language object is local to this test and installed by pointer, so it has to be
    // uninstalled again before the test ends.
    SetApplicationLanguage(&language);
    // The table is built after the language was installed because the names are put into the rows
    // at that time. The refresh carries the names over and leaves the profiles in place; the list
    // is filled again afterwards to show the new name.
    page.RefreshActionNames(prefs::BuildMainDefaultHotKeys());
    page.FillProfileList();
    // The checks below run with the language already removed, so the translated names must be
    // stored in the page and not looked up when read.
    SetApplicationLanguage(nullptr);

    EXPECT_EQ(page.ProfileList().join(QLatin1Char('|')), q("Standard|a|b"));
    EXPECT_EQ(page.SelectedIndex(), 1);
    // The built-in profile moves to its new name. If the old entry stayed, the page would hold the
    // built-in table twice.
    EXPECT_FALSE(page.Profiles().contains(q("Default")));
    EXPECT_EQ(page.Profiles().at(q("Standard")).size(), 34u);
    // Row 12 is Undo. The language file translates the action but has no text for the group, so
    // "Edit" stays in English. The row is checked in a profile that is not selected as well as in
    // the current actions.
    EXPECT_EQ(page.Profiles().at(q("b"))[12].name, q("Edit : Rueckgaengig"));
    EXPECT_EQ(page.CurrentActions()[12].name, q("Edit : Rueckgaengig"));
    // "Default" stays refused as a user name in every language.
    EXPECT_EQ(page.AddProfile(q("Default")), prefs::HotKeyProfiles::AddResult::NameExists);
}
