/*
 * Drives dialogs built from registered templates and checks the MFC-like calls, messages and
 * return codes against the Qt widgets beneath them. A test registers a template under an id, then
 * either runs the dialog modally with a ModalScript standing in for the user or creates it
 * modeless and clicks its widgets directly. Clicks and edits travel as messages through
 * WindowProc, where some tests listen in, before they reach the command map or OnOK and OnCancel.
 * The later tests replace template controls with other widgets or attach a Window object to one,
 * and check that ids, positions and notifications carry over.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9001;
// The three radio ids must stay consecutive and in this order, since the radio group calls name a
// group by its first and last id.
constexpr int kEdit = 1001, kCheck = 1002, kRadioA = 1003, kRadioB = 1004, kRadioC = 1005, kApply = 1006,
              kPlaceholder = 1007;

// Tests call this before they create an OptionsDialog, as a dialog whose id has no template cannot
// run. The function passed in builds the template. Of the radio buttons only kRadioA sets the
// extra flags, which mark it as the start of the group that B and C belong to.
void registerTemplate()
{
    DialogTemplates::Register(kTemplate, [] {
        DialogTemplate t;
        t.size = QSize(300, 200);
        t.caption = QStringLiteral("Options");
        t.controls = {
            {kEdit, ControlKind::Edit, QStringLiteral("name"), QRect(10, 10, 200, 20)},
            {kCheck, ControlKind::CheckBox, QStringLiteral("Use mask"), QRect(10, 40, 200, 20)},
            {kRadioA, ControlKind::RadioButton, QStringLiteral("A"), QRect(10, 70, 60, 20), true, true, true},
            {kRadioB, ControlKind::RadioButton, QStringLiteral("B"), QRect(80, 70, 60, 20)},
            {kRadioC, ControlKind::RadioButton, QStringLiteral("C"), QRect(150, 70, 60, 20)},
            {kApply, ControlKind::PushButton, QStringLiteral("Apply"), QRect(10, 100, 80, 24)},
            {kPlaceholder, ControlKind::Placeholder, QString(), QRect(100, 100, 40, 10)},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(100, 160, 80, 24)},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(190, 160, 80, 24)},
        };
        return t;
    });
}

// A Yes/No box in the manner of the program's own: Escape answers No.
class OptionsDialog : public Dialog
{
public:
    OptionsDialog() : Dialog(kTemplate)
    {
        // Ties clicks on Apply to a counter, so a test can tell that the command arrived, and how
        // often.
        MapCommand(kApply, [this] { ++applied; });
    }
    int applied = 0;
    bool initialised = false;
    QString nameAtEnd;

protected:
    // Runs once the controls exist and before a script's handler or the code after Create sees the
    // dialog, so both find kRadioB checked.
    bool OnInitDialog() override
    {
        initialised = true;
        CheckRadioButton(kRadioA, kRadioC, kRadioB);
        return true;
    }
    // Copies the text before ending the dialog, because the controls are gone once the modal run
    // is over. Ending with IDYES instead of IDOK lets a test see that DoModal returns the code
    // given to EndDialog and not the id of the button.
    void OnOK() override
    {
        nameAtEnd = GetDlgItemText(kEdit);
        EndDialog(IDYES);
    }
    void OnCancel() override { EndDialog(IDNO); }
};

} // namespace

TEST(Dialog, ScriptedModalRunReturnsTheEndDialogCodeAndSeesLiveControls)
{
    registerTemplate();
    ModalScript script;
    // The handler is registered before DoModal and called from inside the modal run, while the
    // controls are live. It can therefore use the dialog as a user would.
    script.answerDialog(kTemplate, [](Dialog &d) {
        EXPECT_TRUE(d.IsModalRunning());
        EXPECT_EQ(d.GetCheckedRadioButton(kRadioA, kRadioC), kRadioB);
        d.SetDlgItemText(kEdit, QStringLiteral("clip.mp4"));
        d.CheckDlgButton(kCheck, BST_CHECKED);
        static_cast<QPushButton *>(d.GetDlgItem(kApply))->click(); // BN_CLICKED through the command map
        static_cast<QPushButton *>(d.GetDlgItem(IDOK))->click();   // ends in OnOK
        return IDCANCEL;                                           // not used: the dialog has ended
    });
    OptionsDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDYES);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_EQ(dlg.nameAtEnd, QStringLiteral("clip.mp4"));
    EXPECT_FALSE(dlg.IsWindow()); // the window goes with the modal run, the object stays
    // The script also records each dialog it was asked about, with its id and caption.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].dialogId, kTemplate);
    EXPECT_EQ(script.asked()[0].caption, QStringLiteral("Options"));
}

TEST(Dialog, EscapeAndUnansweredRunsGoThroughOnCancel)
{
    registerTemplate();
    {
        // The inner block ends this script before the empty one below is set up, so its answer
        // cannot serve the second run.
        ModalScript script;
        script.answerDialog(kTemplate, [](Dialog &d) {
            d.GetDialogWidget()->reject(); // what Escape and the close box do
            return IDOK;
        });
        OptionsDialog dlg;
        // The rejected dialog has already ended through OnCancel, so the IDOK returned by the
        // handler has no effect.
        EXPECT_EQ(dlg.DoModal(), IDNO);
    }
    // A script without answers does not leave the run hanging: the dialog is noted as unanswered
    // and cancelled, which gives IDNO here.
    ModalScript empty;
    OptionsDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDNO);
    EXPECT_EQ(empty.unanswered().size(), 1u);
    EXPECT_EQ(Dialog(424242).DoModal(), -1); // no template registered
}

TEST(Dialog, RadioGroupsEndedByAnotherControlStaySeparate)
{
    // Qt treats radio buttons with the same parent as one exclusive set unless told otherwise. The
    // check box between the two pairs has to split them, or choosing 2A would clear 1B.
    constexpr int kGroups = 9002;
    constexpr int kFirstA = 1101, kFirstB = 1102, kEnd = 1103, kSecondA = 1104, kSecondB = 1105;
    DialogTemplates::Register(kGroups, [] {
        DialogTemplate t;
        t.controls = {
            {kFirstA, ControlKind::RadioButton, QStringLiteral("1A"), QRect(10, 10, 60, 20), true, true, true},
            {kFirstB, ControlKind::RadioButton, QStringLiteral("1B"), QRect(80, 10, 60, 20)},
            {kEnd, ControlKind::CheckBox, QStringLiteral("x"), QRect(10, 40, 60, 20), true, true, true},
            {kSecondA, ControlKind::RadioButton, QStringLiteral("2A"), QRect(10, 70, 60, 20), true, true, true},
            {kSecondB, ControlKind::RadioButton, QStringLiteral("2B"), QRect(80, 70, 60, 20)},
        };
        return t;
    });
    Dialog dlg(kGroups);
    ASSERT_TRUE(dlg.Create());
    static_cast<QRadioButton *>(dlg.GetDlgItem(kFirstB))->click();
    static_cast<QRadioButton *>(dlg.GetDlgItem(kSecondA))->click();
    EXPECT_EQ(dlg.GetCheckedRadioButton(kFirstA, kFirstB), kFirstB);
    EXPECT_EQ(dlg.GetCheckedRadioButton(kSecondA, kSecondB), kSecondA);
    // A change within the second group must move its own mark and leave the first group alone.
    static_cast<QRadioButton *>(dlg.GetDlgItem(kSecondB))->click();
    EXPECT_EQ(dlg.GetCheckedRadioButton(kFirstA, kFirstB), kFirstB);
    EXPECT_EQ(dlg.GetCheckedRadioButton(kSecondA, kSecondB), kSecondB);
}

TEST(Dialog, RadioGroupsAndCheckStatesByControlId)
{
    registerTemplate();
    OptionsDialog dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsWindowVisible()); // modeless windows start hidden
    EXPECT_EQ(dlg.GetCheckedRadioButton(kRadioA, kRadioC), kRadioB);
    static_cast<QRadioButton *>(dlg.GetDlgItem(kRadioC))->click();
    EXPECT_EQ(dlg.GetCheckedRadioButton(kRadioA, kRadioC), kRadioC);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), BST_UNCHECKED);
    // The id 0 belongs to no button in the range, so the whole group is cleared. An exclusive Qt
    // group does not let its checked button simply be switched off, so this takes more than
    // unchecking.
    dlg.CheckRadioButton(kRadioA, kRadioC, 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(kRadioA, kRadioC), 0);
    dlg.CheckDlgButton(kCheck, BST_INDETERMINATE);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), BST_INDETERMINATE);
    // An id that the template lacks gives a null control and an empty text, not an error.
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    EXPECT_EQ(dlg.GetDlgItemText(4711), QString());
    // A modeless dialog ends by hiding; its object and window stay.
    dlg.ShowWindow(true);
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsWindow());
}

TEST(Dialog, ControlNotificationsReachTheDialogAsCommands)
{
    registerTemplate();
    // Records each WM_COMMAND as control id (low word) and notification code (high word), then
    // passes it on so that the dialog still handles it.
    struct Watching : OptionsDialog
    {
        std::vector<std::pair<int, int>> commands;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_COMMAND)
                commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return OptionsDialog::WindowProc(message, wParam, lParam);
        }
    } dlg;
    ASSERT_TRUE(dlg.Create());
    // Drops whatever was sent while the dialog was being created, so only the two actions below
    // are compared.
    dlg.commands.clear();
    // Setting the text from code must report EN_CHANGE too, just as typing would.
    static_cast<QLineEdit *>(dlg.GetDlgItem(kEdit))->setText(QStringLiteral("x"));
    static_cast<QCheckBox *>(dlg.GetDlgItem(kCheck))->click();
    EXPECT_EQ(dlg.commands, (std::vector<std::pair<int, int>>{{kEdit, EN_CHANGE}, {kCheck, BN_CLICKED}}));
}

TEST(Dialog, SkinnedControlsNotifyTheirDialogWithCommandsAndRecords)
{
    registerTemplate();
    // Collects three kinds of message in one list. Commands are stored as id and code, limited to
    // kApply; records as the sender's id and code; scrolls as position and code. Each record and
    // scroll is also checked to name the widget that sent it.
    struct Watching : OptionsDialog
    {
        std::vector<std::pair<int, UINT>> notes;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_NOTIFY) {
                const auto *hdr = reinterpret_cast<const NMHDR *>(lParam);
                notes.emplace_back(static_cast<int>(hdr->idFrom), hdr->code);
                EXPECT_EQ(WindowHandle::fromValue(hdr->hwndFrom).widget(), GetDlgItem(static_cast<int>(wParam)));
                // Answered here without calling the base class, so that the test can see this
                // number come back from NotifyRecord.
                return 7;
            }
            if (message == WM_COMMAND && LOWORD(wParam) == kApply)
                notes.emplace_back(kApply, HIWORD(wParam));
            if (message == WM_HSCROLL) {
                EXPECT_EQ(WindowHandle::fromValue(static_cast<std::uintptr_t>(lParam)).widget(), GetDlgItem(kApply));
                notes.emplace_back(HIWORD(wParam), LOWORD(wParam));
            }
            return OptionsDialog::WindowProc(message, wParam, lParam);
        }
    } dlg;
    ASSERT_TRUE(dlg.Create());
    // Created without a parent and not deleted by the test: after a successful replacement the
    // dialog looks after it.
    auto *skinned = new QWidget;
    ASSERT_TRUE(dlg.ReplaceDlgItem(kApply, skinned));
    EXPECT_EQ(dlg.GetDlgItem(kApply), skinned);
    Window::NotifyCommand(skinned, BN_DOUBLECLICKED);
    // Passed in empty; the sender, id and code that WindowProc reads from it are filled in by
    // NotifyRecord.
    NMHDR hdr{};
    EXPECT_EQ(Window::NotifyRecord(skinned, NM_RCLICK, &hdr), 7);
    // For a scroll the position travels in the high word and the code in the low word, so 321
    // comes first in the expected pair. The true selects WM_HSCROLL.
    Window::NotifyScroll(skinned, true, TB_THUMBTRACK, 321);
    EXPECT_EQ(dlg.notes, (std::vector<std::pair<int, UINT>>{
                             {kApply, BN_DOUBLECLICKED}, {kApply, NM_RCLICK}, {321, TB_THUMBTRACK}}));
}

// Many controls replaced at once answer as one ReplaceDlgItem after another: a missing id and a null
// replacement fail, an id met again replaces what took its place, every replacement takes its place.
TEST(Dialog, ManyControlsReplacedAtOnceAnswerAsOneAfterAnother)
{
    registerTemplate();
    // Does the same replacements on a fresh dialog, in one call or one by one, and returns the
    // results with a description of what ended up under each id. Text is compared instead of
    // pointers, as the two runs create different widgets.
    const auto run = [](bool atOnce) {
        OptionsDialog dlg;
        EXPECT_TRUE(dlg.Create());
        std::vector<std::pair<int, QWidget *>> pairs{{kEdit, new QWidget},  {4711, new QWidget},  {kCheck, nullptr},
                                                     {kApply, new QWidget}, {kEdit, new QWidget}, {IDOK, new QWidget}};
        // The name carries the index in the list. Since kEdit occurs at 0 and 4, both of its
        // entries should later read "pair 4".
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].second)
                pairs[i].second->setObjectName(QStringLiteral("pair %1").arg(i));
        std::vector<bool> results;
        if (atOnce) {
            results = dlg.ReplaceDlgItems(pairs);
        } else {
            for (const auto &[id, replacement] : pairs)
                results.push_back(dlg.ReplaceDlgItem(id, replacement));
        }
        std::vector<QString> placed;
        // Looks the ids up only after all replacements are done, so an id listed twice shows its
        // final widget both times. The unknown id 4711 gives an empty string.
        for (const auto &[id, replacement] : pairs) {
            const QWidget *now = dlg.GetDlgItem(id);
            placed.push_back(now ? QStringLiteral("%1 %2 at %3,%4 %5x%6")
                                       .arg(id)
                                       .arg(now->objectName())
                                       .arg(now->x())
                                       .arg(now->y())
                                       .arg(now->width())
                                       .arg(now->height())
                                 : QString());
        }
        // No control had the id 4711, so this widget was never taken over and still belongs to the
        // test.
        delete pairs[1].second;
        return std::pair{results, placed};
    };
    const auto atOnce = run(true);
    // Fixes the expected outcome first; comparing the two runs alone would also pass if both were
    // wrong in the same way. The two false entries are the unknown id and the null replacement.
    EXPECT_EQ(atOnce.first, (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(atOnce, run(false));
}

TEST(Dialog, APlaceholderTakenOverByAWindowPaintsThroughIt)
{
    registerTemplate();
    // Declared before the dialog and so destroyed after it: the dialog's window never outlives the
    // object attached to its placeholder.
    struct Painted : Window
    {
        int paints = 0;
        void OnPaint(QPainter &) override { ++paints; }
    } control;
    OptionsDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.SubclassDlgItem(kPlaceholder, control));
    EXPECT_EQ(control.GetDlgCtrlID(), kPlaceholder);
    // The size comes from the placeholder's rectangle in the template, 40 by 10, which the control
    // keeps when it takes over.
    EXPECT_EQ(control.GetClientRect().size(), QSize(40, 10));
    QImage canvas(40, 10, QImage::Format_ARGB32);
    // Draws into the image at once, without the dialog being shown, so exactly one OnPaint call is
    // expected.
    control.GetWidget()->render(&canvas);
    EXPECT_EQ(control.paints, 1);
    EXPECT_FALSE(dlg.SubclassDlgItem(4711, control));
}
