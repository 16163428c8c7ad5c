// The tutorial: its pages, buttons and the check boxes that change settings through the view.
#include "about/CTutorialWizardDlg.h"
#include "about/ITutorialHost.h"

#include "AboutTestSupport.h"

#include "common/Wait.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "platform/ui/ModalHook.h"

#include <QImage>
#include <QPixmap>

#include <optional>

using about_test::click;
using about_test::saveReview;
using platform::ui::Dialog;
using platform::ui::ModalScript;

namespace {

// Records what the tutorial asks of the view; the View and Control pages can be made missing.
class FakeView : public ITutorialHost
{
public:
    // Only the Next caption is translated. The buttons then show "WEITER >" and "< BACK", which
    // proves both that the view's text is used and that the default gets through.
    QString GetText(const QString &key, const QString &defaultText) override
    {
        return key == u"spl_wiz_next" ? QStringLiteral("Weiter") : defaultText;
    }
    COLORREF GetMainTextColor() override { return RGB(230, 230, 230); }
    int GetMarkerKind() override { return markerKind; }
    // Stores the kind as well as logging it, unlike the three setters below, which log the request
    // and leave the field alone.
    void SetMarkerKind(int kind) override
    {
        calls << QStringLiteral("SetMarkerKind %1").arg(kind);
        markerKind = kind;
    }
    void SaveSettings() override { calls << QStringLiteral("SaveSettings"); }
    std::optional<bool> GetShowTutorial() override
    {
        // An empty optional means that the preference page is missing, which the wizard has to
        // tell apart from a stored false.
        return pagesFound ? std::optional<bool>(showTutorial) : std::nullopt;
    }
    bool SetShowTutorial(bool show) override
    {
        // Logged before the outcome is known, so a test sees the attempt even when the page is
        // missing and the setter reports false.
        calls << QStringLiteral("SetShowTutorial %1").arg(show);
        return pagesFound;
    }
    std::optional<bool> GetCollapseCutOutIntervals() override
    {
        return pagesFound ? std::optional<bool>(collapse) : std::nullopt;
    }
    bool SetCollapseCutOutIntervals(bool value) override
    {
        calls << QStringLiteral("SetCollapseCutOutIntervals %1").arg(value);
        return pagesFound;
    }
    std::optional<bool> GetSyncMedialibraryAndTimeline() override
    {
        return pagesFound ? std::optional<bool>(sync) : std::nullopt;
    }
    bool SetSyncMedialibraryAndTimeline(bool value) override
    {
        calls << QStringLiteral("SetSyncMedialibraryAndTimeline %1").arg(value);
        return pagesFound;
    }

    int markerKind = 0;
    bool showTutorial = true;
    bool collapse = true;
    bool sync = false;
    // Governs the three settings with optional getters. The marker kind does not depend on it.
    bool pagesFound = true;
    // The requests in the order they came; tests compare the whole list, so an extra, missing or
    // swapped call fails.
    QStringList calls;
};

bool visible(Dialog &d, int id)
{
    // A control that does not exist counts as not visible, so callers need no separate null check.
    return d.GetDlgItem(id) && d.GetDlgItem(id)->isVisible();
}

void press(Dialog &d, int id)
{
    // Sends the command a button click would cause, and returns once it is handled, so the page
    // has already changed when the caller goes on. The identifier is narrowed to 16 bits because
    // it travels in the low word.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED));
}

int activeIndex(const CTutorialWizardDlg &w)
{
    return w.GetPageIndex(w.GetActivePage());
}

void toggle(controls::CSkinCheckButton *box)
{
    // ASSERT leaves only this function, so the caller carries on after a failure here.
    ASSERT_NE(box, nullptr);
    click(box, QPoint(8, box->height() / 2));
}

// The click reaches its window through the message queue.
void expectCalls(const FakeView &view, const QStringList &calls)
{
    // Polls until the log equals the expected list or the time bound runs out. Both lists are then
    // printed, as the comparison itself would only say false.
    EXPECT_TRUE(clipwright::test::waitFor([&] { return view.calls == calls; }, clipwright::test::kWaitBound,
                                          "the view's calls"))
        << view.calls.join(u", ").toStdString() << " instead of " << calls.join(u", ").toStdString();
}

} // namespace

// The pages in order with their numbers, the button set of each page and the window's size.
TEST(Tutorial, PagesAndButtons)
{
    about_test::SkinRoot skin;
    FakeView view;
    // The handler below works on this object directly instead of casting the Dialog it is given.
    CTutorialWizardDlg wizard(&view);
    ModalScript script;
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](Dialog &) {
        EXPECT_EQ(wizard.GetWidget()->size(), QSize(700, 500));
        EXPECT_EQ(static_cast<controls::CSkinButton *>(wizard.GetDlgItem(CWizDialog::kNextId))->GetWindowText(),
                  QStringLiteral("WEITER >"));
        EXPECT_EQ(static_cast<controls::CSkinButton *>(wizard.GetDlgItem(CWizDialog::kBackId))->GetWindowText(),
                  QStringLiteral("< BACK"));
        struct Expect
        {
            const char *number;
            const char *title;
            bool next, finish;
        };
        // A null number means that the page has no number control at all, not one with empty text.
        // The last page is also the only one with Finish in place of Next.
        const Expect pages[] = {
            {"1 / 4", "Welcome to Korvane Clipwright", true, false},
            {"2 / 4", "Welcome to Korvane Clipwright", true, false},
            {"3 / 4", "Introducing updated Korvane Clipwright", true, false},
            {nullptr, "Introducing updated Korvane Clipwright", false, true},
        };
        // The first page's pixel serves as the reference for the others, so the test needs no
        // fixed colour for the rule, only that it is not the one excluded below.
        QRgb firstRule = 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The wizard opens on page 0, so Next is pressed from the second round on, and three
            // presses reach index 3.
            if (i > 0)
                press(wizard, CWizDialog::kNextId);
            EXPECT_EQ(activeIndex(wizard), i);
            CTutorialWizardPage *page = wizard.GetPage(i);
            EXPECT_EQ(page->GetWidget()->geometry(), QRect(0, 0, 700, 446));
            EXPECT_EQ(page->GetTitle()->GetText(), QString::fromUtf8(pages[i].title));
            // The rule under the title is drawn alike on every page, the last one too.
            const QRgb rule = page->GetWidget()->grab().toImage().pixel(350, 67);
            EXPECT_NE(rule, qRgb(52, 94, 190));
            if (i == 0)
                firstRule = rule;
            EXPECT_EQ(rule, firstRule);
            if (pages[i].number) {
                EXPECT_EQ(page->GetPageNumber()->GetText(), QString::fromUtf8(pages[i].number));
            } else {
                EXPECT_EQ(page->GetPageNumber(), nullptr);
            }
            EXPECT_TRUE(visible(wizard, CWizDialog::kBackId));
            EXPECT_TRUE(visible(wizard, CWizDialog::kSkipId));
            EXPECT_EQ(visible(wizard, CWizDialog::kNextId), pages[i].next);
            EXPECT_EQ(visible(wizard, CWizDialog::kFinishId), pages[i].finish);
            // Back stays visible on the first page and is merely disabled there.
            EXPECT_EQ(wizard.GetDlgItem(CWizDialog::kBackId)->isEnabled(), i > 0);
            saveReview(wizard.GetWidget(), QStringLiteral("tutorial_page_%1").arg(i + 1));
        }
        // From index 3, Back leads to 2, where Next must replace Finish again; the following Next
        // returns to the last page so that Finish can be pressed.
        press(wizard, CWizDialog::kBackId);
        EXPECT_EQ(activeIndex(wizard), 2);
        EXPECT_TRUE(visible(wizard, CWizDialog::kNextId));
        EXPECT_FALSE(visible(wizard, CWizDialog::kFinishId));
        press(wizard, CWizDialog::kNextId);
        press(wizard, CWizDialog::kFinishId);
        return IDCANCEL;
    });
    // Finish has already ended the dialog with its own identifier, and the IDCANCEL the handler
    // returns afterwards must not replace it.
    EXPECT_EQ(wizard.DoModal(), CWizDialog::kFinishId);
    EXPECT_TRUE(view.calls.isEmpty()) << view.calls.join(u", ").toStdString();
}

// Each check box starts from the view's setting and changes it at once, through the view; without
// the pages, "Show on startup" starts ticked.
TEST(Tutorial, CheckBoxesActAtOnce)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "pages found" : "no preference pages");
        FakeView view;
        view.pagesFound = found;
        // False is chosen so that the two passes differ: a page that is found gives an unticked
        // box, while a missing one falls back to ticked.
        view.showTutorial = false;
        view.markerKind = 0;
        view.collapse = true;
        view.sync = false;
        CTutorialWizardDlg wizard(&view);
        ModalScript script;
        script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](Dialog &) {
            auto *startup = static_cast<controls::CSkinCheckButton *>(wizard.GetDlgItem(CWizDialog::kShowOnStartupId));
            EXPECT_EQ(startup->GetCheck(), found ? BST_UNCHECKED : BST_CHECKED);
            toggle(startup);
            // The new value is the opposite of the starting one: 1 from the unticked box, 0 from
            // the ticked fallback. It is sent even when the view will report failure.
            expectCalls(view, QStringList{QStringLiteral("SetShowTutorial %1").arg(found ? 1 : 0)});

            press(wizard, CWizDialog::kNextId);
            controls::CSkinCheckButton *cut = wizard.GetPage(1)->GetCheckBox();
            // Marker kind 0 shows as ticked in both passes, as this setting does not come from a
            // preference page. Unticking sets kind 1 and then saves, in that order.
            EXPECT_EQ(cut->GetCheck(), BST_CHECKED);
            // Clearing before each toggle leaves only that toggle's calls to compare.
            view.calls.clear();
            toggle(cut);
            expectCalls(view, (QStringList{QStringLiteral("SetMarkerKind 1"), QStringLiteral("SaveSettings")}));

            press(wizard, CWizDialog::kNextId);
            controls::CSkinCheckButton *collapse = wizard.GetPage(2)->GetCheckBox();
            // Without its page this box starts unticked, the reverse of the startup box, so the
            // toggle asks for 1 there and for 0 when the page's true was read.
            EXPECT_EQ(collapse->GetCheck(), found ? BST_CHECKED : BST_UNCHECKED);
            view.calls.clear();
            toggle(collapse);
            expectCalls(view, QStringList{QStringLiteral("SetCollapseCutOutIntervals %1").arg(found ? 0 : 1)});

            press(wizard, CWizDialog::kNextId);
            controls::CSkinCheckButton *sync = wizard.GetPage(3)->GetCheckBox();
            // A stored false and a missing page look the same here, so both passes expect a
            // request for 1.
            EXPECT_EQ(sync->GetCheck(), BST_UNCHECKED);
            view.calls.clear();
            toggle(sync);
            expectCalls(view, QStringList{QStringLiteral("SetSyncMedialibraryAndTimeline 1")});
            // Emptied once more so that the check after DoModal sees only what closing the wizard
            // might add.
            view.calls.clear();
            return IDCANCEL;
        });
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
        EXPECT_TRUE(view.calls.isEmpty()) << "closing stores nothing more";
    }
}

// The first two pages' animations play while their page is shown and pause while it is hidden.
TEST(Tutorial, AnimationsPlayOnlyWhileTheirPageIsShown)
{
    about_test::SkinRoot skin;
    FakeView view;
    CTutorialWizardDlg wizard(&view);
    ModalScript script;
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](Dialog &) {
        // Held by reference, so the later checks see the live state of the page's animation after
        // each change of page.
        const platform::ui::AnimatedImage &first = wizard.GetPage(0)->GetAnimation();
        EXPECT_TRUE(first.IsLoaded());
        EXPECT_GT(first.FrameCount(), 1);
        EXPECT_FALSE(first.IsPaused());
        // Not being paused does not prove that frames advance, so the test waits for the animation
        // to leave frame 0.
        EXPECT_TRUE(clipwright::test::waitFor([&] { return first.CurrentFrame() > 0; }, clipwright::test::kWaitBound,
                                              "the first page's animation to step"));
        press(wizard, CWizDialog::kNextId);
        const platform::ui::AnimatedImage &second = wizard.GetPage(1)->GetAnimation();
        EXPECT_TRUE(first.IsPaused());
        EXPECT_TRUE(second.IsLoaded());
        EXPECT_FALSE(second.IsPaused());
        // Going back must swap the two states, which shows that an animation resumes and is not
        // only started on the first visit.
        press(wizard, CWizDialog::kBackId);
        EXPECT_FALSE(first.IsPaused());
        EXPECT_TRUE(second.IsPaused());
        press(wizard, CWizDialog::kNextId);
        press(wizard, CWizDialog::kNextId);
        // The third page has no animation loaded, and reaching it must work all the same.
        EXPECT_FALSE(wizard.GetPage(2)->GetAnimation().IsLoaded());
        return IDCANCEL;
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}
