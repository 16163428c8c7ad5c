/*
 * Plays a user against two modal dialogs, the question whether to index a file and the choice of
 * an output path for a repaired file. A ModalScript callback runs while DoModal is active; it
 * clicks, types and reads the controls through the helpers here. Answers for nested boxes and
 * choosers must be queued before DoModal, which returns only once the dialog is over. Afterwards
 * askedOf turns the recorded requests into strings that the tables can compare. The repair tests
 * work on real files from RepairFolder but take the free disk space from it as well, so the state
 * of the disk does not matter.
 */
#include "DialogsTestSupport.h"

#include "common/TestFiles.h"
#include "controls/CSkinCheckButton.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "platform/ui/MessageLoop.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <unistd.h>

#include <optional>

using namespace dialogs::test;
using clipwright::test::TestEnv;
using platform::ui::Dialog;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;
using platform::ui::Window;

namespace indexrepair {

// Handed back by the indexer callback after its clicks. It is none of the results in the table (0,
// 1, 2), so a window that the clicks failed to end cannot pass by chance.
constexpr int kStillOpen = -5;

// Clicks a skinned control as a user does (press and release inside), so that radios check
// themselves, and lets posted work run.
void press(Dialog &d, int id)
{
    QWidget *control = d.GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    mouse(control, QEvent::MouseButtonPress, QPoint(5, 5));
    mouse(control, QEvent::MouseButtonRelease, QPoint(5, 5));
    // The effect of a click may still be posted when the release returns, and callers look at the
    // dialog straight after this. The wait is limited, so a queue that never empties cannot hang
    // the test.
    platform::ui::MessageLoop::WaitPumping([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, 1000);
}

// Also false when the control is missing or is no two-state button, so a false answer means
// "unchecked" only for a control known to exist.
bool checked(Dialog &d, int id)
{
    auto *radio = dynamic_cast<controls::SkinTwoStateButton *>(d.GetDlgItem(id));
    return radio && radio->GetCheck() == BST_CHECKED;
}

// setText replaces the whole text and emits textChanged but not textEdited, so whatever follows
// the path has to listen to the former.
void typePath(Dialog &d, const QString &path)
{
    auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(dialogs::kBrowseRepairPathId));
    ASSERT_NE(edit, nullptr);
    edit->setText(path);
}

// Still asking: a dialog that has ended is hidden at once, before its modal run returns.
bool stillOpen(Dialog &d)
{
    return d.IsModalRunning() && d.GetWidget()->isVisible();
}

QString sizeText(Dialog &d)
{
    return controlText(d.GetDlgItem(dialogs::kBrowseRepairSizeId));
}

// The requests of a script in order besides the dialog under test, in a form a table states:
// "box:<text>|<caption>|<icon>", "dialog:<id>" or "file:<initial folder>".
QStringList askedOf(const ModalScript &script)
{
    QStringList out;
    for (const ModalRequest &r : script.asked()) {
        // The mask keeps the icon bits of the style, printed in hexadecimal: a warning box ends in
        // "|30" and an error box in "|10".
        if (r.kind == ModalRequest::Kind::MessageBox)
            out << QStringLiteral("box:") + r.text + u'|' + r.caption + u'|' + QString::number(r.style & 0xF0, 16);
        else if (r.kind == ModalRequest::Kind::Dialog && r.dialogId != dialogs::kBrowseRepairTemplate &&
                 r.dialogId != dialogs::kIndexerTemplate)
            out << QStringLiteral("dialog:%1").arg(r.dialogId);
        else if (r.kind == ModalRequest::Kind::FileDialog)
            out << QStringLiteral("file:") + r.initialFolder;
    }
    // Requests of other kinds are dropped without a trace, so an empty list does not prove that
    // nothing else was asked.
    return out;
}

} // namespace indexrepair

TEST(IndexerWindow, AnswersAndTheFolderChooser)
{
    const QString start = TestEnv::makeTempDir(QStringLiteral("indexer-start"));
    const QString target = TestEnv::makeTempDir(QStringLiteral("indexer-target"));
    const struct
    {
        const char *name;
        std::vector<int> clicks;            // 0: Escape
        std::optional<bool> chooserChooses; // asked and chosen / cancelled; none: not asked
        int result;
        bool remuxFolder;
    } rows[] = {
        {"OK with the default choice", {dialogs::kIndexerOkId}, std::nullopt, 0, false},
        {"Cancel", {dialogs::kIndexByRemuxingId, dialogs::kIndexerCancelId}, std::nullopt, 2, false},
        {"Escape", {0}, std::nullopt, 2, false},
        {"remux into a folder", {dialogs::kIndexByRemuxingId, dialogs::kIndexerOkId}, true, 1, true},
        {"remux, then index after all",
         {dialogs::kIndexByRemuxingId, dialogs::kIndexInitialFileId, dialogs::kIndexerOkId},
         std::nullopt,
         0,
         false},
        {"chooser cancelled, then Cancel",
         {dialogs::kIndexByRemuxingId, dialogs::kIndexerOkId, dialogs::kIndexerCancelId},
         false,
         2,
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CIndexerWindow window(nullptr);
        window.SetInitialFolder(start);
        ModalScript script;
        // The chooser opens inside DoModal, so its answer has to be waiting already. Rows that
        // expect no chooser queue none.
        if (row.chooserChooses.has_value()) {
            if (*row.chooserChooses)
                script.answerFileDialog({target});
            else
                script.answerFileDialogCancel();
        }
        // One entry for each click. With the chooser cancelled, the clicks remux, OK, Cancel give
        // true, true, false.
        std::vector<bool> openAfter;
        // Stays true in rows where OK ends the window; only an OK that leaves it open puts it to
        // the test.
        bool remuxStillChecked = true;
        script.answerDialog(dialogs::kIndexerTemplate, [&](Dialog &d) {
            EXPECT_TRUE(indexrepair::checked(d, dialogs::kIndexInitialFileId));
            EXPECT_FALSE(indexrepair::checked(d, dialogs::kIndexByRemuxingId));
            for (int id : row.clicks) {
                if (id == 0)
                    key(d.GetWidget(), Qt::Key_Escape);
                else
                    indexrepair::press(d, id);
                openAfter.push_back(indexrepair::stillOpen(d));
                // Reached when the chooser was cancelled: the window must still show remuxing as
                // the choice, not fall back to the default.
                if (indexrepair::stillOpen(d) && id == dialogs::kIndexerOkId)
                    remuxStillChecked = indexrepair::checked(d, dialogs::kIndexByRemuxingId) &&
                                        !indexrepair::checked(d, dialogs::kIndexInitialFileId);
            }
            return indexrepair::kStillOpen;
        });
        EXPECT_EQ(window.DoModal(), row.result);
        EXPECT_EQ(window.GetResult(), row.result);
        // The folder is filled only when remuxing was carried through. Choosing remuxing and then
        // the initial file, or cancelling, leaves it empty.
        EXPECT_EQ(window.GetRemuxFolder(), row.remuxFolder ? target : QString());
        // Only the last step ends the window: a cancelled chooser leaves it open with its choice.
        ASSERT_EQ(openAfter.size(), row.clicks.size());
        for (std::size_t i = 0; i + 1 < openAfter.size(); ++i)
            EXPECT_TRUE(openAfter[i]) << "step " << i;
        EXPECT_FALSE(openAfter.back());
        EXPECT_TRUE(remuxStillChecked);
        const QStringList asked = indexrepair::askedOf(script);
        if (row.chooserChooses.has_value()) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0], QStringLiteral("file:") + start);
            EXPECT_TRUE(script.asked()[1].folder);
            EXPECT_EQ(script.asked()[1].caption, QStringLiteral("Please, select folder for save re-muxed file."));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
        }
    }
}

// The texts and the layout of the question, and its picture for review.
TEST(IndexerWindow, ReviewImage)
{
    SkinRoot skin;
    FakeMainView view;
    CIndexerWindow window(&view.window);
    ModalScript script;
    script.answerDialog(dialogs::kIndexerTemplate, [&](Dialog &d) {
        QWidget *w = d.GetWidget();
        EXPECT_EQ(w->size(), QSize(463, 183));
        // The downcast holds because the script passes in the very dialog whose DoModal is
        // running, here a CIndexerWindow.
        QWidget *question = static_cast<CIndexerWindow &>(d).GetMessageLabel();
        EXPECT_EQ(controlText(question), QStringLiteral("File is not indexed. Do you want to index it?"));
        // A margin of 10 on both sides leaves 443 of the 463 pixels.
        EXPECT_EQ(question->geometry(), QRect(10, 30, 463 - 20, 20));
        EXPECT_EQ(Window::WidgetText(d.GetDlgItem(dialogs::kIndexInitialFileId)), QStringLiteral("Index initial file"));
        EXPECT_EQ(Window::WidgetText(d.GetDlgItem(dialogs::kIndexByRemuxingId)), QStringLiteral("Index by remuxing"));
        EXPECT_EQ(d.GetDlgItem(dialogs::kIndexByRemuxingId)->geometry(), QRect(140, 77, 463 - 160, 17));
        QWidget *ok = d.GetDlgItem(dialogs::kIndexerOkId);
        QWidget *cancel = d.GetDlgItem(dialogs::kIndexerCancelId);
        EXPECT_EQ(Window::WidgetText(ok), QStringLiteral("OK"));
        EXPECT_EQ(Window::WidgetText(cancel), QStringLiteral("Cancel"));
        // QRect::right() and bottom() name the last pixel inside, hence the + 1. Cancel thus ends
        // at x 458 and y 173, and OK ends 5 pixels before Cancel starts.
        EXPECT_EQ(cancel->geometry().right() + 1, 463 - 5);
        EXPECT_EQ(cancel->geometry().bottom() + 1, 183 - 10);
        EXPECT_EQ(ok->geometry().right() + 1 + 5, cancel->x());
        saveReview(w, QStringLiteral("index_question"));
        expectLaidOut(w, QStringLiteral("index_question"));
        // Nothing was clicked, so this value has to end the run; it is the same as the result of
        // Cancel.
        return 2;
    });
    window.DoModal();
}

namespace indexrepair {

// A folder with a 3000-byte source, a file that exists already and a regular file where a folder
// would have to be made; the free space comes from a fake volume.
struct RepairFolder
{
    // Failures are noted with EXPECT here because the ASSERT macros return from the function,
    // which a constructor does not allow.
    RepairFolder()
    {
        root = TestEnv::makeTempDir(QStringLiteral("repair"));
        source = root + QStringLiteral("/clip.wmv");
        clipwright::test::writeFile(source, QByteArray(3000, 'x'));
        clipwright::test::writeFile(root + QStringLiteral("/exists.wmv"), QByteArray(10, 'y'));
        clipwright::test::writeFile(root + QStringLiteral("/plain.bin"), QByteArray(10, 'z'));
        // The two links need different handling. A symbolic link resolves to the source's path,
        // but a hard link is an equal second name for the same file, so comparing resolved paths
        // would miss it.
        EXPECT_TRUE(QFile::link(source, root + QStringLiteral("/link.wmv")));
        EXPECT_EQ(::link(QFile::encodeName(source).constData(),
                         QFile::encodeName(root + QStringLiteral("/hard.wmv")).constData()),
                  0);
        QDir().mkpath(root + QStringLiteral("/full"));
    }

    // Plenty of room, except on the "full" folder's volume, which has one byte less than the source.
    std::int64_t freeSpace(const QString &folder)
    {
        // Remembers each folder asked about, so a test can tell which one the dialog settled on
        // for a typed path.
        asked << folder;
        // The prefix also covers paths below "full". One byte short of 3000 is the smallest
        // shortage there can be, and 2^40 bytes appear as 1024.00 GB.
        return folder.startsWith(root + QStringLiteral("/full")) ? 2999 : std::int64_t(1) << 40;
    }

    QString root;
    QString source;
    QStringList asked;
};

} // namespace indexrepair

TEST(BrowseRepairDlg, ProposalsAndRequiredSize)
{
    indexrepair::RepairFolder folder;
    // The suffix goes before the last dot of the name, so "clip.part.wmv" becomes
    // "clip.part_repaired.wmv", and it goes at the end when there is no extension. The required
    // size is that of the source file, or 0 for a source that is not there.
    const struct
    {
        QString source;
        QString proposal;
        std::int64_t required;
    } rows[] = {
        {QStringLiteral("/a/b.avi"), QStringLiteral("/a/b_repaired.avi"), 0},
        {QStringLiteral("/a/b"), QStringLiteral("/a/b_repaired"), 0},
        {QStringLiteral("/a.d/clip.part.wmv"), QStringLiteral("/a.d/clip.part_repaired.wmv"), 0},
        {folder.source, folder.root + QStringLiteral("/clip_repaired.wmv"), 3000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        CBrowseRepairDlg dialog(nullptr, QStringLiteral("Title"), row.source);
        EXPECT_EQ(dialog.GetOutputPath(), row.proposal);
        EXPECT_EQ(dialog.GetRequiredSize(), row.required);
    }
}

// OK checks the path in order; each failing check tells why and leaves the dialog open with the path
// as typed.
TEST(BrowseRepairDlg, OkChecksInOrder)
{
    const QString invalid = QStringLiteral("box:Invalid Path Specified. Please modify and try again!|Warning|30");
    // The number must equal kYesNoTemplate, under which the answers are queued, or each row with a
    // question fails.
    const QString yesNo = QStringLiteral("dialog:276");
    const struct
    {
        const char *name;
        // A text that starts with a slash is put below the row's own folder; any other is typed as
        // it stands.
        QString typed;          // below the folder
        std::vector<int> yesNo; // answers of the Yes/No boxes in turn
        QStringList asked;
        bool accepted;
        bool madeFolder;
    } rows[] = {
        {"no extension", QStringLiteral("/clip_repaired"), {}, {invalid}, false, false},
        {"not absolute", QStringLiteral("relative/out.wmv"), {}, {invalid}, false, false},
        {"the source itself", QStringLiteral("/clip.wmv"), {}, {invalid}, false, false},
        {"a link to the source", QStringLiteral("/link.wmv"), {}, {invalid}, false, false},
        {"a hard link to the source", QStringLiteral("/hard.wmv"), {}, {invalid}, false, false},
        {"exists, No", QStringLiteral("/exists.wmv"), {IDNO}, {yesNo}, false, false},
        {"exists, Yes", QStringLiteral("/exists.wmv"), {IDYES}, {yesNo}, true, false},
        {"missing folder, No", QStringLiteral("/new/deeper/out.wmv"), {IDNO}, {yesNo}, false, false},
        {"missing folder, Yes", QStringLiteral("/new/deeper/out.wmv"), {IDYES}, {yesNo}, true, true},
        {"folder cannot be made",
         QStringLiteral("/plain.bin/sub/out.wmv"),
         {IDYES},
         {yesNo, QStringLiteral("box:Failed to create path!|Error|10")},
         false,
         false},
        {"no room",
         QStringLiteral("/full/out.wmv"),
         {},
         {QStringLiteral("box:Not enough disk space to save file!|Error|10")},
         false,
         false},
        {"room", QStringLiteral("/out.wmv"), {}, {}, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, because an accepted row may create folders and a later row must
        // not find them.
        indexrepair::RepairFolder folder;
        const QString typed = row.typed.startsWith(u'/') ? folder.root + row.typed : row.typed;
        CBrowseRepairDlg dialog(nullptr, QStringLiteral("Please, select repaired file name."), folder.source);
        // Captured by reference, which holds because the folder is declared before the dialog and
        // so outlives it.
        dialog.SetFreeSpaceSource([&folder](const QString &f) { return folder.freeSpace(f); });
        ModalScript script;
        QStringList questions;
        for (int answer : row.yesNo) {
            // The callback runs later, inside DoModal, when the loop variable is gone, so the
            // answer is captured by value. The list of questions outlives the run and is shared by
            // reference.
            script.answerDialog(dialogs::kYesNoTemplate, [&questions, answer](Dialog &d) {
                questions << static_cast<CDlgYesNo &>(d).m_strMessage;
                return answer;
            });
        }
        // Answers any number of message boxes, so a surplus one does not stop the run; it shows up
        // in the comparison with row.asked instead.
        script.answerMessageBox(IDOK).persistent();
        bool openAfterOk = true;
        script.answerDialog(dialogs::kBrowseRepairTemplate, [&](Dialog &d) {
            indexrepair::typePath(d, typed);
            click(d, IDOK);
            openAfterOk = indexrepair::stillOpen(d);
            // Counts only if OK left the dialog open. When OK was accepted the dialog has already
            // ended, and DoModal returns IDOK in spite of this value.
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), row.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(openAfterOk, !row.accepted);
        // Holds for refused paths too: neither a failed check nor the cancel after it restores the
        // proposal.
        EXPECT_EQ(dialog.GetOutputPath(), typed);
        EXPECT_EQ(indexrepair::askedOf(script), row.asked);
        EXPECT_EQ(QDir(folder.root + QStringLiteral("/new/deeper")).exists(), row.madeFolder);
        // Matters most for the rows with links, where writing to the typed path would change the
        // source itself.
        EXPECT_EQ(QFile(folder.source).size(), 3000);
        // Chosen by path, so it covers both the Yes and the No row. The other questions come from
        // rows whose folder is missing.
        if (row.typed == QStringLiteral("/exists.wmv")) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(questions[0], QStringLiteral("\nexists.wmv already exists!\n Do you want to replace it?"));
        } else if (!questions.isEmpty()) {
            EXPECT_EQ(questions[0], QStringLiteral("Specified path doesn't exist.\n Do you want to create it?"));
        }
    }
}

// The size text follows the typed and the browsed path at once, with the free space of the path's
// nearest existing folder, and turns red while that is below the required size.
TEST(BrowseRepairDlg, ReviewImages)
{
    SkinRoot skin;
    FakeMainView view;
    view.colors[0] = RGB(230, 230, 230);
    indexrepair::RepairFolder folder;
    CBrowseRepairDlg dialog(&view.window, QStringLiteral("Please, select repaired file name."), folder.source);
    dialog.SetFreeSpaceSource([&folder](const QString &f) { return folder.freeSpace(f); });
    const QColor red(200, 0, 0);
    ModalScript script;
    script.answerFileDialog({folder.root + QStringLiteral("/full/picked.wmv")});
    script.answerDialog(dialogs::kBrowseRepairTemplate, [&](Dialog &d) {
        QWidget *w = d.GetWidget();
        EXPECT_EQ(w->size(), QSize(463, 183));
        // 3000 / 1024 gives 2.93 KB. The dialog opens with the proposed path, so the size text is
        // filled before anything is typed.
        EXPECT_EQ(indexrepair::sizeText(d), QStringLiteral("Required Size: 2.93 KB (disk space: 1024.00 GB)"));
        EXPECT_EQ(folder.asked.last(), folder.root + u'/');
        EXPECT_EQ(countNear(w->grab().toImage(), red, 30), 0);
        saveReview(w, QStringLiteral("repair_output"));
        expectLaidOut(w, QStringLiteral("repair_output"));

        // Neither "not" nor "yet" exists, so the search for a folder climbs to "full", which does.
        indexrepair::typePath(d, folder.root + QStringLiteral("/full/not/yet/made.wmv"));
        EXPECT_EQ(folder.asked.last(), folder.root + QStringLiteral("/full/"));
        // 2999 and 3000 bytes both round to 2.93 KB, so the text looks like a fit and only the red
        // shows the missing byte. The comparison must therefore use the byte counts, not the
        // rounded texts.
        EXPECT_EQ(indexrepair::sizeText(d), QStringLiteral("Required Size: 2.93 KB (disk space: 2.93 KB)"));
        // Asks for more than a handful of reddish pixels and not an exact number, which would
        // depend on how the font is drawn.
        EXPECT_GT(countNear(w->grab().toImage(), red, 30), 20);
        saveReview(w, QStringLiteral("repair_output_no_room"));

        // A path that is not absolute counts as having no free space.
        indexrepair::typePath(d, QStringLiteral("not/absolute.wmv"));
        EXPECT_EQ(indexrepair::sizeText(d), QStringLiteral("Required Size: 2.93 KB (disk space: 0.00 Bytes)"));

        // Back to a folder with room, so that the red has gone before browsing. Red after the
        // click can then only come from the picked path.
        indexrepair::typePath(d, folder.root + QStringLiteral("/elsewhere.wmv"));
        EXPECT_EQ(countNear(w->grab().toImage(), red, 30), 0);
        click(d, dialogs::kBrowseRepairBrowseId);
        EXPECT_EQ(Window::WidgetText(d.GetDlgItem(dialogs::kBrowseRepairPathId)),
                  folder.root + QStringLiteral("/full/picked.wmv"));
        EXPECT_GT(countNear(w->grab().toImage(), red, 30), 20);
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel keeps the browsed path in the dialog object; the caller has to go by the result, not
    // by the path.
    EXPECT_EQ(dialog.GetOutputPath(), folder.root + QStringLiteral("/full/picked.wmv"));
    const QStringList asked = indexrepair::askedOf(script);
    ASSERT_EQ(asked.size(), 1);
    // The chooser starts from the path typed last, split into its folder, with the slash, and its
    // file name.
    EXPECT_EQ(asked[0], QStringLiteral("file:") + folder.root + QStringLiteral("/"));
    EXPECT_EQ(script.asked()[1].text, QStringLiteral("elsewhere.wmv"));
}
