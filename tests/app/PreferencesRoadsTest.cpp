#include "AppDriver.h"
#include "DialogInput.h"

#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/PrefsIds.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// The preferences window as a user drives it: closed by its close box, its key and its buttons, and
// files it cannot take named.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// ---- preferences ----

struct CloseRow
{
    const char *name;
    std::function<void(QWidget &window)> close;
};

// Esc, Enter, the close box and Close each save the preferences and hide the window, giving the
// keyboard back to the main window.
TEST(EndToEndDialogRoads, ThePreferencesWindowClosesAsItsCloseButtonDoes)
{
    const CloseRow rows[] = {
        {"Close", [](QWidget &w) { click(controlOf(&w, IDCANCEL)); }},
        {"Esc", [](QWidget &) { press(Qt::Key_Escape); }},
        {"Enter", [](QWidget &) { press(Qt::Key_Return, Qt::NoModifier, q("\r")); }},
        {"close box",
         [](QWidget &w) {
             w.close();
             Program::served();
         }},
    };
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    for (const CloseRow &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(settingsFile());
        ASSERT_TRUE(keyboardOnTheView(program));
        CPreferencesDialog *window = openPreferences(program);
        ASSERT_NE(window, nullptr);
        row.close(*window->GetWidget());
        EXPECT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
        EXPECT_TRUE(clipwright::test::readFile(settingsFile()).contains("ALL_HOTKEYS")) << "the preferences saved";
        EXPECT_TRUE(
            waitFor([&] { return keyboardIn(program.frame()); }, kReaction, "the keyboard back on the main window"));
        if (window->GetWidget()->isVisible())
            window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// A file that is not a preferences file is refused by name and changes nothing; a preferences file
// without the hotkeys leaves them as they are; a settings file that cannot be read is kept as it is,
// and the user is told once that the preferences are not kept.
TEST(EndToEndDialogRoads, PreferencesFilesThatCannotBeTakenAreSaid)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-prefs-files"));
    struct Row
    {
        const char *name;
        QByteArray imported; // empty: no import
        QByteArray config;   // the settings file at start; empty: the program's own
        int closings;
        int messages;
    };
    const Row rows[] = {
        {"text imported", "just some words\n", {}, 1, 1},
        {"other XML imported", "<?xml version=\"1.0\"?><playlist><item/></playlist>\n", {}, 1, 1},
        {"preferences without sections imported", "<preferences version=\"1.0.0.0\"></preferences>\n", {}, 1, 0},
        {"the batch manager's preferences imported",
         "<preferences version=\"1.0.0.0\"><options type=\"ALL_HOTKEYS_BATCHMANAGER\" cur_profile=\"Default\"/>"
         "</preferences>\n",
         {},
         1,
         0},
        {"unreadable settings file", {}, "<preferences version=\"1\"><options type=\"ALL_HOTKEYS\"", 2, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(settingsFile());
        QByteArray before;
        if (!row.config.isEmpty()) {
            clipwright::test::writeFile(settingsFile(), row.config);
            before = row.config;
        } else {
            // A profile of the user's own, kept in the settings file.
            platform::ui::ModalScript script;
            Program program({q("clipwright")});
            ASSERT_TRUE(program.started());
            CPreferencesDialog *window = openPreferences(program);
            ASSERT_NE(window, nullptr);
            auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId));
            ASSERT_NE(hotkeys, nullptr);
            ASSERT_EQ(hotkeys->Profiles().AddProfile(q("Mine")), prefs::HotKeyProfiles::AddResult::Added);
            click(controlOf(window->GetWidget(), IDCANCEL));
            ASSERT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
            before = clipwright::test::readFile(settingsFile());
            ASSERT_TRUE(before.contains("cur_profile=\"Mine\"")) << before.toStdString();
        }

        platform::ui::ModalScript script;
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        int messages = 0;
        for (int i = 0; i < row.closings; ++i) {
            CPreferencesDialog *window = openPreferences(program);
            ASSERT_NE(window, nullptr);
            // What the file holds now; the other writers of the run have written theirs.
            if (i == 0)
                before = clipwright::test::readFile(settingsFile());
            const std::size_t asked = script.asked().size();
            if (!row.imported.isEmpty()) {
                const QString imported = folder + q("/imported.xml");
                clipwright::test::writeFile(imported, row.imported);
                script.answerFileDialog({imported});
                click(controlOf(window->GetWidget(), prefs::commonDialog::kImportId));
                ASSERT_GT(script.asked().size(), asked) << "the file dialog";
                auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId));
                EXPECT_EQ(hotkeys->Profiles().SelectedProfileName(), q("Mine")) << "the profile in force is kept";
            }
            click(controlOf(window->GetWidget(), IDCANCEL));
            ASSERT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
            for (std::size_t r = asked; r < script.asked().size(); ++r) {
                const platform::ui::ModalRequest &request = script.asked()[r];
                if (request.kind != platform::ui::ModalRequest::Kind::MessageBox)
                    continue;
                ++messages;
                const QString named = row.imported.isEmpty() ? settingsFile() : folder + q("/imported.xml");
                EXPECT_TRUE(request.text.contains(named)) << request.text.toStdString();
            }
        }
        EXPECT_EQ(messages, row.messages) << askedText(script);
        EXPECT_EQ(clipwright::test::readFile(settingsFile()), before) << "the settings file's bytes";
    }
    QFile::remove(settingsFile());
}

} // namespace
