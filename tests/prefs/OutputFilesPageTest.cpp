// The Output Files page: the mask and its sample, the folder options, Defaults, the question about
// a mask without a number, and the page's element of the preferences file.
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPreferencesDialog.h"

#include "PrefsTestSupport.h"
#include "PrefsWindowSupport.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "controls/CSkinComboButton.h"
#include "core/SettingsFilePath.h"
#include "platform/ui/ModalHook.h"
#include "platform/xml/Document.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

using clipwright::test::q;
using namespace platform::ui;

namespace {

using MaskPage = COutputFilesMaskDlg;

// The page on its own, made as the window makes it.
struct LoneMaskPage
{
    // The templates have to be registered before the page is created, because CreateChild finds
    // the layout by its template id.
    LoneMaskPage()
    {
        prefs::RegisterPreferencesTemplates();
        EXPECT_TRUE(page.CreateChild(&host.owner, MaskPage::kTemplateId));
    }
    // Declared before the page, which takes its address, and for the same reason destroyed after
    // it.
    prefs::test::RecordingHost host;
    MaskPage page{&host};
};

// The main preferences window over a settings file of that bare name.
struct MaskWindow
{
    // The controls must exist before the settings are loaded into them. The constructor already
    // reads the settings file, so a test that wants a certain content writes the file before it
    // makes this object.
    explicit MaskWindow(const QString &bareName) : dlg(&host, &host.owner)
    {
        EXPECT_TRUE(dlg.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
        // The tests work through messages and need no visible window; the one that wants it on
        // screen shows it again itself.
        dlg.GetWidget()->hide();
        dlg.LoadSettings(bareName);
        dlg.SetSettingsFileName(bareName);
    }
    MaskPage &page() { return *dlg.GetOutputFilesPage(); }
    prefs::test::RecordingHost host;
    CPreferencesDialog dlg;
};

// Types the mask into the combo box's edit field as the user would.
void TypeMask(MaskPage &page, const QString &mask)
{
    // The number of the control finds a plain window, and the cast makes sure that it really is
    // the combo box with an edit field. The ASSERTs below leave this helper alone, so the calling
    // test continues with the old mask.
    auto *combo = dynamic_cast<controls::CSkinComboButton *>(page.GetDlgItem(MaskPage::kMaskComboId));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->EditField(), nullptr);
    // Changing the text is all that happens here. The page has to update the sample and the
    // current mask from that change, without a button or a loss of focus.
    combo->EditField()->setText(mask);
}

// Sends what a clicked button reports to its parent. SendMessage returns after the page has
// handled it, including any dialog it opened, so the state can be checked right away.
void ClickMaskPage(MaskPage &page, int id)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool MaskItemEnabled(MaskPage &page, int id)
{
    // A control that the page does not have counts as disabled.
    return page.GetDlgItem(id) && page.GetDlgItem(id)->isEnabled();
}

// The page's element as the file holds it.
QByteArray OutputMaskElement(const QString &path)
{
    // Works on the raw bytes and not on a parsed document, so that the tests can compare attribute
    // order and line breaks as well.
    const QByteArray text = prefs::test::ReadAll(path);
    const qsizetype from = text.indexOf("<options type=\"OUTPUT_MASK\"");
    if (from < 0)
        return {};
    const qsizetype open = text.indexOf('>', from);
    // An element without children ends in "/>" and has no closing tag to look for. Searching for
    // one would run on into a later options element.
    if (open > 0 && text[open - 1] == '/')
        return text.mid(from, open + 1 - from);
    // The 10 is the length of "</options>", so the closing tag is part of the result. An element
    // that is never closed gives an empty result.
    const qsizetype end = text.indexOf("</options>", from);
    return end < 0 ? QByteArray() : text.mid(from, end + 10 - from);
}

} // namespace

// Two masks are kept apart: the shown one is whatever stands in the edit field, the current one is
// the last usable text. The sample and its colour follow the shown mask, the names for saving
// follow the current one.
TEST(OutputFilesPageTest, TheSampleShowsTheShownMaskAndOnlyAUsableMaskBecomesCurrent)
{
    LoneMaskPage p;
    MaskPage &page = p.page;
    EXPECT_EQ(page.GetShownMask(), q("[source]_[n:4]"));
    EXPECT_EQ(page.GetMask(), q("[source]_[n:4]"));
    // The sample formats the mask with the name "File name" and the number 1 and adds ".avi", so
    // "[n:4]" turns into 0001.
    EXPECT_EQ(page.GetSampleText(), q("File name_0001.avi"));

    const QString invalid = q("Invalid mask's format");
    const QString tooLong = q("Too long result file name");
    struct Row
    {
        QString mask;
        // The error text takes the place of the sample, without an extension.
        QString sample; // an error text when the mask is refused
        bool adopted;
    };
    // The limit applies to the formatted name without its extension: 259 characters pass and 260
    // do not. "[source]" plus 251 characters is a mask of 259, but "File name" has 9 characters,
    // which makes 260, so it is refused. An unknown token such as [foo] stays as plain text, while
    // an unclosed or nested bracket and the characters that Windows file names forbid are refused.
    const Row rows[] = {
        {q("[source]_[n:4]"), q("File name_0001.avi"), true},
        {q("[n]"), q("1.avi"), true},
        {q("[n:3]"), q("001.avi"), true},
        {q("[foo]"), q("[foo].avi"), true},
        {q("[name]"), q("1.avi"), true},
        {QString(259, QLatin1Char('x')), QString(259, QLatin1Char('x')) + q(".avi"), true},
        {QString(260, QLatin1Char('x')), tooLong, false},
        {q("[source]") + QString(251, QLatin1Char('x')), tooLong, false}, // 9 + 251 characters formatted
        {QString(), invalid, false},
        {q("a[b[n]"), invalid, false},
        {q("["), invalid, false},
        {q("a/b"), invalid, false},
        {q("a\\b"), invalid, false},
        {q("a:b"), invalid, false},
        {q("a*b"), invalid, false},
        {q("a?b"), invalid, false},
        {q("a\"b"), invalid, false},
        {q("a<b"), invalid, false},
        {q("a>b"), invalid, false},
        {q("a|b"), invalid, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mask.left(40).toStdString());
        // Puts a known usable mask in force before every row. A refused mask must leave exactly
        // this one current, and an accepted one has to be seen replacing it.
        TypeMask(page, q("before_[n:2]"));
        ASSERT_EQ(page.GetMask(), q("before_[n:2]"));
        TypeMask(page, row.mask);
        // A refused text stays in the field as typed, so the user can correct it.
        EXPECT_EQ(page.GetShownMask(), row.mask);
        EXPECT_EQ(page.GetSampleText(), row.sample);
        EXPECT_EQ(page.GetSampleColor(), row.adopted ? MaskPage::kSampleColor : MaskPage::kSampleErrorColor);
        // With the refused masks "before_[n:2]" stays current, and the number 7 padded to two
        // digits gives the "before_07" expected below.
        EXPECT_EQ(page.GetMask(), row.adopted ? row.mask : q("before_[n:2]"));
        // What the save commands get follows the current mask, never the refused one.
        EXPECT_EQ(page.FormatMaskedName({q("clip"), 7}),
                  row.adopted ? FormatOutputFileName(row.mask, {q("clip"), 7}) : q("before_07"));
    }
}

TEST(OutputFilesPageTest, TokenButtonsAppendToTheShownMask)
{
    LoneMaskPage p;
    MaskPage &page = p.page;
    // The empty mask is refused, so the default is still the current one at this point. The first
    // button must nevertheless yield "[source]" alone, which shows that the tokens are appended to
    // the shown text and not to the current mask.
    TypeMask(page, QString());
    const struct
    {
        int id;
        const char *shown;
        const char *sample;
    } steps[] = {
        {MaskPage::kSourceTokenId, "[source]", "File name.avi"},
        {MaskPage::kNumberTokenId, "[source][n]", "File name1.avi"},
        {MaskPage::kPaddedNumberTokenId, "[source][n][n:4]", "File name10001.avi"},
    };
    // The steps build on each other, so their order matters. In the last one [n] gives 1 and [n:4]
    // gives 0001, which together read 10001 after the name.
    for (const auto &step : steps) {
        ClickMaskPage(page, step.id);
        EXPECT_EQ(page.GetShownMask(), q(step.shown));
        EXPECT_EQ(page.GetSampleText(), q(step.sample));
        EXPECT_EQ(page.GetMask(), q(step.shown));
    }
    ClickMaskPage(page, MaskPage::kTimeTokenId);
    // The time part depends on when the test runs, so the checks below cover just the text before
    // it and the extension after it.
    EXPECT_EQ(page.GetMask(), q("[source][n][n:4][time]"));
    EXPECT_TRUE(page.GetSampleText().startsWith(q("File name10001"))) << page.GetSampleText().toStdString();
    EXPECT_TRUE(page.GetSampleText().endsWith(q(".avi")));
}

// The modes are 0 for the same folder, 1 for the last folder and 2 for the specified one. Mode 2
// needs a folder, so choosing it without one opens a folder dialog.
TEST(OutputFilesPageTest, FolderOptionsAskForAFolderAndFallBackWithoutOne)
{
    LoneMaskPage p;
    MaskPage &page = p.page;
    const QString first = clipwright::test::TestEnv::makeTempDir(q("out_first"));
    const QString second = clipwright::test::TestEnv::makeTempDir(q("out_second"));
    EXPECT_EQ(page.GetOutputFolderMode(), 1);
    // The folder box and the Change button are usable in mode 2 alone.
    EXPECT_FALSE(MaskItemEnabled(page, MaskPage::kFolderBoxId));
    EXPECT_FALSE(MaskItemEnabled(page, MaskPage::kChangeFolderId));

    // Leaves the initial mode 1 first. When the dialog is cancelled below, a return to 0 proves
    // that the previous choice was restored and not the default.
    ClickMaskPage(page, MaskPage::kSameFolderId);
    EXPECT_EQ(page.GetOutputFolderMode(), 0);
    {
        // No folder chosen: the option selected before comes back.
        ModalScript script;
        // The answer has to be queued before the click, because the dialog runs inside it and
        // takes the answer from the script.
        script.answerFileDialogCancel();
        ClickMaskPage(page, MaskPage::kSpecifiedFolderId);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.asked()[0].folder);
        EXPECT_EQ(script.asked()[0].caption, q("Choose default output folder."));
        EXPECT_EQ(page.GetOutputFolderMode(), 0);
        EXPECT_FALSE(MaskItemEnabled(page, MaskPage::kFolderBoxId));
        EXPECT_EQ(page.GetSpecifiedFolder(), QString());
    }
    {
        ModalScript script;
        script.answerFileDialog({first});
        ClickMaskPage(page, MaskPage::kSpecifiedFolderId);
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(page.GetOutputFolderMode(), 2);
        // Compared as QDir so that two spellings of the same folder, such as one with a slash at
        // the end, count as equal.
        EXPECT_EQ(QDir(page.GetSpecifiedFolder()), QDir(first));
        EXPECT_EQ(page.GetFolderBoxText(), page.GetSpecifiedFolder());
        EXPECT_TRUE(MaskItemEnabled(page, MaskPage::kFolderBoxId));
        EXPECT_TRUE(MaskItemEnabled(page, MaskPage::kChangeFolderId));
    }
    {
        // With a folder shown the option asks nothing; Change asks again, starting at the folder.
        ModalScript script;
        // No answer is queued in this script yet. Going to the last folder and back must open no
        // dialog, since the box still shows the folder chosen before.
        ClickMaskPage(page, MaskPage::kLastFolderId);
        EXPECT_EQ(page.GetOutputFolderMode(), 1);
        ClickMaskPage(page, MaskPage::kSpecifiedFolderId);
        EXPECT_EQ(page.GetOutputFolderMode(), 2);
        EXPECT_TRUE(script.asked().empty());
        script.answerFileDialog({second});
        ClickMaskPage(page, MaskPage::kChangeFolderId);
        ASSERT_EQ(script.asked().size(), 1u);
        // The dialog has to open at the folder in use, which is still the first one when Change is
        // clicked; the new one takes its place afterwards.
        EXPECT_EQ(QDir(script.asked()[0].initialFolder), QDir(first));
        EXPECT_EQ(QDir(page.GetSpecifiedFolder()), QDir(second));
        // A cancelled Change keeps the folder.
        script.answerFileDialogCancel();
        // Cancelling Change differs from cancelling the option itself: there is already a folder
        // to keep, so the mode stays 2 as well.
        ClickMaskPage(page, MaskPage::kChangeFolderId);
        EXPECT_EQ(QDir(page.GetSpecifiedFolder()), QDir(second));
        EXPECT_EQ(page.GetOutputFolderMode(), 2);
    }
}

// Defaults touches the mask, the folder option and the folder box. Both check boxes, the stored
// folder and the recent masks have to come through unchanged.
TEST(OutputFilesPageTest, DefaultsResetTheMaskAndTheFolderOptionOnly)
{
    MaskWindow w(q("output_defaults.xml"));
    MaskPage &page = w.page();
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("out_defaults"));
    // Both flags are switched on so that a reset of either one by Defaults would show.
    page.SetMaskEnabled(true);
    page.SetBrowseOutputEnabled(true);
    {
        ModalScript script;
        script.answerFileDialog({folder});
        ClickMaskPage(page, MaskPage::kSpecifiedFolderId);
    }
    // Kept in the page's own spelling, because the saved element is compared byte for byte further
    // down.
    const QString chosen = page.GetSpecifiedFolder();
    ASSERT_FALSE(chosen.isEmpty());
    TypeMask(page, q("[source]-[n]"));
    const QString path = GetSettingsFilePath(q("output_defaults.xml"));
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    // A mask enters the recent list when the settings are saved, not while it is typed, so the
    // list holds this one entry and not the default mask.
    const QStringList recent = page.GetRecentMasks();
    EXPECT_EQ(recent, QStringList{q("[source]-[n]")});

    ClickMaskPage(page, MaskPage::kDefaultsId);
    EXPECT_EQ(page.GetShownMask(), q("[source]_[n:4]"));
    EXPECT_EQ(page.GetMask(), q("[source]_[n:4]"));
    EXPECT_EQ(page.GetSampleText(), q("File name_0001.avi"));
    EXPECT_EQ(page.GetOutputFolderMode(), 1);
    // The box is emptied while the stored folder remains, as the check of GetSpecifiedFolder below
    // shows. The two agree while a folder is in use, but code that needs the stored path must not
    // read it from the box.
    EXPECT_EQ(page.GetFolderBoxText(), QString());
    EXPECT_FALSE(MaskItemEnabled(page, MaskPage::kFolderBoxId));
    EXPECT_TRUE(page.IsMaskEnabled());
    EXPECT_TRUE(page.IsBrowseOutputEnabled());
    EXPECT_EQ(page.GetSpecifiedFolder(), chosen);
    EXPECT_EQ(page.GetRecentMasks(), recent);

    // The element after Defaults: the last output folder with the old folder kept.
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    // This save put the default mask on top of the list, ahead of the one saved before. The path
    // is written although of_location is 1, so the folder survives a restart even when it is not
    // in use.
    EXPECT_EQ(OutputMaskElement(path),
              QByteArray("<options type=\"OUTPUT_MASK\" cur_mask=\"[source]_[n:4]\" enabled=\"1\" browseoutput=\"1\" "
                         "of_location=\"1\" of_path=\"") +
                  chosen.toUtf8() +
                  "\">\n<recent mask=\"[source]_[n:4]\"/>\n<recent mask=\"[source]-[n]\"/>\n</options>");

    // Loading it shows the old folder again.
    MaskWindow again(q("output_defaults.xml"));
    // The box is filled from of_path whatever the mode is, so the folder that Defaults had cleared
    // from view is back while mode 1 stays selected.
    EXPECT_EQ(again.page().GetFolderBoxText(), chosen);
    EXPECT_EQ(again.page().GetSpecifiedFolder(), chosen);
    EXPECT_EQ(again.page().GetOutputFolderMode(), 1);
    EXPECT_TRUE(again.page().IsMaskEnabled());
    EXPECT_TRUE(again.page().IsBrowseOutputEnabled());
    EXPECT_EQ(again.page().GetRecentMasks(), (QStringList{q("[source]_[n:4]"), q("[source]-[n]")}));
}

// Mode 2 without a folder would leave the program nowhere to write, so saving has to settle on
// mode 1 in that state.
TEST(OutputFilesPageTest, SavingNeverLeavesTheSpecifiedFolderOptionWithoutAFolder)
{
    MaskWindow w(q("output_fallback.xml"));
    MaskPage &page = w.page();
    const QString folder = clipwright::test::TestEnv::makeTempDir(q("out_fallback"));
    {
        ModalScript script;
        script.answerFileDialog({folder});
        ClickMaskPage(page, MaskPage::kSpecifiedFolderId);
    }
    // The specified folder is the option remembered when Defaults empties the box.
    ClickMaskPage(page, MaskPage::kSameFolderId);
    // Now the box is empty and the option selected before was the specified folder. Going back to
    // that option at saving time would store of_location 2 without a folder in the box.
    ClickMaskPage(page, MaskPage::kDefaultsId);
    const QString path = GetSettingsFilePath(q("output_fallback.xml"));
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    // Checked in the page as well as in the file, since both have to agree after saving.
    EXPECT_EQ(page.GetOutputFolderMode(), 1);
    EXPECT_TRUE(OutputMaskElement(path).contains("of_location=\"1\"")) << OutputMaskElement(path).toStdString();
}

// Three sizes apply to the recent masks: loading takes all of them, adding a new one cuts the list
// to ten, and saving writes at most twelve.
TEST(OutputFilesPageTest, RecentMasksLoadAllKeepTenAfterANewMaskAndWriteTwelve)
{
    const QString path = GetSettingsFilePath(q("output_recent.xml"));
    QByteArray file = "<preferences version=\"1\"><options type=\"OUTPUT_MASK\" cur_mask=\"r0_[n]\" enabled=\"1\" "
                      "of_location=\"2\" of_path=\"/nowhere\" browseoutput=\"1\">";
    QStringList all;
    // Fifteen entries exceed both limits, so each of them shows in the results.
    for (int i = 0; i < 15; ++i) {
        all << q("r%1_[n]").arg(i);
        file += "<recent mask=\"r" + QByteArray::number(i) + "_[n]\"/>";
    }
    // An entry with an empty mask and an element of another name both have to be skipped; the list
    // below holds the fifteen others alone.
    file += "<recent mask=\"\"/><other mask=\"x\"/></options></preferences>";
    prefs::test::WriteAll(path, file);

    // The window reads the file while it is constructed, so the file had to be written before this
    // line.
    MaskWindow w(q("output_recent.xml"));
    MaskPage &page = w.page();
    EXPECT_EQ(page.GetRecentMasks(), all);
    EXPECT_EQ(page.GetShownMask(), q("r0_[n]"));
    EXPECT_EQ(page.GetMask(), q("r0_[n]"));
    EXPECT_EQ(page.GetOutputFolderMode(), 2);
    EXPECT_EQ(page.GetFolderBoxText(), q("/nowhere"));

    // Reads the masks back from disk after each save. It also checks that there is still a single
    // element of this type, so that repeated saving does not pile them up.
    const auto written = [&] {
        platform::xml::Document doc;
        EXPECT_EQ(doc.load(path), platform::xml::LoadResult::Loaded);
        QStringList masks;
        for (const auto &node : doc.selectNodes(q("preferences/options[@type='OUTPUT_MASK']/recent")))
            masks << node.attribute(q("mask")).value_or(QString());
        EXPECT_EQ(doc.selectNodes(q("preferences/options[@type='OUTPUT_MASK']")).size(), 1);
        return masks;
    };
    // The current mask is already on top: the list stays, twelve are written.
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    EXPECT_EQ(page.GetRecentMasks(), all);
    // Twelve in the file, fifteen in memory: writing shortens its output and not the list itself.
    EXPECT_EQ(written(), all.mid(0, 12));

    // A new mask goes on top and cuts the list to ten.
    TypeMask(page, q("new_[n]"));
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    // The new mask and the first nine old ones, r0 to r8, make ten. This time the list in memory
    // is cut as well, so file and page agree.
    const QStringList ten = QStringList{q("new_[n]")} + all.mid(0, 9);
    EXPECT_EQ(page.GetRecentMasks(), ten);
    EXPECT_EQ(written(), ten);

    // A mask equal to the second entry goes on top once more.
    TypeMask(page, q("r0_[n]"));
    ASSERT_TRUE(w.dlg.SaveToFile(path));
    // The comparison goes by the top entry alone. r0 stands second here, so it is added again and
    // the list reads r0, new, r0, r1 and so on up to r7, again ten entries.
    EXPECT_EQ(page.GetRecentMasks(), QStringList{q("r0_[n]")} + ten.mid(0, 9));
    EXPECT_EQ(page.GetShownMask(), q("r0_[n]"));

    // A second load appends the file's masks after those in the list.
    const QStringList before = page.GetRecentMasks();
    // The saves above have rewritten the file, so the original fifteen entries are put back first.
    prefs::test::WriteAll(path, file);
    w.dlg.LoadFromFile(path);
    // Loading neither clears the list nor drops duplicates nor cuts it: the ten entries held
    // before are followed by the fifteen from the file, 25 in all.
    EXPECT_EQ(page.GetRecentMasks(), before + all);
}

TEST(OutputFilesPageTest, LoadingReadsWhatTheElementHoldsAndKeepsValuesWithoutIt)
{
    const QString path = GetSettingsFilePath(q("output_partial.xml"));
    MaskWindow w(q("output_partial.xml"));
    MaskPage &page = w.page();
    // Both flags and the mask get values of their own first, so that a load that resets something
    // can be told from one that keeps it.
    page.SetMaskEnabled(true);
    page.SetBrowseOutputEnabled(true);
    TypeMask(page, q("kept_[n]"));

    // No element: nothing changes.
    prefs::test::WriteAll(path, "<preferences version=\"1\"><options type=\"VIEW_PREFERENCES\"/></preferences>");
    // The file has an options element, but of another type. The page must go by the type and not
    // take the first options element it meets.
    w.dlg.LoadFromFile(path);
    EXPECT_TRUE(page.IsMaskEnabled());
    EXPECT_TRUE(page.IsBrowseOutputEnabled());
    EXPECT_EQ(page.GetMask(), q("kept_[n]"));

    struct Row
    {
        const char *attributes;
        bool maskEnabled;
        bool browse;
        int folderMode;
    };
    // The rows run on one page and depend on their order. A missing browseoutput keeps the value
    // of the row before: the third row stays false because the second stored 0, the last stays
    // true because the fourth stored 1. The enabled flag is on for "1" and off for "yes" or when
    // missing, and a folder mode that is missing, unknown like 7 or not a number becomes 1.
    const Row rows[] = {
        // A missing mask leaves the current one; a missing flag unchecks the mask and keeps browsing.
        {"", false, true, 1},
        {"enabled=\"1\" browseoutput=\"0\" of_location=\"0\"", true, false, 0},
        {"enabled=\"yes\" of_location=\"7\"", false, false, 1},
        {"enabled=\"1\" browseoutput=\"1\" of_location=\"2\" of_path=\"/out\"", true, true, 2},
        {"of_location=\"two\"", false, true, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.attributes);
        prefs::test::WriteAll(path, QByteArray("<preferences version=\"1\"><options type=\"OUTPUT_MASK\" ") +
                                        row.attributes + "/></preferences>");
        w.dlg.LoadFromFile(path);
        EXPECT_EQ(page.IsMaskEnabled(), row.maskEnabled);
        EXPECT_EQ(page.IsBrowseOutputEnabled(), row.browse);
        EXPECT_EQ(page.GetOutputFolderMode(), row.folderMode);
        // None of the rows has a cur_mask, so the mask typed at the start must outlast all of
        // them.
        EXPECT_EQ(page.GetMask(), q("kept_[n]"));
        // Loading has to enable and disable the folder controls just as a click on the option
        // does.
        EXPECT_EQ(MaskItemEnabled(page, MaskPage::kFolderBoxId), row.folderMode == 2);
    }
    // A stored mask that cannot be used is shown with its error and never put in force.
    prefs::test::WriteAll(path,
                          "<preferences version=\"1\"><options type=\"OUTPUT_MASK\" cur_mask=\"a|b\"/></preferences>");
    w.dlg.LoadFromFile(path);
    // Loading puts the text through the same check as typing: the field shows it, the sample
    // reports the error, and the mask in force stays.
    EXPECT_EQ(page.GetShownMask(), q("a|b"));
    EXPECT_EQ(page.GetSampleText(), q("Invalid mask's format"));
    EXPECT_EQ(page.GetMask(), q("kept_[n]"));
    // The names for saving still come from "kept_[n]", which turns the number 3 into kept_3.
    EXPECT_EQ(page.FormatMaskedName({q("clip"), 3}), q("kept_3"));
    // An empty node is reported as false, as in the case of a file without the element.
    EXPECT_FALSE(page.LoadFromXML(platform::xml::Node()));
}

// Without a number every file made from the same source would get the same name, so the user is
// asked first.
TEST(OutputFilesPageTest, AMaskWithoutANumberIsConfirmedByTheUser)
{
    LoneMaskPage p;
    MaskPage &page = p.page;
    {
        ModalScript script;
        TypeMask(page, q("[source]_[n:4]"));
        EXPECT_TRUE(page.ConfirmMaskWithoutNumber());
        // With a number in the mask the answer is true at once and no question appears.
        EXPECT_TRUE(script.asked().empty());
    }
    TypeMask(page, q("[source]"));
    // Yes lets the caller go on and No stops it. Each answer gets a script of its own, so that the
    // count of questions starts at zero.
    for (const int answer : {IDYES, IDNO}) {
        ModalScript script;
        script.answerMessageBox(answer);
        EXPECT_EQ(page.ConfirmMaskWithoutNumber(), answer == IDYES);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, q("Mask doesn't contain enumeration entry!\nContinue anyway?"));
        EXPECT_EQ(script.asked()[0].caption, q("Clipwright"));
        // The style is compared as a whole, so an added flag, such as another default button,
        // would fail here too.
        EXPECT_EQ(script.asked()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    }
}

// Shows the page in its normal state and with a refused mask, so that both appearances are saved.
TEST(OutputFilesPageTest, ReviewOutputFilesPage)
{
    MaskWindow w(q("output_review.xml"));
    ASSERT_EQ(w.dlg.SelectPage(MaskPage::kTemplateId), 0);
    // MaskWindow hides the window after creating it, so it has to be shown again here.
    w.dlg.GetWidget()->show();
    MaskPage &page = w.page();
    page.SetMaskEnabled(true);
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_output_files"));
    // The bracket is never closed, so the mask is refused and the page shows its error text for
    // the second picture.
    TypeMask(page, q("clip[n"));
    EXPECT_EQ(page.GetSampleText(), q("Invalid mask's format"));
    prefs::test::saveReview(page.GetWidget(), q("output_files_invalid_mask"));
}
