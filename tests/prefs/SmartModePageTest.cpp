// The Smart Mode page: the codec lists from the engine, the preferred list and its engine texts,
// the accuracy option, and the support text.
#include "prefs/CPreferencesDialog.h"
#include "prefs/CSmartTrimmingDlg.h"

#include "PrefsWindowSupport.h"

#include "controls/CSkinButton.h"
#include "platform/ui/Fonts.h"

#include "common/Text.h"
#include "platform/ui/Clipboard.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QListWidgetItem>

#include <gtest/gtest.h>

#include <vector>

using clipwright::test::q;
using namespace platform::ui;

namespace {

using SmartPage = CSmartTrimmingDlg;

// The defaults give a codec of kind 1 and role 0 without a class id, which is enough for tests
// that look only at names.
SmartPage::CodecDescriptor Codec(const char *name, int kind = 1, int role = 0, const char *classId = nullptr)
{
    SmartPage::CodecDescriptor d;
    d.kind = kind;
    d.role = role;
    if (classId)
        d.classId = GUID::fromString(classId);
    const QString text = q(name);
    // Copies UTF-16 units, and the length is not checked here, so the name has to fit into d.name.
    std::copy(text.utf16(), text.utf16() + text.size(), d.name);
    return d;
}

// The main window, shown, with the Smart Mode page selected.
struct SmartWindow
{
    SmartWindow() : dlg(&host, &host.owner)
    {
        EXPECT_TRUE(dlg.Create(CCommonPreferencesDialog::kTemplateId, &host.owner));
        dlg.GetWidget()->show();
        EXPECT_EQ(dlg.SelectPage(SmartPage::kTemplateId), 0);
        // Creating the window and selecting the page may leave events behind. They are dropped so
        // that a test counts only what it causes itself.
        host.events.clear();
    }
    SmartPage &page() { return *dynamic_cast<SmartPage *>(dlg.GetPage(SmartPage::kTemplateId)); }
    QListWidget *list(int id) { return qobject_cast<QListWidget *>(page().GetDlgItem(id)); }
    // The command goes straight to the page and is handled before this returns, so the result can
    // be checked on the next line.
    void command(int id) { page().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Selects the available codec of that name and forces it.
    void force(const char *name)
    {
        // An exact match is case-sensitive. Exactly one hit is expected because the available list
        // holds a name once.
        const QList<QListWidgetItem *> found = list(SmartPage::kAvailableListId)->findItems(q(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        // The page forces the current entry of the available list, so the selection has to come
        // before the command.
        list(SmartPage::kAvailableListId)->setCurrentItem(found[0]);
        command(SmartPage::kForceSelectedId);
    }
    int posts() const
    {
        // Counts the 'P' events, by which the page tells its owner that the preferred list has
        // changed.
        return static_cast<int>(std::count(host.events.begin(), host.events.end(), std::pair<char, int>{'P', 0}));
    }

    // Declared before the dialog so that it is constructed first and destroyed last; the dialog
    // keeps pointers to it.
    prefs::test::RecordingHost host;
    CPreferencesDialog dlg;
};

} // namespace

TEST(SmartModePageTest, TheAvailableListIsSortedWithoutCaseAndHoldsEachNameOnce)
{
    SmartWindow w;
    SmartPage &page = w.page();
    EXPECT_TRUE(page.IsCodecListEmpty(0));
    EXPECT_TRUE(page.GetAvailableEntries().isEmpty());
    const std::vector<SmartPage::CodecDescriptor> all = {Codec("xvid"),  Codec("Alpha"), Codec("beta"),
                                                         Codec("ALPHA"), Codec("Gamma"), Codec("alpha")};
    // The last argument chooses the list: true for all codecs, false for those of the format. The
    // same lists have the indexes 0 and 1 in IsCodecListEmpty and ClearCodecList.
    page.SetCodecList(all.data(), static_cast<int>(all.size()), true);
    // Of "Alpha", "ALPHA" and "alpha" only the first one given stays. Without regard to case
    // "beta" comes before "Gamma"; a plain comparison of characters would put it after.
    EXPECT_EQ(page.GetAvailableEntries(), (QStringList{q("Alpha"), q("beta"), q("Gamma"), q("xvid")}));

    // The format list is not shown until the box switches to it; then the shown list follows it.
    const std::vector<SmartPage::CodecDescriptor> format = {Codec("zeta"), Codec("Beta")};
    page.SetCodecList(format.data(), static_cast<int>(format.size()), false);
    EXPECT_EQ(page.GetAvailableEntries().size(), 4);
    w.command(SmartPage::kShowFormatCodecsId);
    EXPECT_EQ(page.GetAvailableEntries(), (QStringList{q("Beta"), q("zeta")}));
    page.ClearCodecList(1);
    EXPECT_TRUE(page.IsCodecListEmpty(1));
    // The box switches at each command: the first goes back to all codecs, the second to the
    // format list, which is now shown empty.
    w.command(SmartPage::kShowFormatCodecsId);
    w.command(SmartPage::kShowFormatCodecsId);
    EXPECT_TRUE(page.GetAvailableEntries().isEmpty());
    w.command(SmartPage::kShowFormatCodecsId);
    // Clearing the format list has left the list of all codecs as it was.
    EXPECT_EQ(page.GetAvailableEntries().size(), 4);
    // Filling, clearing and switching the available lists do not concern the preferred list, so
    // the owner hears nothing.
    EXPECT_EQ(w.posts(), 0);
}

TEST(SmartModePageTest, ThePreferredListKeepsTheUsersOrderAndTellsTheOwnerOfEachChange)
{
    SmartWindow w;
    SmartPage &page = w.page();
    const std::vector<SmartPage::CodecDescriptor> all = {Codec("Alpha"), Codec("beta"), Codec("Gamma")};
    page.SetCodecList(all.data(), static_cast<int>(all.size()), true);

    // Nothing selected: Force and the moves do nothing.
    w.list(SmartPage::kAvailableListId)->setCurrentItem(nullptr);
    w.command(SmartPage::kForceSelectedId);
    EXPECT_TRUE(page.GetPreferredEntries().isEmpty());
    EXPECT_EQ(w.posts(), 0);

    w.force("Gamma");
    w.force("Gamma");
    w.force("Alpha");
    // The preferred list accepts the same name twice and keeps the order of forcing, unlike the
    // sorted list it is taken from.
    EXPECT_EQ(page.GetPreferredEntries(), (QStringList{q("Gamma"), q("Gamma"), q("Alpha")}));
    EXPECT_EQ(w.posts(), 3);

    QListWidget *preferred = w.list(SmartPage::kPreferredListId);
    preferred->setCurrentRow(0);
    // Up on the first row and Down on the last have nowhere to go; the order stays the same and no
    // event is sent.
    w.command(SmartPage::kMoveUpId);
    preferred->setCurrentRow(2);
    w.command(SmartPage::kMoveDownId);
    EXPECT_EQ(page.GetPreferredEntries(), (QStringList{q("Gamma"), q("Gamma"), q("Alpha")}));
    EXPECT_EQ(w.posts(), 3);

    w.command(SmartPage::kMoveUpId);
    EXPECT_EQ(page.GetPreferredEntries(), (QStringList{q("Gamma"), q("Alpha"), q("Gamma")}));
    // The selection moves with the entry, so a second Up moves "Alpha" again, from row 1 to row 0.
    EXPECT_EQ(preferred->currentRow(), 1);
    w.command(SmartPage::kMoveUpId);
    EXPECT_EQ(page.GetPreferredEntries(), (QStringList{q("Alpha"), q("Gamma"), q("Gamma")}));
    // Three forced entries and two real moves; the two moves at the ends did not count.
    EXPECT_EQ(w.posts(), 5);

    w.command(SmartPage::kDeleteSelectedId);
    EXPECT_EQ(page.GetPreferredEntries(), (QStringList{q("Gamma"), q("Gamma")}));
    EXPECT_EQ(w.posts(), 6);
    // Delete without a selection deletes nothing but still tells the owner.
    preferred->setCurrentItem(nullptr);
    w.command(SmartPage::kDeleteSelectedId);
    EXPECT_EQ(page.GetPreferredEntries().size(), 2);
    EXPECT_EQ(w.posts(), 7);
    w.command(SmartPage::kClearListId);
    EXPECT_TRUE(page.GetPreferredEntries().isEmpty());
    // Clearing a list that is already empty tells the owner too, which brings the count from 7 to
    // 9.
    w.command(SmartPage::kClearListId);
    EXPECT_EQ(w.posts(), 9);
}

TEST(SmartModePageTest, PreferredCodecsBecomeTheEngineTextOfTheirRole)
{
    SmartWindow w;
    SmartPage &page = w.page();
    // Role 0 goes into the text asked for with true, role 1 into the one asked for with false, and
    // role 2 into neither. Kinds 1 and 4 give their class id, and so does kind 2 unless it is the
    // wrapper's id; kind 3 gives its name, and kind 5 gives nothing.
    const std::vector<SmartPage::CodecDescriptor> all = {
        Codec("Dec A", 1, 0, "{0000000A-0000-0000-0000-000000000001}"),
        Codec("Enc B", 4, 1, "{0000000B-0000-0000-0000-000000000002}"),
        Codec("Wrapped", 2, 0, "{D76E2820-1563-11CF-AC98-00AA004C0FA9}"),
        Codec("Plain", 2, 0, "{0000000D-0000-0000-0000-000000000004}"),
        Codec("Named enc", 3, 1),
        Codec("Odd kind", 5, 0, "{0000000E-0000-0000-0000-000000000005}"),
        Codec("No role", 1, 2, "{0000000F-0000-0000-0000-000000000006}"),
    };
    page.SetCodecList(all.data(), static_cast<int>(all.size()), true);
    for (const char *name :
         {"Wrapped", "Dec A", "Wrapped", "Plain", "Odd kind", "No role", "Dec A", "Named enc", "Enc B"})
        w.force(name);
    // A wrapped compressor without a handler name and an unknown kind add nothing, not an empty
    // identifier between two separators.
    EXPECT_EQ(page.GetPreferredCodecs(true), q("{0000000A-0000-0000-0000-000000000001}|"
                                               "{0000000D-0000-0000-0000-000000000004}|"
                                               "{0000000A-0000-0000-0000-000000000001}"));
    // "Named enc" was forced before "Enc B", so its name comes first, followed by the class id of
    // the other.
    EXPECT_EQ(page.GetPreferredCodecs(false), q("Named enc|{0000000B-0000-0000-0000-000000000002}"));

    // Only wrapped codecs: an empty text, which the owner does not hand on.
    w.command(SmartPage::kClearListId);
    w.force("Wrapped");
    // A null QString equals an empty one in Qt, so this asks only for a text without content.
    EXPECT_EQ(page.GetPreferredCodecs(true), QString());

    // Merging the format codecs updates the all-codecs descriptor of the same name.
    const std::vector<SmartPage::CodecDescriptor> format = {
        Codec("Plain", 1, 1, "{00000010-0000-0000-0000-000000000007}"), Codec("Not listed", 1, 0)};
    page.SetCodecList(format.data(), static_cast<int>(format.size()), false);
    page.MergeFormatCodecs();
    // Without a class id the search goes by name; with one and an empty name, as below, it goes by
    // id.
    const SmartPage::CodecDescriptor *plain = page.FindCodec(std::nullopt, q("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind, 1);
    EXPECT_EQ(plain->role, 1);
    // The same pointer again: the existing descriptor was updated in place and can be found under
    // its new id.
    EXPECT_EQ(page.FindCodec(GUID::fromString("{00000010-0000-0000-0000-000000000007}"), QString()), plain);
    // Merging does not add a codec that only the format list has. The search by name is also
    // case-sensitive, although the shown list is sorted without regard to case.
    EXPECT_EQ(page.FindCodec(std::nullopt, q("Not listed")), nullptr);
    EXPECT_EQ(page.FindCodec(std::nullopt, q("plain")), nullptr);
}

TEST(SmartModePageTest, TheAccuracyOptionIsAppliedAtOnce)
{
    SmartWindow w;
    SmartPage &page = w.page();
    // Puts the page in a known state. The check of the events below also shows that the setter,
    // unlike a click, does not tell the owner.
    page.SetAccuracyMode(1);
    EXPECT_EQ(page.GetAccuracyMode(), 1);
    w.command(SmartPage::kGopAccuracyId);
    EXPECT_EQ(page.GetAccuracyMode(), 0);
    // The page is still shown, so this apply comes from the click itself and not from hiding the
    // page.
    EXPECT_EQ(w.host.events, (std::vector<std::pair<char, int>>{{'A', 2}}));
    w.command(SmartPage::kFrameAccuracyId);
    EXPECT_EQ(page.GetAccuracyMode(), 1);
    EXPECT_EQ(w.host.events.size(), 2u);
}

TEST(SmartModePageTest, CopyInfoPutsTheSupportTextOnTheClipboard)
{
    SmartWindow w;
    SmartPage &page = w.page();
    const std::vector<SmartPage::CodecDescriptor> all = {Codec("Alpha"), Codec("beta")};
    const std::vector<SmartPage::CodecDescriptor> format = {Codec("beta")};
    page.SetCodecList(all.data(), 2, true);
    page.SetCodecList(format.data(), 1, false);
    w.force("beta");
    page.SetChosenCodecsText(q("Dec\nEnc"));
    // A known text goes on the clipboard first, so that an old copy of the expected text cannot
    // make the test pass.
    ASSERT_TRUE(SetClipboardText(q("before")));
    w.command(SmartPage::kCopyInfoId);
    // A blank line ends each list. The chosen codecs text keeps its own single \n and gets one
    // \r\n at its end.
    EXPECT_EQ(GetClipboardText(), q("Available codecs:\r\nAlpha\r\nbeta\r\n\r\n"
                                    "Codecs specific for current video file:\r\nbeta\r\n\r\n"
                                    "Preferred codecs:\r\nbeta\r\n\r\nDec\nEnc\r\n"));
    EXPECT_EQ(page.BuildInfoText(), GetClipboardText());
    // Show Properties finds no property pages here and changes nothing.
    w.command(SmartPage::kShowPropertiesId);
    EXPECT_EQ(page.GetPreferredEntries(), QStringList{q("beta")});
}

TEST(SmartModePageTest, ButtonsKeepApartAndTheirCaptionsFitInside)
{
    SmartWindow w;
    std::vector<const controls::CSkinButton *> buttons;
    // Only direct children are taken, so their geometries share the page's coordinates and can be
    // compared with its rectangle and with one another.
    for (const QWidget *child : w.page().GetWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (const auto *b = dynamic_cast<const controls::CSkinButton *>(child))
            buttons.push_back(b);
    ASSERT_FALSE(buttons.empty());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const controls::CSkinButton *b = buttons[i];
        // The art id is part of the name because a caption alone may be empty or not unique.
        const std::string name = b->GetWindowText().toStdString() + " (art " + std::to_string(b->GetBitmapId()) + ")";
        EXPECT_TRUE(w.page().GetWidget()->rect().contains(b->geometry())) << name;
        // Starting at i + 1 compares each pair once. Buttons whose edges merely touch do not
        // intersect in Qt, so they pass.
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(b->geometry().intersects(buttons[j]->geometry())) << name << " and " << buttons[j]->GetBitmapId();
        const QFontMetrics metrics(FontFromLogFont(b->GetLogFont()));
        // Measured in the button's own font, with 8 pixels to spare: a caption 60 pixels wide
        // needs a button at least 68 wide.
        EXPECT_LE(metrics.horizontalAdvance(b->GetWindowText()) + 8, b->width()) << name;
    }
}

TEST(SmartModePageTest, ReviewSmartModePage)
{
    SmartWindow w;
    SmartPage &page = w.page();
    const std::vector<SmartPage::CodecDescriptor> all = {Codec("H.264 decoder"), Codec("H.264 encoder"),
                                                         Codec("MPEG-2 decoder"), Codec("AAC decoder")};
    page.SetCodecList(all.data(), static_cast<int>(all.size()), true);
    // Forcing needs the filled list above, since it looks the codec up by name there.
    w.force("H.264 decoder");
    w.force("H.264 encoder");
    page.SetAccuracyMode(1);
    page.SetChosenCodecsText(q("H.264 decoder\nH.264 encoder"));
    prefs::test::saveReview(w.dlg.GetWidget(), q("window_smart_mode"));
}
