// The project recovery dialog: readable names, opening with the view's recovery flag, Save As that
// never copies a backup onto itself, and the delete question on closing.
#include "DialogsTestSupport.h"
#include "controls/CSkinListCtrl.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogProjectFilesRecovery.h"
#include "dialogs/CDlgSmallWnd.h"

#include "common/TestFiles.h"

#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

using namespace dialogs;
using namespace dialogs::test;
using namespace platform::ui;

namespace {

class FakeRecoveryView : public IProjectRecoveryView
{
public:
    QStringList calls;
    QString folder;
    bool takes = true;
    bool LoadFile(const QString &path) override
    {
        calls << QStringLiteral("load ") + path;
        return takes;
    }
    void SetRecoveryFlag(bool on) override { calls << (on ? QStringLiteral("flag on") : QStringLiteral("flag off")); }
    QString GetOutputFolder() const override { return folder; }
    COLORREF GetMessageTextColor() const override { return RGB(230, 230, 230); }
};

using clipwright::test::readFile;

struct RecoveryFixture : ::testing::Test
{
    SkinRoot skin;
    QTemporaryDir dir;
    FakeRecoveryView view;
    std::unique_ptr<CDialogProjectFilesRecovery> dialog;
    QStringList backups;

    void open(const QStringList &names)
    {
        backups.clear();
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("backup of " + name.toUtf8());
            backups << path;
        }
        view.folder = dir.filePath(QStringLiteral("out"));
        dialog = std::make_unique<CDialogProjectFilesRecovery>(&view);
        dialog->SetFiles(backups);
        ASSERT_TRUE(dialog->Create());
    }
    controls::CSkinListCtrlRecoverFiles &list() { return *dialog->List(); }
};

} // namespace

TEST_F(RecoveryFixture, BackupsAreListedUnderReadableNames)
{
    const char *guid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    open({QStringLiteral("clip_3.cwp"), QString::fromLatin1(guid) + QStringLiteral(".cwp"),
          QString::fromLatin1(guid) + QStringLiteral("_2.xtl"), QString::fromLatin1(guid) + QStringLiteral(".jxtl"),
          QStringLiteral("title.cwp"), QStringLiteral("my_clip_12.xtl")});
    const QStringList expected{QStringLiteral("clip.cwp"),        QStringLiteral("Default project.cwp"),
                               QStringLiteral("Default project.xtl"), QStringLiteral("Default project.jxtl"),
                               QStringLiteral("title.cwp"),       QStringLiteral("my_clip.xtl")};
    ASSERT_EQ(list().GetItemCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(list().GetItemText(r, 0), expected[r]);
    // The first row starts selected, with the open button on it.
    std::vector<int> selected;
    list().GetSelectedItems(selected);
    EXPECT_EQ(selected, std::vector<int>{0});
    EXPECT_EQ(list().GetOpenButtonRow(), 0);
    // The button follows the selection once it has changed.
    list().SelectItem(2, 1, true);
    EXPECT_EQ(list().GetOpenButtonRow(), 2);
    saveReview(dialog->GetWidget(), QStringLiteral("project_recovery"));
}

// Opening sets the view's recovery flag around LoadFile, so the document stays unnamed; what was
// opened leaves the list, and the window closes when nothing is left. A drag out of the list
// (codes 3 and 4) brackets a drop the same way.
TEST_F(RecoveryFixture, OpeningRaisesTheRecoveryFlagAroundLoadFile)
{
    open({QStringLiteral("clip_1.cwp"), QStringLiteral("list_1.xtl")});
    list().SelectItem(1, 1, true);
    dialog->OpenSelected();
    ASSERT_EQ(list().GetItemCount(), 1);
    EXPECT_EQ(list().GetItemText(0, 0), QStringLiteral("clip.cwp"));
    EXPECT_TRUE(dialog->IsWindow()) << "one backup is left to recover";
    dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, 3, 0);
    dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, 4, 0);
    // Nothing selected: nothing opens.
    list().clearSelection();
    dialog->OpenSelected();
    list().SelectItem(0, 1, true);
    dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, 2, 0);
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("flag on"), QStringLiteral("load ") + backups[1],
                                       QStringLiteral("flag off"), QStringLiteral("flag on"), QStringLiteral("flag off"),
                                       QStringLiteral("flag on"), QStringLiteral("load ") + backups[0],
                                       QStringLiteral("flag off")}));
    EXPECT_FALSE(dialog->IsWindow()) << "nothing is left to recover";
    EXPECT_TRUE(QFileInfo::exists(backups[0]) && QFileInfo::exists(backups[1])) << "opened, not deleted";
}

// A backup gone since the window opened is not opened, and stays listed.
TEST_F(RecoveryFixture, ABackupGoneOpensNothing)
{
    open({QStringLiteral("clip_1.cwp")});
    list().SelectItem(0, 1, true);
    QFile::remove(backups[0]);
    dialog->OpenSelected();
    EXPECT_TRUE(view.calls.isEmpty());
    EXPECT_EQ(list().GetItemCount(), 1);
}

// A backup the view did not take (a list refused while a batch runs) stays offered, and the window
// stays open.
TEST_F(RecoveryFixture, ABackupNotTakenStaysOffered)
{
    open({QStringLiteral("list_1.xtl")});
    view.takes = false;
    list().SelectItem(0, 1, true);
    dialog->OpenSelected();
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("flag on"), QStringLiteral("load ") + backups[0],
                                       QStringLiteral("flag off")}));
    EXPECT_EQ(list().GetItemCount(), 1);
    EXPECT_TRUE(dialog->IsWindow());
}

// Save As copies the backup, replacing the target, but never onto the backup itself however the
// path is written; a copy that fails says so.
TEST_F(RecoveryFixture, SaveAsNeverCopiesABackupOntoItself)
{
    open({QStringLiteral("clip_1.cwp")});
    const QString backup = backups[0];
    const QByteArray content = readFile(backup);
    ASSERT_TRUE(QFile::link(backup, dir.filePath(QStringLiteral("link.cwp"))));
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString copy = dir.filePath(QStringLiteral("out/kept.cwp"));
    {
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file that the copy replaces");
    }
    const struct
    {
        QString target;
        bool copied;
        bool failure;
    } cases[] = {
        {backup, false, false},
        {dir.filePath(QStringLiteral("link.cwp")), false, false},
        {dir.path() + QStringLiteral("/out/../clip_1.cwp"), false, false},
        {copy, true, false},
        {dir.filePath(QStringLiteral("missing/folder/kept.cwp")), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ModalScript script;
        script.answerFileDialog({c.target});
        script.answerMessageBox(IDOK, QStringLiteral("Can't create file"));
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CDialogProjectFilesRecovery::kCommandSaveAs, 0), 0);
        ASSERT_GE(script.asked().size(), 1u);
        const ModalRequest &ask = script.asked()[0];
        EXPECT_EQ(ask.kind, ModalRequest::Kind::FileDialog);
        EXPECT_TRUE(ask.filters.join(u'|').contains(QStringLiteral("Project Files (*.cwp)"))) << ask.filters.join(u'|').toStdString();
        EXPECT_TRUE(ask.text.endsWith(QStringLiteral("clip.cwp"))) << ask.text.toStdString();
        EXPECT_EQ(script.asked().size(), c.failure ? 2u : 1u);
        EXPECT_EQ(readFile(backup), content);
        if (c.copied) {
            EXPECT_EQ(readFile(c.target), content);
        }
    }
}

// Closing asks whether to delete the backups, in the singular or the plural: Yes deletes, No keeps.
TEST_F(RecoveryFixture, ClosingAsksWhetherToDeleteTheBackups)
{
    const struct
    {
        QStringList names;
        int answer;
        const char *question;
    } cases[] = {
        {{QStringLiteral("a_1.cwp")}, IDNO, "\nWould you like to delete backup project?"},
        {{QStringLiteral("a_1.cwp"), QStringLiteral("b_1.xtl")}, IDYES, "\nWould you like to delete backup projects?"},
        {{QStringLiteral("c_1.cwp")}, IDYES, "\nWould you like to delete backup project?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        open(c.names);
        QString asked;
        ModalScript script;
        script.answerDialog(kYesNoTemplate, [&](Dialog &d) {
            asked = static_cast<CDlgYesNo &>(d).m_strMessage;
            return c.answer;
        });
        click(*dialog, IDCANCEL);
        EXPECT_EQ(asked, QString::fromLatin1(c.question));
        for (const QString &path : backups)
            EXPECT_EQ(QFile::exists(path), c.answer == IDNO);
        EXPECT_FALSE(dialog->IsWindow() && dialog->IsWindowVisible());
    }
}
