#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

const QString kFilter = QStringLiteral("AVI Files (*.avi)|*.avi|MP4 Files (*.mp4)|*.mp4|All files (*.*)|*.*||");

// A save dialog that follows the file type like the program's: the name takes the new extension.
class TypedSaveDialog : public FileDialog
{
public:
    TypedSaveDialog(const QString &folder)
        : FileDialog(false, QStringLiteral("avi"), QStringLiteral("clip.avi"), OFN_OVERWRITEPROMPT, kFilter)
    {
        SetInitialFolder(folder);
        SetFilterIndex(1);
    }
    int typeChanges = 0;
    bool extraShown = false;

protected:
    void OnInitDone() override
    {
        SetExtraWidget(new QCheckBox(QStringLiteral("Browse output file(s)")));
        extraShown = GetExtraWidget() && GetExtraWidget()->parentWidget() != nullptr;
    }
    void OnTypeChange() override
    {
        ++typeChanges;
        const QString type = GetCurrentFilterText();
        const QString ext = type.mid(type.lastIndexOf(QLatin1Char('.')) + 1).chopped(1);
        QString name = GetFileNameText();
        name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('.') + ext;
        SetFileNameText(name);
        SetDefaultExt(ext);
    }
};

} // namespace

TEST(FileDialog, ScriptedSaveAnswersPathAndFilterIndexAndRecordsTheRequest)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("save"));
    ModalScript script;
    script.answerFileDialog({QStringLiteral("out")}, 2); // relative, without extension
    FileDialog dlg(false, QStringLiteral("mp4"), QStringLiteral("clip.avi"), OFN_OVERWRITEPROMPT, kFilter);
    dlg.SetInitialFolder(folder);
    dlg.SetFilterIndex(1);
    dlg.SetTitle(QStringLiteral("Save Media File As"));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), folder + QStringLiteral("/out.mp4"));
    EXPECT_EQ(dlg.GetFileExt(), QStringLiteral("mp4"));
    EXPECT_EQ(dlg.GetFilterIndex(), 2);
    ASSERT_EQ(script.asked().size(), 1u);
    const ModalRequest &r = script.asked()[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.caption, QStringLiteral("Save Media File As"));
    EXPECT_EQ(r.text, QStringLiteral("clip.avi"));
    EXPECT_EQ(r.initialFolder, folder);
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.filters, (QStringList{QStringLiteral("AVI Files (*.avi)"), QStringLiteral("MP4 Files (*.mp4)"),
                                      QStringLiteral("All files (*.*)")}));
    EXPECT_EQ(r.style, OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST(FileDialog, LiveAccessReadsAndReplacesTheNameAndHearsTypeChanges)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("live"));
    ModalScript script;
    script.answerFileDialog([](FileDialog &f) {
        auto &d = static_cast<TypedSaveDialog &>(f);
        EXPECT_TRUE(d.IsModalRunning());
        EXPECT_EQ(d.GetFileNameText(), QStringLiteral("clip.avi"));
        EXPECT_EQ(d.GetCurrentFilterText(), QStringLiteral("AVI Files (*.avi)"));
        d.SelectFilter(3); // the program's own selection: no type-change call
        EXPECT_EQ(d.typeChanges, 0);
        auto *combo = d.GetFileDialogWidget()->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        EXPECT_NE(combo, nullptr);
        if (combo) {
            combo->setCurrentIndex(1);
            emit combo->activated(1); // the user picks MP4
            emit combo->textActivated(combo->itemText(1));
        }
        EXPECT_EQ(d.typeChanges, 1);
        EXPECT_EQ(d.GetFileNameText(), QStringLiteral("clip.mp4"));
        EXPECT_FALSE(d.EnableWindow(false)); // a modal dialog runs over it
        EXPECT_FALSE(d.IsWindowEnabled());
        d.EnableWindow(true);
        return IDOK;
    });
    TypedSaveDialog dlg(folder);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.extraShown);
    EXPECT_EQ(dlg.GetPathName(), folder + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(dlg.GetFilterIndex(), 2);
}

TEST(FileDialog, CancelAndUnansweredLeaveNoPathAndOpenFlagsReachTheRequest)
{
    ModalScript script;
    script.answerFileDialogCancel();
    FileDialog open(true, QString(), QString(), OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT, kFilter);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_TRUE(open.GetPathNames().isEmpty());
    EXPECT_TRUE(script.asked()[0].open);
    FileDialog folder(FileDialog::Mode::Folder, QString(), QString(), 0, QString());
    EXPECT_EQ(folder.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.asked()[1].folder);
    EXPECT_EQ(script.unanswered().size(), 1u);

    // Several files chosen in an open dialog.
    const QString dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("multi"));
    script.answerFileDialog({dir + QStringLiteral("/a.avi"), dir + QStringLiteral("/b.avi")});
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathNames(), (QStringList{dir + QStringLiteral("/a.avi"), dir + QStringLiteral("/b.avi")}));
}

TEST(FileDialog, MustExistAppliesToOpenDialogsOnly)
{
    // The save dialog of the outputs passes OFN_FILEMUSTEXIST too; a new file must stay possible.
    ModalScript script;
    QFileDialog::FileMode saveMode = QFileDialog::ExistingFile, openMode = QFileDialog::AnyFile;
    script.answerFileDialog([&](FileDialog &f) {
        saveMode = f.GetFileDialogWidget()->fileMode();
        return IDCANCEL;
    });
    script.answerFileDialog([&](FileDialog &f) {
        openMode = f.GetFileDialogWidget()->fileMode();
        return IDCANCEL;
    });
    FileDialog save(false, QStringLiteral("mp4"), QStringLiteral("new.mp4"), OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT,
                    kFilter);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    FileDialog open(true, QString(), QString(), OFN_FILEMUSTEXIST, kFilter);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(saveMode, QFileDialog::AnyFile);
    EXPECT_EQ(openMode, QFileDialog::ExistingFile);
}

// Once the program's loop has been told to end (here with no loop running, as after a program that
// ended), Qt runs no further loop until the next exec: a dialog opened then returns at once. The
// scripted answer queued for that run must not reach the dialog object after it is gone.
TEST(FileDialog, ARunThatCannotBlockLeavesNoAnswerForTheGoneDialog)
{
    ModalScript script;
    bool answeredLate = false;
    script.answerFileDialog([&](FileDialog &) {
        answeredLate = true;
        return IDOK;
    });
    QCoreApplication::exit(0);
    auto dlg = std::make_unique<FileDialog>(true, QString(), QString(), OFN_FILEMUSTEXIST, kFilter);
    const int result = dlg->DoModal();
    dlg.reset();

    // Clears the ended state for the tests after this one; the queued answer, due first, has its turn.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    ASSERT_TRUE(clipwright::test::waitFor([&] { return served; }, clipwright::test::kWaitBound, "a later timer"));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(answeredLate) << "the answer ran on a dialog whose run had ended";
}
