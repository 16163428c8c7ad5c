/*
 * Tests the question for the split output. AskDestFileParams asks its host for a folder, filters
 * and a possible name mask, shows a save dialog, and turns the answer into output parameters that
 * are also remembered. A script set up before the call answers the dialog in place of a user and
 * keeps what was asked, so the tests can check both the offer and the result.
 */
#include "tasks/SplitOutputChoice.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives fixed answers and notes what it was asked, so a test can see which source and which path
// the code under test passed on.
class OutputHost : public tasks::ISplitOutputHost
{
public:
    void BuildStreamSelection(const QString &source, int fileType) override
    {
        // Path and type are joined into one string, so a single comparison covers both.
        streamSources << source + u'#' + QString::number(fileType);
    }
    std::optional<QString> GetEnabledOutputMask() override { return mask; }
    QString BuildSaveFilterString(const QString &, int) override
    {
        // Caption and pattern alternate, and filters count from 1: MP4 is 1 and Matroska is 2.
        return QStringLiteral("MP4 (*.mp4)|*.mp4|Matroska (*.mkv)|*.mkv||");
    }
    int FindFilterIndexByExtension(const QString &extension) override
    {
        // Every extension but "mkv" falls back to the first filter.
        return extension == QLatin1String("mkv") ? 2 : 1;
    }
    QString GetOutputFolder(const QString &path) override
    {
        folderAskedFor = path;
        return QStringLiteral("/out/");
    }
    int GetSelectedFormatFlag(int filterIndex) override { return filterIndex == 2 ? 9 : 0; }
    // Filter 2 gives 20 and filter 1 gives 10, which tells the filter the user picked from the one
    // that was offered.
    int GetSelectedStreamMode(int filterIndex) override { return filterIndex * 10; }

    std::optional<QString> mask;
    QStringList streamSources;
    QString folderAskedFor;
};

// Finds the first file dialog asked for, or null if there was none. The result points into the
// script's list, so the script must outlive it.
const platform::ui::ModalRequest *fileDialogRequest(const platform::ui::ModalScript &script)
{
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.kind == platform::ui::ModalRequest::Kind::FileDialog)
            return &request;
    return nullptr;
}

} // namespace

TEST(SplitOutputChoice, ANewNameAndFormatAreTakenAndRemembered)
{
    OutputHost host;
    QWidget parent;
    std::optional<SplitOutputParams> remembered;
    const tasks::SplitOutputRequest request{QStringLiteral("/v/clip.mp4"), 5, QStringLiteral("/w/last.mp4"), {}};
    platform::ui::ModalScript script;
    // The answer changes folder, name and filter together, so none of the expected values can come
    // from the offer.
    script.answerFileDialog({QStringLiteral("/new/folder/cut.mkv")}, 2);
    SplitOutputParams out;
    ASSERT_TRUE(tasks::AskDestFileParams(host, request, &parent, remembered, out));
    const platform::ui::ModalRequest *asked = fileDialogRequest(script);
    ASSERT_NE(asked, nullptr);
    EXPECT_FALSE(asked->open);
    EXPECT_TRUE(asked->caption.contains(QStringLiteral("Files would be numbered"))) << asked->caption.toStdString();
    // The offer follows the source's ".mp4", for which the host names filter 1.
    EXPECT_EQ(asked->filterIndex, 1);
    EXPECT_EQ(host.folderAskedFor, QStringLiteral("/w/last.mp4")) << "the last file's folder without a previous output";
    EXPECT_EQ(host.streamSources, QStringList{QStringLiteral("/v/clip.mp4#5")});

    EXPECT_EQ(out.outputPath, QStringLiteral("/new/folder/cut.mkv")) << "a name that does not exist yet is taken";
    // Format 9 and stream mode 20 are the host's answers for filter 2, the one picked in the
    // dialog.
    EXPECT_EQ(out.outputFormat, 9);
    EXPECT_EQ(out.streamMode, 20);
    // Without an enabled mask, the typed name becomes one: "cut" plus a four-digit counter.
    EXPECT_EQ(out.nameMask, QStringLiteral("cut[n:4]"));
    EXPECT_FALSE(out.maskFromPreferences);
    EXPECT_FALSE(out.addToBatch);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->outputPath, out.outputPath);
}

TEST(SplitOutputChoice, AnEnabledMaskNamesTheOfferAndTheParts)
{
    OutputHost host;
    host.mask = QStringLiteral("[n:4]");
    QWidget parent;
    std::optional<SplitOutputParams> remembered;
    const tasks::SplitOutputRequest request{QStringLiteral("/v/clip.mp4"), 5, QStringLiteral("/v/clip.mp4"),
                                            QStringLiteral("/prev/cut.mp4")};
    platform::ui::ModalScript script;
    // The answered name is what the mask makes for the first part. The mask itself must still come
    // out, not one built from "0001".
    script.answerFileDialog({QStringLiteral("/prev/0001.mp4")});
    SplitOutputParams out;
    ASSERT_TRUE(tasks::AskDestFileParams(host, request, &parent, remembered, out));
    EXPECT_EQ(host.folderAskedFor, QStringLiteral("/prev/cut.mp4")) << "the previous output's folder first";
    EXPECT_TRUE(out.maskFromPreferences);
    EXPECT_EQ(out.nameMask, QStringLiteral("[n:4]"));
}

TEST(SplitOutputChoice, CancelAnswersFalseAndKeepsTheRememberedChoice)
{
    OutputHost host;
    QWidget parent;
    SplitOutputParams before;
    before.outputPath = QStringLiteral("/kept/a_.mp4");
    // Filled beforehand, so that a cancel which cleared or replaced it would be noticed.
    std::optional<SplitOutputParams> remembered = before;
    platform::ui::ModalScript script;
    script.answerFileDialogCancel();
    SplitOutputParams out;
    EXPECT_FALSE(tasks::AskDestFileParams(host, {QStringLiteral("/v/clip.mp4"), 5, {}, {}}, &parent, remembered, out));
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->outputPath, QStringLiteral("/kept/a_.mp4"));
}
