/*
 * Checks how the save dialog's file types, the output folder setting and the source path decide an
 * output file's name, format and stream mode. The first two tests exercise the filter string and
 * the filter table alone; the others run a real view whose save types are replaced by a fixed
 * four-entry set. Those view tests share a fixture that opens the settings store and gives the
 * view a source path before the test body runs, and they feed folder settings in through the
 * preferences page. Dialogs are answered by a script, so a script must be in place before the call
 * that opens one.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/SavePanel.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/ModalHook.h"
#include "platform/xml/Document.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPreferencesDialog.h"

#include "common/Text.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using clipwright::test::q;

// Label and pattern alternate, so a type's index counts pairs from 1: audio is 2, Matroska is 4.
// The keys in the view's filter table follow the same count.
const QString kFilter = q("MP4 (*.mp4)|*.mp4|Audio (*.m4a)|*.m4a|Video (*.mkv;*.mp4)|*.mkv;*.mp4|Matroska|*.mkv||");

// A view whose save types are four: MP4 (format 3), audio only, a two-pattern type and Matroska.
class OutputView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;

protected:
    QString BuildSaveFilterString(editing::OutputFilterTable &table, int) override
    {
        // Each key is paired with a format first and a stream mode last. Types 3 and 4 share
        // format 4 and differ only in stream mode (2 against 0), so a test can tell which of the
        // two was chosen.
        table.entries = {{1, {3, {}, 0}}, {2, {13, {}, 1}}, {3, {4, {}, 2}}, {4, {4, {}, 0}}};
        return kFilter;
    }
};

class ViewOutputNameTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<OutputView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_view->SetSourcePath(q("/media/in/holiday.mp4"));
    }

    // The Output Files page's folder option and folder, as its element of the preferences file
    // gives them.
    void setOutputFolder(int mode, const QString &folder)
    {
        // The page is reached through the preferences window, so the window is created before the
        // dialog is asked for.
        m_view->CreatePreferencesWindow();
        CPreferencesDialog *window = m_view->GetPreferencesDialog();
        COutputFilesMaskDlg *page = window ? window->GetOutputFilesPage() : nullptr;
        ASSERT_NE(page, nullptr);
        platform::xml::Document doc;
        ASSERT_EQ(
            doc.loadXml(q("<options type=\"OUTPUT_MASK\" of_location=\"%1\" of_path=\"%2\"/>").arg(mode).arg(folder)),
            platform::xml::LoadResult::Loaded);
        ASSERT_TRUE(page->LoadFromXML(doc.selectSingleNode(q("options"))));
    }

    // Members are destroyed in reverse order, so the view goes before the application object and
    // the parent frame it was made with.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<OutputView> m_view;
};

TEST(ViewOutputName, FilterIndexMatchesOnlyTheExactSinglePattern)
{
    const struct
    {
        const char *extension;
        // "mkv" gives 4, not 3, because the third type's pattern is "*.mkv;*.mp4" and only a lone
        // pattern counts. Matching is case-sensitive, and an empty extension finds nothing.
        int expected;
    } rows[] = {{"mp4", 1}, {"m4a", 2}, {"mkv", 4}, {"MP4", -1}, {"avi", -1}, {"", -1}};
    for (const auto &row : rows)
        EXPECT_EQ(editing::FindFilterIndexByExtension(kFilter, q(row.extension)), row.expected)
            << row.extension;
}

TEST(ViewOutputName, FilterTableLooksUpFormatsAndTheChosenEntry)
{
    editing::OutputFilterTable table;
    table.entries = {{1, {3, {}, 0}}, {2, {13, {}, 1}}, {3, {4, {}, 2}}};
    EXPECT_EQ(table.FindFilterByFormat(4), 3);
    EXPECT_EQ(table.FindFilterByFormat(9), -1);
    // With no entry selected yet, the stream mode reads as 0.
    EXPECT_EQ(table.GetSelectedStreamMode(), 0);
    // Selection goes by filter index: 2 picks the entry with format 13 and stream mode 1.
    table.selectedIndex = 2;
    EXPECT_EQ(table.GetSelectedFormatFlag(), 13);
    EXPECT_EQ(table.GetSelectedStreamMode(), 1);
}

TEST_F(ViewOutputNameTest, OutputFolderFollowsTheFolderMode)
{
    // Asked before the test has created the preferences window; the answer is an empty folder.
    EXPECT_EQ(m_view->GetOutputFolder(q("/media/in/holiday.mp4")), QString());
    const QString last = path("last");
    ASSERT_TRUE(QDir().mkpath(last));
    globalSettingsStore().SetString(q("HKEY_CURRENT_USER\\Software\\Clipwright\\DLG_SAVEFILE_KEY"), last);
    const struct
    {
        int mode;
        const char *folder;
        // Mode 0 takes the source's own folder, mode 1 the last folder stored in the settings,
        // mode 2 the folder typed on the page. A result ends in exactly one slash whether or not
        // the input had it, but an empty mode 2 folder stays empty and does not become "/".
        QString expected;
    } rows[] = {{0, "", q("/media/in/")}, {1, "", last + u'/'}, {2, "/media/out", q("/media/out/")},
                {2, "/media/out/", q("/media/out/")}, {2, "", QString()}};
    for (const auto &row : rows) {
        setOutputFolder(row.mode, q(row.folder));
        EXPECT_EQ(m_view->GetOutputFolder(q("/media/in/holiday.mp4")), row.expected) << row.mode << row.folder;
    }
}

TEST_F(ViewOutputNameTest, DialogCancelKeepsTheTypeAndOkSetsIt)
{
    setOutputFolder(2, q("/media/out"));
    QString name = q("/elsewhere/holiday_cut.m4a");
    {
        platform::ui::ModalScript script;
        QString initial;
        int filterIndex = 0;
        // The values are copied out while the dialog is being answered, then checked after the
        // call returns.
        script.answerFileDialog([&](platform::ui::FileDialog &dialog) {
            initial = dialog.GetInitialFileName();
            filterIndex = dialog.GetFilterIndex();
            return IDCANCEL;
        });
        EXPECT_FALSE(m_view->panels().save.GetOutputFileNameFromUser(name, nullptr, QString()));
        // The proposal swaps the name's folder for the configured one and drops the extension,
        // which instead preselects type 2, the m4a entry.
        EXPECT_EQ(initial, q("/media/out/holiday_cut"));
        EXPECT_EQ(filterIndex, 2);
    }
    EXPECT_EQ(name, q("/elsewhere/holiday_cut.m4a"));
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().streamMode, 0);
    EXPECT_EQ(m_view->panels().save.GetOutputFormat(), 0);

    {
        platform::ui::ModalScript script;
        script.answerFileDialog({q("/media/out/video.mkv")}, 3);
        EXPECT_TRUE(m_view->panels().save.GetOutputFileNameFromUser(name, nullptr, QString()));
    }
    EXPECT_EQ(name, q("/media/out/video.mkv"));
    // The chosen type decides, not the extension: "mkv" alone would match type 4 with stream mode
    // 0, while type 3 gives 2.
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().streamMode, 2);
    EXPECT_EQ(m_view->panels().save.GetOutputFormat(), 4);
}

TEST_F(ViewOutputNameTest, BaseNameAndTitleComeFromTheSource)
{
    EXPECT_EQ(m_view->panels().save.GetSourceTitle(), q("holiday"));
    EXPECT_EQ(m_view->BuildOutputBaseName(true), q("holiday_.mp4"));
    m_view->SetSourcePath(q("/media/in/noext"));
    EXPECT_EQ(m_view->panels().save.GetSourceTitle(), q("noext"));
    // A source without an extension gets the underscore but no trailing dot.
    EXPECT_EQ(m_view->BuildOutputBaseName(true), q("noext_"));
}

} // namespace
