/*
 * Checks BrowseForFolder and ShowFileDialogForPath without a user: a ModalScript holds the
 * answers, and the code under test meets them in the order they were queued. Each test queues its
 * answers first, makes the call, then compares the return code, the output string and the requests
 * the script recorded. BrowseForFolder answers 1 or 2, whereas ShowFileDialogForPath answers IDOK
 * or IDCANCEL.
 */
#include "dialogs/FileDialogs.h"

#include "common/TestEnv.h"
#include "platform/ui/ModalHook.h"

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;

TEST(FileDialogs, BrowseForFolderValidatesAndAsksAgain)
{
    const QString root = TestEnv::makeTempDir(QStringLiteral("browse"));
    ModalScript script;
    // This folder is never made, so validation shows the box and asks once more; root exists and
    // ends the loop. That makes the three requests counted below: folder, box, folder.
    script.answerFileDialog({root + QStringLiteral("/missing")});
    script.answerMessageBox(IDOK, QStringLiteral("Not a folder"));
    script.answerFileDialog({root});
    QString folder;
    const BrowseFolderParams params{root, QStringLiteral("Choose"), QStringLiteral("Not a folder"), nullptr};
    EXPECT_EQ(BrowseForFolder(params, folder, true), 1);
    EXPECT_EQ(folder, root);
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_TRUE(script.asked()[0].folder);
    EXPECT_EQ(script.asked()[0].initialFolder, root);
    EXPECT_EQ(script.asked()[1].kind, ModalRequest::Kind::MessageBox);
    EXPECT_EQ(script.asked()[1].caption, QStringLiteral("Choose"));
    EXPECT_TRUE(script.unanswered().empty());

    // Without validation the typed name is taken; a cancel answers 2 and leaves the output alone.
    script.answerFileDialog({root + QStringLiteral("/new")});
    EXPECT_EQ(BrowseForFolder(params, folder, false), 1);
    EXPECT_EQ(folder, root + QStringLiteral("/new"));
    script.answerFileDialogCancel();
    EXPECT_EQ(BrowseForFolder(params, folder, true), 2);
    EXPECT_EQ(folder, root + QStringLiteral("/new"));
}

TEST(FileDialogs, FileDialogStartsAtThePath)
{
    const QString root = TestEnv::makeTempDir(QStringLiteral("filedialog"));
    ModalScript script;
    script.answerFileDialog({QStringLiteral("cut")});
    QString chosen;
    EXPECT_EQ(ShowFileDialogForPath(root + QStringLiteral("/movie.mp4"), false, nullptr, chosen), IDOK);
    EXPECT_EQ(chosen, root + QStringLiteral("/cut.mp4")); // the path's extension is the default
    ASSERT_EQ(script.asked().size(), 1u);
    const ModalRequest &request = script.asked()[0];
    EXPECT_FALSE(request.open);
    // The start folder keeps its trailing slash here.
    EXPECT_EQ(request.initialFolder, root + u'/');
    EXPECT_EQ(request.text, QStringLiteral("movie.mp4"));
    EXPECT_EQ(request.filters, QStringList{QStringLiteral("All files (*.*)")});

    script.answerFileDialogCancel();
    // Emptied first, so that the last check shows that the cancelled call wrote nothing.
    chosen.clear();
    EXPECT_EQ(ShowFileDialogForPath(root + QStringLiteral("/movie.mp4"), true, nullptr, chosen), IDCANCEL);
    EXPECT_TRUE(chosen.isEmpty());
}
