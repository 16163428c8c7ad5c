// The start-up tutorial over the real view: its check boxes store the view's settings at once.
#include "ViewAboutSupport.h"

#include "about/CTutorialWizardDlg.h"

#include "common/Wait.h"

#include "controls/CSkinCheckButton.h"
#include "platform/ui/ModalHook.h"

#include <QDir>
#include <QMouseEvent>

using aboutview::userHive;
using clipwright::test::kWaitBound;
using clipwright::test::waitFor;
using platform::ui::Dialog;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;

namespace {

// Builds one mouse event by hand and delivers it synchronously, so the widget's handlers have run
// by the time this returns. The position is in the widget's own coordinates, and the global one is
// derived from it.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Shared by every call and raised before use (5001, 5002 and so on), so events never carry
    // equal or falling times.
    static quint64 stamp = 5000;
    // Qt reports a move with no causing button; a press or release names the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w)
{
    const QPoint at(8, w->height() / 2);
    mouse(w, QEvent::MouseMove, at, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

bool askedForTheWizard(const ModalScript &script)
{
    for (const ModalRequest &request : script.asked())
        if (request.kind == ModalRequest::Kind::Dialog && request.dialogId == CTutorialWizardDlg::kTemplateId)
            return true;
    return false;
}

class ViewTutorial : public aboutview::ProgramTest
{};

} // namespace

// Every check box starts from the view's setting and stores the changed value before the wizard
// ends; "Show on startup" unchecked and skipped, the next start shows no wizard.
TEST_F(ViewTutorial, CheckBoxesStoreAtOnceAndTheNextStartShowsNoWizard)
{
    struct Row
    {
        int page;
        int checkId;
        const char *value;
        std::uint32_t stored; // after the click
    };
    // Kept in page order, because the walk only ever presses Next. Each box starts checked and is
    // clicked once, yet the marker row expects 1 and the others 0: clearing that box stores 1.
    const Row rows[] = {
        {0, CWizDialog::kShowOnStartupId, "View\\ShowTutorial1", 0},
        {1, CTutorialWizardDlg::kCutModeCheckId, "Controls\\SwitchMarkersType", 1},
        {2, CTutorialWizardDlg::kCollapseCheckId, "View\\CollapseCutOutIntervals", 0},
        {3, CTutorialWizardDlg::kSyncCheckId, "Controls\\SyncMedialibraryAndTimeline", 0},
    };
    // Runs while the wizard is up.
    const auto walk = [&](CTutorialWizardDlg &wizard) {
        auto *view = dynamic_cast<CSheartailAppView *>(m_app->GetMainView());
        // A failed ASSERT leaves only this lambda; the script still answers IDCANCEL, so the
        // wizard ends.
        ASSERT_NE(view, nullptr);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.value);
            while (wizard.GetPageIndex(wizard.GetActivePage()) < row.page)
                wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CWizDialog::kNextId, BN_CLICKED));
            ASSERT_EQ(wizard.GetPageIndex(wizard.GetActivePage()), row.page);
            // The start-up box is looked up on the wizard itself, the others on their page.
            auto *box = row.checkId == CWizDialog::kShowOnStartupId
                            ? static_cast<controls::CSkinCheckButton *>(wizard.GetDlgItem(row.checkId))
                            : wizard.GetPage(row.page)->GetCheckBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetCheck(), BST_CHECKED) << "the view's setting at start";
            if (row.page == 1) {
                // Page index 1 is the second page, hence the name; the picture is taken before the
                // click, with the box still checked.
                const QString review = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
                QDir().mkpath(review);
                EXPECT_TRUE(wizard.GetWidget()->grab().save(review + QStringLiteral("/shell_tutorial_page_2.png")));
            }
            click(box);
            // Waits with the wizard still open, which proves the value does not depend on how the
            // wizard ends.
            EXPECT_TRUE(waitFor([&] { return storedDword(row.value) == row.stored; }, kWaitBound, row.value));
        }
        // New markers are keep markers at once.
        EXPECT_EQ(view->options().m_SwitchMarkersType, 1);
        EXPECT_EQ(view->options().m_CollapseCutOutIntervals, 0);
    };
    // Must exist before the start below, since the wizard is asked for and answered during it.
    ModalScript script;
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](Dialog &dialog) {
        walk(static_cast<CTutorialWizardDlg &>(dialog));
        return IDCANCEL;
    });
    start(userHive(QByteArray(), "\"ShowTutorial1\"=dword:00000001\n"));
    EXPECT_TRUE(askedForTheWizard(script));
    EXPECT_TRUE(script.unanswered().empty());
    stop();

    ModalScript next;
    // No settings are passed this time: the test relies on the 0 that the first run stored.
    start();
    EXPECT_FALSE(askedForTheWizard(next));
}
