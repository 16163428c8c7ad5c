#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"

#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "editing/EditingRun.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A save of a source whose data ends before its header says, over the real engine: the view
// tells the failure, or, told to ignore trimming errors, that the output it wrote is shorter.

namespace {

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

class ShortSourceView final : public SliderView
{
public:
    using SliderView::SliderView;

protected:
    void SwitchTimeFormat(int) override {}
    void SaveSettings() override {}
};

class ViewShortSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { realview::Suite::SetUp(QStringLiteral("short-source")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<ShortSourceView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        m_view->DoDataExchange();
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        ASSERT_EQ(m_view->Run().Attach(), S_OK);
    }
    void TearDown() override
    {
        if (m_view)
            m_view->CloseCurrentSource();
        m_view.reset();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<ShortSourceView> m_view;
};

const platform::ui::ModalRequest *boxContaining(const platform::ui::ModalScript &script, const QString &text)
{
    for (const platform::ui::ModalRequest &r : script.asked())
        if (r.kind == platform::ui::ModalRequest::Kind::MessageBox && r.text.contains(text))
            return &r;
    return nullptr;
}

} // namespace

// A 10 s MP4 with its index at the front, cut off at 30 % of its bytes, saved whole: the run fails
// with the engine's text and leaves no output; with Ignore Trimming Errors checked it writes what
// there is and the view says, once the run ends, that the output is shorter than asked.
TEST_F(ViewShortSourceTest, ASaveOfACutOffSourceIsToldShorterOrFailed)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("short-source-case"));
    const QString source = dir + QStringLiteral("/front.mp4");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("mp4_h264_aac_10s_front.mp4")), source));
    ASSERT_TRUE(QFile::resize(source, QFileInfo(source).size() * 3 / 10));
    {
        platform::ui::ModalScript script;
        ASSERT_EQ(m_view->LoadMediaFile(source, QString()), 1);
    }
    const QString asked = QStringLiteral("short of 10.000 s");
    const QString shorter = QStringLiteral("The output is shorter than asked");
    const struct
    {
        bool ignore; // Ignore Trimming Errors checked
        const char *output;
    } rows[] = {{false, "/failed.mp4"}, {true, "/shorter.mp4"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.output);
        if (row.ignore) {
            platform::ui::ModalScript script;      // the question of new program starts: No
            m_view->SendMessage(0xA042, 32904, 0); // relayed by the frame
            ASSERT_TRUE(m_view->options().m_IgnoreTrimErrors != 0);
        }
        const QString output = dir + QString::fromUtf8(row.output);
        platform::ui::ModalScript script;
        script.answerFileDialog({output}, 1);
        m_view->SendMessage(WM_COMMAND, 32800);
        ASSERT_TRUE(waitFor([&] { return !m_view->Run().IsRunning(); }, kWaitBound, "the save ends"));

        const platform::ui::ModalRequest *told = boxContaining(script, asked);
        ASSERT_NE(told, nullptr) << "the view names the time asked";
        if (row.ignore) {
            EXPECT_TRUE(told->text.startsWith(shorter)) << told->text.toStdString();
            EXPECT_EQ(told->style & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));
            EXPECT_EQ(m_view->Run().GetErrorCode(), 0);
            EXPECT_GT(QFileInfo(output).size(), 0) << "what there is was written";
        } else {
            EXPECT_FALSE(told->text.contains(shorter)) << told->text.toStdString();
            EXPECT_EQ(told->style & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
            EXPECT_FALSE(QFileInfo::exists(output)) << "nothing under the final name";
        }
    }
}
