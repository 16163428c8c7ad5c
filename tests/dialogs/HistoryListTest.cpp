// The undo history list.
#include "DialogsTestSupport.h"
#include "dialogs/CDialogHistoryList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/IActionBase.h"

#include <QListWidget>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

using namespace dialogs;
using dialogs::test::saveReview;

namespace {

// Records the notifications a view would get.
class HistoryOwner : public QWidget, public platform::ui::Window, public IHistoryOwner
{
public:
    HistoryOwner()
    {
        resize(600, 400);
        // Ties the window half of this object to its own widget half, so one object can be given
        // to the dialog both at construction and through SetOwner.
        Attach(this);
    }
    // Counts notifications, not steps: a move over several actions adds one.
    int afterUndo = 0, afterRedo = 0;
    void UpdateMenusAfterUndo() override { ++afterUndo; }
    void UpdateMenusAfterRedo() override { ++afterRedo; }
};

// An action with no effect; only its name and its place in the stack matter to the list.
class Named : public IActionBase
{
public:
    explicit Named(QString name) : m_name(std::move(name)) {}
    void Do() override {}
    void Undo() override {}
    void GetName(QString &name) const override { name = m_name; }

private:
    QString m_name;
};

struct HistoryFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the dialog goes before the stack and the owner it
    // was given pointers to.
    HistoryOwner owner;
    CUndoRedoManager stack;
    CDialogHistoryList history{&owner};
    void SetUp() override
    {
        owner.show();
        ASSERT_TRUE(history.Create());
        history.SetOwner(&owner);
        history.GetWidget()->show();
    }
    std::vector<QString> rows()
    {
        std::vector<QString> out;
        for (int i = 0; i < history.List()->count(); ++i)
            out.push_back(history.List()->item(i)->text());
        return out;
    }
    void move(int row)
    {
        history.List()->setCurrentRow(row);
        // Sends the command a click on the button would send, so the move runs through the
        // dialog's own message handling.
        history.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogHistoryList::kMove, BN_CLICKED), 0);
        history.Refresh();
    }
};

} // namespace

TEST_F(HistoryFixture, EmptyStackShowsTheStarredBeginning)
{
    history.SetHistory(&stack);
    EXPECT_EQ(rows(), (std::vector<QString>{QStringLiteral("History Begin*")}));
    EXPECT_EQ(history.List()->currentRow(), 0);
    EXPECT_EQ(history.GetDlgItemText(CDialogHistoryList::kMove), QStringLiteral("Move to postion"));
}

TEST_F(HistoryFixture, MovesByUndoingAndRedoing)
{
    for (const char *name : {"Cut", "Paste", "Delete"})
        ASSERT_TRUE(stack.Push(std::make_unique<Named>(QString::fromLatin1(name))));
    // Three pushes put the index at 3 and this undo takes it to 2. Row 0 is the beginning and row
    // n the state after n actions, so the star belongs on row 2, "Paste".
    stack.Undo();
    history.SetHistory(&stack);
    EXPECT_EQ(rows(), (std::vector<QString>{QStringLiteral("History Begin"), QStringLiteral("Cut"),
                                            QStringLiteral("Paste*"), QStringLiteral("Delete")}));
    EXPECT_EQ(history.List()->currentRow(), 2);
    saveReview(history.GetWidget(), QStringLiteral("history_list"));

    move(3);
    EXPECT_EQ(stack.GetIndex(), 3);
    EXPECT_EQ(owner.afterRedo, 1);
    move(0);
    EXPECT_EQ(stack.GetIndex(), 0);
    // Going from 3 to 0 undoes three actions but notifies the owner once.
    EXPECT_EQ(owner.afterUndo, 1);
    EXPECT_EQ(rows().front(), QStringLiteral("History Begin*"));

    // No row chosen: nothing is undone.
    move(2);
    EXPECT_EQ(stack.GetIndex(), 2);
    history.List()->clearSelection();
    // Clearing the selection leaves Qt's current row in place, so that is reset as well.
    history.List()->setCurrentRow(-1);
    history.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogHistoryList::kMove, BN_CLICKED), 0);
    EXPECT_EQ(stack.GetIndex(), 2);

    history.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogHistoryList::kClear, BN_CLICKED), 0);
    EXPECT_EQ(rows(), (std::vector<QString>{QStringLiteral("History Begin*")}));
}
