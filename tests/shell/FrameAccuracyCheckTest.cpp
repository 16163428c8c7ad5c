/*
 * Runs CheckFormatEncoderCapability against a test checker module and looks at three outcomes: the
 * message box, the result structure and the order of the values and commands the checker received.
 * The fixture's check method builds the request and passes a factory that loads the module and
 * keeps hold of the checker. After the call setLog asks that same checker what it was told.
 * Message boxes are answered by a ModalScript, which has to exist before the check runs.
 */
#include "shell/FrameAccuracyCheck.h"

#include "common/TestEnv.h"
#include "common/Text.h"

#include "contracts/SmartComponentsApi.h"
#include "core/ComponentLoader.h"

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/ModalHook.h"

#include <gtest/gtest.h>

namespace {

using platform::graph::IModuleConfig;

// The key under which the test checker hands out its record of received values and commands.
const GUID kSetLog = GUID::fromString("{0B7C4F39-2E5D-4A61-9F80-7D6E5C4B3A29}");

using clipwright::test::q;

// Checks through the test checker module, keeping the checker to read what it was told.
class FrameAccuracyCheckTest : public ::testing::Test
{
protected:
    // The wanted verdict travels to the checker inside the source path, as the request has no
    // other place for it. The preferencesOpened flag is only ever set to true, so callers start it
    // at false.
    HRESULT check(HRESULT verdict, FrameAccuracyCheckResult &result, bool *preferencesOpened = nullptr,
                  const QString &pref1 = QString())
    {
        FrameAccuracyCheckRequest request;
        request.formatSupported = true;
        // A failing HRESULT is negative as a signed number, so it is cast to unsigned to give
        // eight plain hex digits. The verdict 0x80040255 becomes /media/80040255.mp4 and S_OK
        // becomes /media/00000000.mp4.
        request.sourcePath = q("/media/%1.mp4").arg(static_cast<std::uint32_t>(verdict), 8, 16, QChar(u'0'));
        request.videoType = &m_type;
        request.logFolder = q("/logs");
        request.preferenceText1 = pref1;
        request.formatName = q("H264");
        const auto factory = [this](IModuleConfig **checker) {
            ComponentLoadResult loaded(reinterpret_cast<void **>(checker));
            const HRESULT hr = CreateComponentInstance(
                ComponentRequest::WithModulePath(q(CLIPWRIGHT_TEST_CHECKER), CLSID_FACapabilityChecker,
                                                 platform::graph::IID_IModuleConfig),
                loaded);
            // Kept in the fixture so the checker is still there to be questioned after the check
            // has returned. A failed load stores nothing.
            if (SUCCEEDED(hr))
                m_checker = platform::ComPtr<IModuleConfig>(*checker);
            return hr;
        };
        return CheckFormatEncoderCapability(request, result, nullptr,
                                            [preferencesOpened] {
                                                if (preferencesOpened)
                                                    *preferencesOpened = true;
                                            },
                                            factory);
    }

    // Works only after a check whose factory succeeded, because it reads through m_checker.
    QString setLog()
    {
        platform::Variant log;
        EXPECT_TRUE(SUCCEEDED(m_checker->GetValue(&kSetLog, &log)));
        return log.toText();
    }

    AM_MEDIA_TYPE m_type;
    platform::ComPtr<IModuleConfig> m_checker;
};

TEST_F(FrameAccuracyCheckTest, VerdictsAndThePreferencesQuestion)
{
    // The asks column picks the kind of box: true means a Yes/No question about opening
    // Preferences, false a plain OK message. Each reason is the sentence expected for that
    // verdict.
    const struct
    {
        std::uint32_t verdict;
        const char *reason;
        bool asks;
    } rows[] = {
        {0x80040255, "An appropriate decoder not found.", true},
        {0x80040216, "An appropriate encoder not found.", true},
        {0x80070057, "The system configuration is inappropriate for correct trimming.", false},
        {0x8004020B, "Windows Media Runtime 11 is required.", false},
        {0x80004005, "Compatible decoder and encoder not found.", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.verdict);
        platform::ui::ModalScript script;
        // The answer must fit the box: Yes for a question, which then has to open Preferences, and
        // OK for a plain message.
        script.answerMessageBox(row.asks ? IDYES : IDOK);
        FrameAccuracyCheckResult result;
        // Filled in beforehand to show that a failing verdict leaves the description of an earlier
        // check in place.
        result.description = q("earlier pair");
        bool opened = false;
        // The check itself succeeds even when the verdict is a failure; the outcome is carried by
        // result.possible.
        EXPECT_EQ(check(static_cast<HRESULT>(row.verdict), result, &opened), S_OK);
        EXPECT_FALSE(result.possible);
        EXPECT_EQ(result.description, q("earlier pair"));
        ASSERT_EQ(script.asked().size(), 1u);
        const platform::ui::ModalRequest &box = script.asked().front();
        EXPECT_EQ(box.caption, q("Clipwright"));
        EXPECT_TRUE(box.text.startsWith(q("Frame Accuracy(Smart Mode) is not possible for video format H264\r\n")));
        EXPECT_TRUE(box.text.contains(q(row.reason)));
        EXPECT_TRUE(box.text.contains(q("Trimming will be in GOP(K-Frame) mode.")));
        EXPECT_EQ(box.text.contains(q("Would you like to open Preferences window")), row.asks);
        // The style packs buttons and icon into one number, so each part is masked out before it
        // is compared.
        EXPECT_EQ(box.style & MB_TYPEMASK, row.asks ? MB_YESNO : MB_OK);
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(opened, row.asks);
        // The filters are read whatever the verdict; the checker is finished.
        EXPECT_EQ(result.filters.size(), 2u);
        EXPECT_TRUE(setLog().endsWith(q("command6 command1")));
    }
}

TEST_F(FrameAccuracyCheckTest, APossibleCheckReadsTheFiltersAndThePair)
{
    platform::ui::ModalScript script;
    FrameAccuracyCheckResult result;
    // Only the first preference text is given, so pref1 is the only preference entry expected in
    // the log.
    EXPECT_EQ(check(S_OK, result, nullptr, q("{DEC}|Name")), S_OK);
    EXPECT_TRUE(result.possible);
    // A possible check is silent: no box is shown.
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(result.description, q("test decoder|test encoder"));
    ASSERT_EQ(result.filters.size(), 2u);
    EXPECT_EQ(result.filters[1].name, q("Test Encoder"));
    EXPECT_EQ(result.filters[1].role, 1);
    // Empty texts are not set; the order is fixed.
    EXPECT_EQ(setLog(), q("log source type pref1 command6 command1"));
}

TEST_F(FrameAccuracyCheckTest, NothingIsAskedWithoutAFormatOrAChecker)
{
    FrameAccuracyCheckResult result;
    FrameAccuracyCheckRequest request;
    request.videoType = &m_type;
    // The format is not marked as supported here, so the call is refused although a media type is
    // present. The next call turns this round: a supported format with a null type gives the same
    // code.
    EXPECT_EQ(CheckFormatEncoderCapability(request, result, nullptr, {}), E_POINTER);
    request.formatSupported = true;
    request.videoType = nullptr;
    EXPECT_EQ(CheckFormatEncoderCapability(request, result, nullptr, {}), E_POINTER);
    request.videoType = &m_type;
    // The factory's own error does not come through: class-not-available is reported as E_FAIL.
    EXPECT_EQ(CheckFormatEncoderCapability(request, result, nullptr, {},
                                           [](IModuleConfig **) { return HRESULT(CLASS_E_CLASSNOTAVAILABLE); }),
              E_FAIL);
    EXPECT_FALSE(result.possible);
}

} // namespace
