// The hotkey page: its list, the key editor, profiles made, chosen and removed, and the questions.
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/CPreferencesBatchManagerDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/CProfileNameDialog.h"

#include "PrefsTestSupport.h"
#include "PrefsWindowSupport.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinComboButton.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using clipwright::test::q;
using namespace platform::ui;

namespace {

// A preferences window opened on its hotkey page, with a menu of two commands attached, so that a
// test can follow a key change through the profile, the list and the menu text.
struct Editor
{
    Editor() : dlg(&host, &host.owner)
    {
        EXPECT_TRUE(dlg.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
        dlg.LoadSettings(q("editor.xml"));
        // A missing page or one of another class leaves page and list null; the tests assert one
        // of them before going on.
        page = dynamic_cast<CHotKeyDialog *>(dlg.GetPage(284));
        list = page ? page->ActionList() : nullptr;
        edit->AppendMenu(MF_STRING, 32797, q("Keep Selected Fragment"));
        edit->AppendMenu(MF_STRING, 32772, q("Save Media File As"));
        bar->AppendPopup(q("Edit"), edit);
        // The menu has to be complete and registered before the key names are pushed, since that
        // step writes each key behind a tab in the item's text.
        dlg.RegisterMenu(bar);
        dlg.PushAllActionKeyNames();
        dlg.GetWidget()->show();
    }

    int RowOf(int action) const
    {
        // Headers take up rows too, so a row number is not an action number. Rows store the action
        // plus one: action 6 is found by the value 7. Without a match the result is -1.
        for (int r = 0; r < list->GetCount(); ++r)
            if (list->GetRow(r).actionIndexPlusOne == action + 1)
                return r;
        return -1;
    }
    // Types a key into the row of action i: the key goes down in the list and comes up in the editor.
    void Type(int row, UINT vk, std::set<UINT> held = {})
    {
        // Takes a row, so callers convert an action with RowOf first. The row must be selected
        // before the key goes down, because the list acts on the selected row.
        list->SetCurSel(row);
        // Replaces the real keyboard state, so the test does not depend on keys held at the
        // machine. The high bit, 0x8000, marks a key as down. The set is copied into the function,
        // which stays installed after this call returns.
        list->KeyEditor()->SetKeyStateSource(
            [held](UINT key) -> std::int16_t { return held.contains(key) ? std::int16_t(0x8000) : 0; });
        list->SendMessage(WM_KEYDOWN, vk, KeyLParam(vk, false, false, false, false));
        list->KeyEditor()->SendMessage(WM_KEYUP, vk, KeyLParam(vk, false, true, false, false));
    }
    QString Key(int action) const
    {
        // Reads the selected profile itself, not the list, so the tests can compare the two. The
        // action must be a valid index; an action without a key gives an empty text.
        const HotKeyAction &a = page->Profiles().CurrentActions()[static_cast<std::size_t>(action)];
        return prefs::FormatHotKeyName(a.virtualKey, a.modifiers);
    }
    // Joined into one text, so a single comparison covers names, number and order.
    QString Profiles() const { return page->Profiles().ProfileList().join(QLatin1Char('|')); }

    // The window is constructed with the address of the host, so the host comes first and is
    // destroyed last.
    prefs::test::RecordingHost host;
    CPreferencesDialog dlg;
    CHotKeyDialog *page = nullptr;
    CHotKeyListCtrl *list = nullptr;
    std::shared_ptr<Menu> bar = std::make_shared<Menu>();
    std::shared_ptr<Menu> edit = std::make_shared<Menu>();
};

// The name dialog answered with a name.
ModalScript::DialogAction Name(const QString &name)
{
    // The name is copied because the dialog runs only later. OK goes through the dialog's own
    // command handler, so a refused name meets the same checks as one typed by a user.
    return [name](Dialog &d) {
        if (auto *line = qobject_cast<QLineEdit *>(d.GetDlgItem(CProfileNameDialog::kEditId)))
            line->setText(name);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return IDOK;
    };
}

// These are positions in the profile's action table, not menu command ids: action 6 belongs to
// menu command 32797.
constexpr int kKeep = 6;   // Keep Selected Fragment, S
constexpr int kSaveAs = 1; // Save Media File As, Ctrl+S
constexpr int kOpen = 0;   // Open Media File, Ctrl+O

} // namespace

TEST(HotKeyEditorTest, GroupsInTextOrder)
{
    Editor e;
    ASSERT_NE(e.list, nullptr);
    QStringList headers;
    for (int r = 0; r < e.list->GetCount(); ++r)
        if (e.list->GetRow(r).isHeader)
            headers << e.list->GetRow(r).text;
    EXPECT_EQ(headers, (QStringList{q("Edit"), q("File"), q("Navigation"), q("Tools"), q("Zoom")}));
    // 34 actions and one header for each of the 5 groups, 39 rows together.
    EXPECT_EQ(e.list->GetCount(), 34 + 5);
    EXPECT_EQ(e.list->GetRow(e.RowOf(kKeep)).text, q("Keep Selected Fragment"));
    EXPECT_EQ(e.list->GetRow(e.RowOf(kKeep)).keyText, q("S"));
    prefs::test::saveReview(e.page->GetWidget(), q("hotkey_page"));
    // Only the selected page is shown.
    for (const int other : {320, 423, 508})
        EXPECT_FALSE(e.dlg.GetPage(other)->GetWidget()->isVisible());
    prefs::test::saveReview(e.dlg.GetWidget(), q("window_hotkeys"));
}

// The blocks share one window and build on each other: Default stays untouched, a copy named Mine
// gets Control + S, then F7, then no key, and is removed at the end. Moving a block changes what
// the later ones find.
TEST(HotKeyEditorTest, ScriptedEdits)
{
    Editor e;
    ASSERT_NE(e.list, nullptr);
    const int keep = e.RowOf(kKeep);

    {
        SCOPED_TRACE("copy question No");
        ModalScript script;
        // The default profile is read-only, so a new key first raises the question whether to copy
        // it. No leaves the key and the profile list alone.
        script.answerMessageBox(IDNO, q("cannot be modified"));
        e.Type(keep, 'S', {VK_CONTROL});
        EXPECT_TRUE(script.unanswered().empty());
        EXPECT_EQ(e.Key(kKeep), q("S"));
        EXPECT_EQ(e.Profiles(), q("Default"));
    }
    {
        SCOPED_TRACE("copy question Yes, name dialog Cancel");
        ModalScript script;
        // Agreeing to the copy is not enough: without a name no profile is made and the key is
        // dropped.
        script.answerMessageBox(IDYES, q("cannot be modified")).answerDialog(CProfileNameDialog::kTemplateId, IDCANCEL);
        e.Type(keep, 'S', {VK_CONTROL});
        EXPECT_EQ(e.Key(kKeep), q("S"));
        EXPECT_EQ(e.Profiles(), q("Default"));
    }
    {
        SCOPED_TRACE("Yes, the reserved name refused, a new name, conflict Yes");
        ModalScript script;
        // The answers stand in the order the questions come. The reserved name is refused with a
        // message and asked for again, then Mine is accepted. The copy has Control + S on Save
        // Media File As, so the conflict question follows last.
        script.answerMessageBox(IDYES, q("cannot be modified"))
            .answerDialog(CProfileNameDialog::kTemplateId, Name(q("Default")))
            .answerMessageBox(IDOK, q("allready exist"))
            .answerDialog(CProfileNameDialog::kTemplateId, Name(q("Mine")))
            .answerMessageBox(IDYES, q("Save Media File As"));
        e.Type(keep, 'S', {VK_CONTROL});
        EXPECT_TRUE(script.unanswered().empty());
        EXPECT_EQ(e.Profiles(), q("Default|Mine"));
        EXPECT_EQ(e.page->Profiles().SelectedProfileName(), q("Mine"));
        EXPECT_EQ(e.Key(kKeep), q("Control + S"));
        // Taking the key over clears it on its former owner, so one combination never serves two
        // actions here.
        EXPECT_EQ(e.Key(kSaveAs), QString());
        // The edit went into the copy; the default table still holds plain S.
        EXPECT_EQ(e.page->Profiles().Profiles().at(q("Default"))[kKeep].virtualKey, 'S');
        EXPECT_EQ(e.page->Profiles().Profiles().at(q("Default"))[kKeep].modifiers, 0);
        // An action without a key keeps the tab in its menu text, with nothing after it.
        EXPECT_EQ(e.edit->GetMenuString(32772, MF_BYCOMMAND), q("Save Media File As\t"));
        EXPECT_EQ(e.edit->GetMenuString(32797, MF_BYCOMMAND), q("Keep Selected Fragment\tControl + S"));
    }
    {
        SCOPED_TRACE("conflict No");
        ModalScript script;
        // Mine is selected now and may be edited, so the only question is the conflict. No leaves
        // both actions with the keys they had.
        script.answerMessageBox(IDNO, q("Open Media File"));
        e.Type(keep, 'O', {VK_CONTROL});
        EXPECT_EQ(e.Key(kKeep), q("Control + S"));
        EXPECT_EQ(e.Key(kOpen), q("Control + O"));
    }
    {
        SCOPED_TRACE("duplicate name on Save As, then Cancel");
        ModalScript script;
        script.answerDialog(CProfileNameDialog::kTemplateId, Name(q("Mine")))
            .answerMessageBox(IDOK, q("allready exist"))
            .answerDialog(CProfileNameDialog::kTemplateId, IDCANCEL);
        // The Save As button. The taken name brings the message and then the name dialog again,
        // and cancelling that adds no profile.
        e.page->SendMessage(WM_COMMAND, MAKEWPARAM(1138, BN_CLICKED), 0);
        EXPECT_TRUE(script.unanswered().empty());
        EXPECT_EQ(e.Profiles(), q("Default|Mine"));
    }
    {
        SCOPED_TRACE("F7 through the editor is found by the lookup");
        // VK_F1 + 6 is F7. No key is held, and no other action has F7, so no script is needed.
        e.Type(keep, VK_F1 + 6);
        EXPECT_EQ(e.Key(kKeep), q("F7"));
        // The lookup answers with the menu command id 32797, not with the action's index 6.
        EXPECT_EQ(
            e.dlg.FindHotKeyAction(VK_F1 + 6, prefs::HotKeyModifiers(KeyLParam(VK_F1 + 6, false, false, false, false),
                                                                     [](UINT) -> std::int16_t { return 0; })),
            32797);
    }
    {
        SCOPED_TRACE("a key on a header opens no editor");
        ASSERT_TRUE(e.list->GetRow(0).isHeader);
        e.list->SetCurSel(0);
        e.list->SendMessage(WM_KEYDOWN, 'K', KeyLParam('K', false, false, false, false));
        EXPECT_FALSE(e.list->KeyEditor()->isVisible());
        EXPECT_FALSE(e.list->ClearButton()->isVisible());
        EXPECT_EQ(e.Key(kKeep), q("F7"));
    }
    {
        SCOPED_TRACE("the clear button");
        e.list->SetCurSel(e.RowOf(kKeep));
        EXPECT_TRUE(e.list->ClearButton()->isVisible());
        // Clearing needs no confirmation; the key must vanish from the profile, the list and the
        // menu alike.
        e.list->SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
        EXPECT_EQ(e.Key(kKeep), QString());
        EXPECT_EQ(e.list->GetRow(e.RowOf(kKeep)).keyText, QString());
        EXPECT_EQ(e.edit->GetMenuString(32797, MF_BYCOMMAND), q("Keep Selected Fragment\t"));
    }
    {
        SCOPED_TRACE("language change keeps the selected index");
        const QString folder = clipwright::test::TestEnv::makeTempDir(q("lang"));
        prefs::test::WriteAll(folder + q("/deu.xml"),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"German\" "
                              "version=\"1.0\">\n<Text id=\"spl_default_profile\" text=\"Standard\"/>\n</XMLLang>\n");
        InterfaceLanguage language(folder);
        ASSERT_TRUE(language.LoadLanguageFile(folder + q("/deu.xml")));
        // The application language points to a local object, so it is set back to null before this
        // block ends.
        SetApplicationLanguage(&language);
        e.dlg.UpdatePageTitles();
        SetApplicationLanguage(nullptr);
        // The profile list still shows the German name here, although the language is already
        // reset, because texts change only in UpdatePageTitles. Only the default profile is
        // renamed; Mine is the user's own name.
        EXPECT_EQ(e.Profiles(), q("Standard|Mine"));
        // The selection is kept by position, which survives the renaming of the entry before it.
        EXPECT_EQ(e.page->ProfileSelector()->GetCurSel(), 1);
        EXPECT_EQ(e.page->ProfileSelector()->GetLBText(0), q("Standard"));
        e.dlg.UpdatePageTitles(); // back to English
        EXPECT_EQ(e.Profiles(), q("Default|Mine"));
    }
    e.list->SetCurSel(e.RowOf(kSaveAs));
    e.list->OpenEditor();
    prefs::test::saveReview(e.page->GetWidget(), q("key_editor_open"));
    {
        SCOPED_TRACE("remove");
        ModalScript script;
        script.answerMessageBox(IDYES, q("profile will be deleted"));
        // The Remove button. Once Mine is gone the selection falls back to the default profile, so
        // the list shows S again.
        e.page->SendMessage(WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0);
        EXPECT_TRUE(script.unanswered().empty());
        EXPECT_EQ(e.Profiles(), q("Default"));
        EXPECT_TRUE(e.page->Profiles().IsDefaultProfileSelected());
        EXPECT_EQ(e.Key(kKeep), q("S"));
        EXPECT_EQ(e.list->GetRow(e.RowOf(kKeep)).keyText, q("S"));
        // A second removal would hit the default profile, which brings a refusal instead of the
        // question.
        script.answerMessageBox(IDOK, q("Can't Delete Default Profile"));
        e.page->SendMessage(WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0);
        EXPECT_TRUE(script.unanswered().empty());
    }
}

TEST(HotKeyEditorTest, ReviewProfileListAndBatchWindow)
{
    Editor e;
    ASSERT_NE(e.page, nullptr);
    ASSERT_EQ(e.page->Profiles().AddProfile(q("Evening")), prefs::HotKeyProfiles::AddResult::Added);
    ASSERT_EQ(e.page->Profiles().AddProfile(q("Morning")), prefs::HotKeyProfiles::AddResult::Added);
    // The profiles were added behind the page's back, so the selector has to be refilled; it then
    // holds Default and the two new ones.
    e.page->OnLanguageChanged();
    EXPECT_EQ(e.page->ProfileSelector()->GetCount(), 3);
    // A press and release on the selector opens its list, and the page must stay visible in its
    // place meanwhile.
    e.page->ProfileSelector()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    e.page->ProfileSelector()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    EXPECT_TRUE(e.page->GetWidget()->isVisible());
    EXPECT_EQ(e.page->GetWidget()->geometry(), QRect(239, 72, 562, 478));
    prefs::test::saveReview(e.dlg.GetWidget(), q("profile_list"));

    prefs::test::RecordingHost host;
    CPreferencesBatchManagerDialog batch(&host, &host.owner);
    ASSERT_TRUE(batch.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
    batch.LoadSettings(q("config_batchManager_review.xml"));
    batch.GetWidget()->show();
    auto *page = dynamic_cast<CHotKeyDialog *>(batch.GetPage(284));
    ASSERT_NE(page, nullptr);
    // The batch window reuses the same page class with a smaller table: 9 actions under 2 headers,
    // 11 rows against 39 in the main window.
    EXPECT_EQ(page->ActionList()->GetCount(), 9 + 2);
    prefs::test::saveReview(batch.GetWidget(), q("batch_window"));
}
