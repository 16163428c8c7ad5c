// The Audio Waveform page and its two settings: the follow option and the peak-file folder, written
// at once by the page and read by the functions the view uses.
#include "prefs/CAudioCurveSettingsDlg.h"
#include "prefs/CCommonPreferencesDialog.h"

#include "PrefsTestSupport.h"
#include "PrefsWindowSupport.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "controls/CSkinCheckButton.h"
#include "core/CSettingsStore.h"
#include "mediaindex/IndexFolder.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using clipwright::test::q;
using namespace platform::ui;

namespace {

using WaveformPage = CAudioCurveSettingsDlg;

// Both settings are addressed by their full registry-style path, although the store behind them
// here is an XML file. The paths must match those the page uses, or the checks would look at
// values nobody writes.
const QString kWaveformFollowPath = q("HKEY_CURRENT_USER\\Software\\Clipwright\\AudioCurveFollowSlider");
const QString kWaveformPeaksPath = q("HKEY_CURRENT_USER\\Software\\Clipwright\\AudioCurvePeaksPath");

// A settings store of the test's own on an empty preferences file, as the global store; the desktop's
// opener recorded.
struct WaveformSettings
{
    // The order counts: the file has to exist before the store opens it, and the store has to be
    // the global one before a test creates a page or calls the functions that read the settings.
    WaveformSettings()
    {
        const QString folder = clipwright::test::TestEnv::makeTempDir(q("waveform"));
        prefs::test::WriteAll(folder + q("/settings.xml"), "<preferences/>");
        EXPECT_TRUE(store.Open(folder + q("/settings.xml")));
        previous = replaceGlobalSettingsStore(&store);
        // Only openUrl is replaced in a copy of the current shell, so its other services go on
        // working as before.
        DesktopShell shell = DesktopShellSlot().get();
        // The opener keeps a pointer to this object, so the object must stay where it is for as
        // long as the shell is installed.
        shell.openUrl = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        installedShell.emplace(DesktopShellSlot(), shell);
    }
    ~WaveformSettings()
    {
        // Undone in reverse order. The shell goes first because its opener writes into this
        // object, and the earlier store returns while the one replaced still exists, since members
        // are destroyed only after this body.
        installedShell.reset();
        replaceGlobalSettingsStore(previous);
    }
    // The stored folder text; nullopt when no value is stored.
    std::optional<QString> peaks()
    {
        std::uint32_t count = 0;
        // This first call has no buffer and only asks for the length. A stored empty text still
        // succeeds here, which is how a reset folder is told apart from one never set.
        if (!store.GetString(kWaveformPeaksPath, nullptr, &count))
            return std::nullopt;
        // The extra zeroed element guarantees a terminator, which the conversion below needs
        // because it is given no length.
        std::vector<char16_t> text(count + 1, 0);
        if (!store.GetString(kWaveformPeaksPath, text.data(), &count))
            return std::nullopt;
        return QString::fromUtf16(text.data());
    }
    CSettingsStore store;
    CSettingsStore *previous = nullptr;
    std::vector<QUrl> opened;
    std::optional<platform::ScopedService<DesktopShell>> installedShell;
};

// The page alone, as a child of a recording host, without the preferences window around it.
struct LoneWaveformPage
{
    LoneWaveformPage()
    {
        // CreateChild is given only a template id, so the templates have to be registered first.
        prefs::RegisterPreferencesTemplates();
        EXPECT_TRUE(page.CreateChild(&host.owner, WaveformPage::kTemplateId));
    }
    // Declared before the page, which takes its address, and therefore destroyed after it.
    prefs::test::RecordingHost host;
    WaveformPage page{&host};
};

void ClickWaveformPage(WaveformPage &page, int id)
{
    // The message is sent, not posted, so the page has handled the click on return and callers can
    // check the result on the next line.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

controls::CSkinCheckButton *WaveformFollowBox(WaveformPage &page)
{
    // Gives null when the control is missing or of another class.
    return dynamic_cast<controls::CSkinCheckButton *>(page.GetDlgItem(WaveformPage::kFollowSliderId));
}

} // namespace

TEST(AudioWaveformPageTest, WithoutStoredValuesTheIndexFolderIsMadeAndShownAndTheSliderFollowed)
{
    WaveformSettings settings;
    const QString index = mediaindex::GetIndexFolder();
    ASSERT_FALSE(index.isEmpty());
    // With the folder gone beforehand, finding it again further down proves that it was made anew.
    ASSERT_TRUE(QDir(index).removeRecursively());

    // With no value stored the option counts as on.
    EXPECT_TRUE(GetAudioCurveFollowSlider());
    LoneWaveformPage p;
    EXPECT_EQ(p.page.GetFolderBoxText(), index);
    EXPECT_TRUE(QDir(index).exists());
    EXPECT_EQ(WaveformFollowBox(p.page)->GetCheck(), static_cast<UINT>(BST_CHECKED));
    // Opening the page writes nothing.
    EXPECT_FALSE(settings.peaks().has_value());

    // A stored folder is used as it is, even when it no longer exists.
    ASSERT_TRUE(settings.store.SetString(kWaveformPeaksPath, q("/gone/peaks")));
    ASSERT_TRUE(settings.store.SetDWORD(kWaveformFollowPath, 0));
    EXPECT_EQ(GetAudioCurvePeaksFolder(), q("/gone/peaks"));
    EXPECT_FALSE(GetAudioCurveFollowSlider());
    // A second page is needed because the values just stored are to be read at creation; the first
    // one was filled before they existed.
    LoneWaveformPage again;
    EXPECT_EQ(again.page.GetFolderBoxText(), q("/gone/peaks"));
    EXPECT_EQ(WaveformFollowBox(again.page)->GetCheck(), static_cast<UINT>(BST_UNCHECKED));
    ClickWaveformPage(again.page, WaveformPage::kOpenId);
    // The recording opener took the request, so no desktop window appears. The count is asserted
    // because the first element is read next.
    ASSERT_EQ(settings.opened.size(), 1u);
    EXPECT_EQ(settings.opened[0], QUrl::fromLocalFile(q("/gone/peaks")));
}

TEST(AudioWaveformPageTest, AClickOnTheFollowBoxIsStoredAtOnce)
{
    WaveformSettings settings;
    LoneWaveformPage p;
    controls::CSkinCheckButton *box = WaveformFollowBox(p.page);
    ASSERT_NE(box, nullptr);
    // The box starts out checked, so the first click must store 0; the three clicks cover both
    // directions.
    for (const bool expected : {false, true, false}) {
        // A click released inside the box: it posts its command and takes its new state.
        box->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
        box->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        ASSERT_TRUE(clipwright::test::waitFor(
            [&] {
                // Starts as 7, which is neither answer, so a read that leaves the variable alone
                // cannot pass for a stored 0 or 1.
                std::uint32_t value = 7;
                return settings.store.GetDWORD(kWaveformFollowPath, &value) && value == (expected ? 1u : 0u);
            },
            clipwright::test::kWaitBound, "the follow option stored"));
        EXPECT_EQ(GetAudioCurveFollowSlider(), expected);
    }
}

TEST(AudioWaveformPageTest, ChangeStoresAChosenFolderAndResetStoresAnEmptyText)
{
    WaveformSettings settings;
    LoneWaveformPage p;
    const QString chosen = clipwright::test::TestEnv::makeTempDir(q("peaks_here"));
    const QString index = mediaindex::GetIndexFolder();
    {
        ModalScript script;
        // A cancelled dialog must leave both the store and the shown folder as they were.
        script.answerFileDialogCancel();
        ClickWaveformPage(p.page, WaveformPage::kChangeId);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.asked()[0].folder);
        EXPECT_EQ(script.asked()[0].caption, q("Select waveforms files path"));
        EXPECT_FALSE(settings.peaks().has_value());
        EXPECT_EQ(p.page.GetFolderBoxText(), index);
    }
    {
        ModalScript script;
        script.answerFileDialog({chosen});
        ClickWaveformPage(p.page, WaveformPage::kChangeId);
        ASSERT_TRUE(settings.peaks().has_value());
        // Compared as directories, so a different spelling of the same path still matches; the
        // box, however, must show exactly the stored text.
        EXPECT_EQ(QDir(*settings.peaks()), QDir(chosen));
        EXPECT_EQ(p.page.GetFolderBoxText(), *settings.peaks());
    }
    {
        ModalScript script;
        // Answering No must keep the folder chosen in the block above, so these blocks depend on
        // their order.
        script.answerMessageBox(IDNO);
        ClickWaveformPage(p.page, WaveformPage::kResetId);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, q("Are you sure you want to reset waveforms files path to default?"));
        EXPECT_EQ(script.asked()[0].caption, q("Reset waveforms files path to default"));
        EXPECT_EQ(script.asked()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(QDir(*settings.peaks()), QDir(chosen));
    }
    {
        ModalScript script;
        script.answerMessageBox(IDYES);
        ClickWaveformPage(p.page, WaveformPage::kResetId);
        // An empty text is stored, not a missing value.
        EXPECT_EQ(settings.peaks(), std::optional<QString>(QString()));
        // An empty stored text means the index folder, both for the box and for the reading
        // function, whereas a stored path is used even when it does not exist.
        EXPECT_EQ(p.page.GetFolderBoxText(), index);
        EXPECT_EQ(GetAudioCurvePeaksFolder(), index);
    }
}

TEST(AudioWaveformPageTest, ReviewAudioWaveformPage)
{
    WaveformSettings settings;
    LoneWaveformPage p;
    // The page is shown before it is handed to saveReview; the test body itself expects nothing of
    // its looks.
    p.page.GetWidget()->show();
    prefs::test::saveReview(p.page.GetWidget(), q("audio_waveform"));
}
