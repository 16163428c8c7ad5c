// The wizard frame: page order, jumps, button states, and finish and cancel asking every made page.
#include "about/CWizDialog.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ModalHook.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using platform::ui::ControlKind;
using platform::ui::Dialog;
using platform::ui::DialogTemplate;
using platform::ui::DialogTemplates;
using platform::ui::ModalScript;

namespace {

constexpr int kFrameId = 9100;
// In page order. The same numbers serve as jump targets in OnWizardNext and OnWizardBack, so an id
// used for "no such page" must not be among them.
constexpr int kPageIds[] = {9101, 9102, 9103, 9104};

// Called from the TestWizard constructor, so the same ids are registered again for each wizard.
void registerTemplates()
{
    DialogTemplates::Register(kFrameId, [] {
        DialogTemplate t;
        t.size = QSize(400, 300);
        t.popup = true;
        // The buttons start at y 260, below the 250 high area that GetPageRect gives to the pages,
        // so a page does not cover them.
        t.controls = {
            {CWizDialog::kBackId, ControlKind::PushButton, QStringLiteral("Back"), QRect(100, 260, 80, 26)},
            {CWizDialog::kNextId, ControlKind::PushButton, QStringLiteral("Next"), QRect(190, 260, 80, 26)},
            {CWizDialog::kFinishId, ControlKind::PushButton, QStringLiteral("Finish"), QRect(280, 260, 80, 26)},
            {CWizDialog::kSkipId, ControlKind::PushButton, QStringLiteral("Skip"), QRect(10, 260, 80, 26)},
        };
        return t;
    });
    for (const int id : kPageIds)
        DialogTemplates::RegisterPopup(id, QSize(400, 250));
}

// A page whose answers come from public fields, so a test can change its behaviour between two
// presses. With the defaults it can be made, left, finished and cancelled.
class TestPage : public CWizPage
{
public:
    explicit TestPage(int id) : CWizPage(id) {}

    bool OnCreatePage() override { return createOk; }
    bool OnKillActive() override { return mayLeave; }
    bool OnQueryCancel() override
    {
        ++cancelAsked;
        return mayCancel;
    }
    int OnWizardBack() override { return back; }
    int OnWizardNext() override { return next; }
    bool OnWizardFinish() override
    {
        ++finishAsked;
        return mayFinish;
    }

    bool createOk = true, mayLeave = true, mayCancel = true, mayFinish = true;
    // 0 goes to the neighbouring page and -1 stays; another value is taken as the template id of
    // the page to show.
    int back = 0, next = 0;
    // Counted before the answer is given, so a refusal counts as well.
    int cancelAsked = 0, finishAsked = 0;
};

class TestWizard : public CWizDialog
{
public:
    // Takes at most four pages, the length of kPageIds. The wizard is given plain pointers, while
    // the pages vector keeps ownership.
    explicit TestWizard(int pageCount) : CWizDialog(kFrameId)
    {
        registerTemplates();
        for (int i = 0; i < pageCount; ++i)
            pages.push_back(std::make_unique<TestPage>(kPageIds[i]));
        for (auto &page : pages)
            AddPage(page.get(), page->GetDialogId());
    }
    bool GetPageRect(QRect &rect) const override
    {
        rect = QRect(0, 0, 400, 250);
        return true;
    }
    using CWizDialog::RouteCommand;

    std::vector<std::unique_ptr<TestPage>> pages;
};

// The three states are compared as one value, so a failed check prints all of them through the
// operator below.
struct Buttons
{
    bool back, next, finish;
    friend bool operator==(const Buttons &, const Buttons &) = default;
    friend std::ostream &operator<<(std::ostream &os, const Buttons &b)
    {
        return os << "back " << b.back << " next " << b.next << " finish " << b.finish;
    }
};

Buttons buttons(const Dialog &d)
{
    return {d.GetDlgItem(CWizDialog::kBackId)->isEnabled(), d.GetDlgItem(CWizDialog::kNextId)->isEnabled(),
            d.GetDlgItem(CWizDialog::kFinishId)->isEnabled()};
}

// Sends the command straight to the dialog, as a click would, but without looking at whether the
// button is enabled. Tests use this to press disabled buttons too.
void press(Dialog &d, int id)
{
    // The command id travels in the low 16 bits of the parameter, with the notification code above
    // it.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED));
}

// Runs the wizard modally with the action while it is up; the DoModal result.
int run(TestWizard &wizard, const std::function<int(TestWizard &)> &action)
{
    ModalScript script;
    // The action's return value becomes the result of DoModal, unless the wizard has already ended
    // itself during the action.
    script.answerDialog(kFrameId, [&](Dialog &) { return action(wizard); });
    return wizard.DoModal();
}

int activeIndex(const TestWizard &w)
{
    return w.GetPageIndex(w.GetActivePage());
}

} // namespace

TEST(Wizard, OnePage)
{
    TestWizard wizard(1);
    run(wizard, [](TestWizard &w) {
        // A single page is first and last at once, so there is nowhere to go back or on to, and
        // Finish is available immediately.
        EXPECT_EQ(buttons(w), (Buttons{false, false, true}));
        EXPECT_EQ(activeIndex(w), 0);
        EXPECT_TRUE(w.pages[0]->IsWindowVisible());
        return IDCANCEL;
    });
}

// Walking forward and back through four pages: the states of the three buttons after each move.
TEST(Wizard, ButtonStatesAlongTheWay)
{
    TestWizard wizard(4);
    const int result = run(wizard, [](TestWizard &w) {
        struct Step
        {
            int button;
            int page;
            Buttons after;
        };
        EXPECT_EQ(buttons(w), (Buttons{false, true, false}));
        // Finish depends on the way taken: pages 1 and 2 have it off going forward but on when
        // coming back from page 3, and page 0 has it off again. The second press of Next on page 3
        // hits a disabled button and must change nothing.
        const Step steps[] = {
            {CWizDialog::kNextId, 1, {true, true, false}},  {CWizDialog::kNextId, 2, {true, true, false}},
            {CWizDialog::kNextId, 3, {true, false, true}},  {CWizDialog::kNextId, 3, {true, false, true}},
            {CWizDialog::kBackId, 2, {true, true, true}},   {CWizDialog::kBackId, 1, {true, true, true}},
            {CWizDialog::kBackId, 0, {false, true, false}},
        };
        for (const Step &step : steps) {
            press(w, step.button);
            EXPECT_EQ(activeIndex(w), step.page);
            EXPECT_EQ(buttons(w), step.after) << "on page " << step.page;
            int visible = 0;
            // IsCreated is asked first, because a page that was not reached yet has no window to
            // be visible.
            for (const auto &page : w.pages)
                visible += page->IsCreated() && page->IsWindowVisible() ? 1 : 0;
            EXPECT_EQ(visible, 1);
            EXPECT_TRUE(w.pages[static_cast<std::size_t>(step.page)]->IsActive());
        }
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Next stays on -1 and jumps by template id; pages are made only when first shown.
TEST(Wizard, NextTargets)
{
    TestWizard wizard(4);
    run(wizard, [](TestWizard &w) {
        w.pages[0]->next = -1;
        press(w, CWizDialog::kNextId);
        EXPECT_EQ(activeIndex(w), 0);
        EXPECT_EQ(buttons(w), (Buttons{false, true, false}));

        // A jump from the first page to the last. The buttons must fit the page reached, not the
        // number of steps taken.
        w.pages[0]->next = kPageIds[3];
        press(w, CWizDialog::kNextId);
        EXPECT_EQ(activeIndex(w), 3);
        EXPECT_EQ(buttons(w), (Buttons{true, false, true}));
        EXPECT_FALSE(w.pages[1]->IsCreated());
        EXPECT_FALSE(w.pages[2]->IsCreated());

        // Back takes a template id in the same way, going from page 3 to page 1 without passing
        // page 2.
        w.pages[3]->back = kPageIds[1];
        press(w, CWizDialog::kBackId);
        EXPECT_EQ(activeIndex(w), 1);

        // An id that belongs to none of the pages leaves the wizard where it is.
        w.pages[1]->next = 4711; // no such page
        press(w, CWizDialog::kNextId);
        EXPECT_EQ(activeIndex(w), 1);
        return IDCANCEL;
    });
}

// A page that refuses to be left, or one whose making fails, keeps the current page.
TEST(Wizard, RefusedMoves)
{
    TestWizard wizard(3);
    run(wizard, [](TestWizard &w) {
        w.pages[0]->mayLeave = false;
        press(w, CWizDialog::kNextId);
        EXPECT_EQ(activeIndex(w), 0);
        EXPECT_EQ(buttons(w), (Buttons{false, true, false}));
        // Allowed again, so that the next refusal can come only from the page that cannot be made.
        w.pages[0]->mayLeave = true;

        w.pages[0]->next = kPageIds[2];
        w.pages[2]->createOk = false;
        press(w, CWizDialog::kNextId);
        EXPECT_EQ(activeIndex(w), 0);
        // The old page must still be visible, not just active: a failed move may not leave the
        // frame empty.
        EXPECT_TRUE(w.pages[0]->IsWindowVisible());
        EXPECT_FALSE(w.pages[2]->IsActive());
        EXPECT_EQ(buttons(w), (Buttons{false, true, false}));
        return IDCANCEL;
    });
}

// Finish and cancel ask every page made so far, in order; one refusal keeps the wizard open.
TEST(Wizard, FinishAndCancelAskTheMadePages)
{
    {
        TestWizard wizard(3);
        const int result = run(wizard, [](TestWizard &w) {
            // Makes page 1, so two of the three pages exist when Finish is pressed.
            press(w, CWizDialog::kNextId);
            w.pages[0]->mayFinish = false;
            // The first refusal ends the round: page 0 is asked once and page 1 not at all.
            press(w, CWizDialog::kFinishId);
            EXPECT_EQ(w.pages[0]->finishAsked, 1);
            EXPECT_EQ(w.pages[1]->finishAsked, 0);
            EXPECT_EQ(w.pages[2]->finishAsked, 0);
            EXPECT_TRUE(w.IsModalRunning());
            w.pages[0]->mayFinish = true;
            // A new round starts again at page 0. Both made pages agree this time, and the wizard
            // ends.
            press(w, CWizDialog::kFinishId);
            EXPECT_EQ(w.pages[1]->finishAsked, 1);
            EXPECT_EQ(w.pages[2]->finishAsked, 0); // never made
            return IDCANCEL;
        });
        // The result set by Finish wins over the IDCANCEL that the action returned.
        EXPECT_EQ(result, CWizDialog::kFinishId);
    }
    {
        TestWizard wizard(3);
        const int result = run(wizard, [](TestWizard &w) {
            press(w, CWizDialog::kNextId);
            // The second page refuses here, so page 0 has already agreed and both counts are 1.
            w.pages[1]->mayCancel = false;
            press(w, CWizDialog::kSkipId);
            EXPECT_EQ(w.pages[0]->cancelAsked, 1);
            EXPECT_EQ(w.pages[1]->cancelAsked, 1);
            w.pages[1]->mayCancel = true;
            press(w, CWizDialog::kSkipId);
            // A value that matches no button, so the IDCANCEL checked below must come from Skip
            // and not from the action.
            return 4242;
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}
