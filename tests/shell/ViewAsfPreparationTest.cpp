#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "media/CASFFileRepairier.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

// Windows Media sources on the loading road: the damage check with its repair offer, the question
// for a file without an index, and the Tools command that repairs the loaded file; over the real
// probe, player, timeline control and engine, answered through the modal script.

namespace {

using clipwright::test::q;
using clipwright::test::TestEnv;
using platform::ui::Dialog;
using platform::ui::ModalRequest;
using platform::ui::ModalScript;

class AsfView final : public SliderView
{
public:
    using CSheartailAppView::CreateMediaLibraryPane;
    using SliderView::SliderView;

protected:
    void SwitchTimeFormat(int) override {}
};

void click(Dialog &d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED), 0);
}

bool stillOpen(Dialog &d)
{
    return d.IsModalRunning() && d.GetWidget()->isVisible();
}

// The modal requests of a script in order: "yesno:<message>", "dialog:<id>", "file", "box:<text>".
QStringList askedOf(const ModalScript &script, const QStringList &yesNoTexts)
{
    QStringList out;
    int yesNo = 0;
    for (const ModalRequest &r : script.asked()) {
        if (r.kind == ModalRequest::Kind::Dialog && r.dialogId == dialogs::kYesNoTemplate)
            out << QStringLiteral("yesno:") + yesNoTexts.value(yesNo++);
        else if (r.kind == ModalRequest::Kind::Dialog)
            out << QStringLiteral("dialog:%1").arg(r.dialogId);
        else if (r.kind == ModalRequest::Kind::FileDialog)
            out << QStringLiteral("file");
        else if (r.kind == ModalRequest::Kind::MessageBox)
            out << QStringLiteral("box:") + r.text;
    }
    return out;
}

const QString kOffer = QStringLiteral("yesno:\nLoaded File is corrupted!\n Would you like to repair it?");
const QString kOpenRepaired = QStringLiteral("yesno:\nWould you like to open repaired file?");
const QString kRepairTarget = QStringLiteral("dialog:352");
const QString kIndexQuestion = QStringLiteral("dialog:207");

} // namespace

class ViewAsfPreparationTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { realview::Suite::SetUp(q("asf-prep")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<AsfView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        ASSERT_EQ(m_view->Run().Attach(), S_OK);
        m_dir = TestEnv::makeTempDir(q("asf-case"));
    }
    void TearDown() override
    {
        m_view->CloseCurrentSource();
        m_view.reset();
    }

    QString copyFixture(const char *name)
    {
        const QString copy = m_dir + u'/' + QString::fromLatin1(name);
        EXPECT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), copy)) << name;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    bool menuItemEnabled(UINT id) const
    {
        const UINT state = m_frame.GetMenu()->GetMenuState(id, MF_BYCOMMAND);
        return state != kMenuStateMissing && (state & MF_GRAYED) == 0;
    }
    QString loadedPath() { return m_view->panels().sourceLoader.GetProbeFilePath(); }
    // Chooses a menu item as a click does: its action in the frame's menu bar, brought up to date as
    // when its menu opens, is triggered; false when it is missing or greyed.
    bool choose(UINT id)
    {
        QMenuBar *bar = m_frame.menuBar();
        if (!bar)
            return false;
        for (QAction *top : bar->actions()) {
            QMenu *menu = top->menu();
            if (!menu)
                continue;
            Q_EMIT menu->aboutToShow();
            for (QAction *action : menu->actions()) {
                if (action->data().toUInt() != id)
                    continue;
                if (!action->isEnabled())
                    return false;
                action->trigger();
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // The Yes/No boxes answer in turn, their messages kept; each keeps its text clear of the frame
    // (no light pixel in the first columns inside it).
    void answerYesNo(ModalScript &script, std::initializer_list<int> answers)
    {
        for (int answer : answers)
            script.answerDialog(dialogs::kYesNoTemplate, [this, answer](Dialog &d) {
                const QString message = static_cast<CDlgYesNo &>(d).m_strMessage;
                m_yesNoTexts << message;
                const QImage shot = d.GetWidget()->grab().toImage();
                int touching = 0;
                for (int y = 22; y < shot.height() - 74; ++y)
                    for (int x = 3; x < 10; ++x)
                        touching += qGray(shot.pixel(x, y)) > 160 ? 1 : 0;
                EXPECT_EQ(touching, 0) << message.toStdString();
                return answer;
            });
    }
    // The repair target dialog: OK on this path, or Cancel when it is empty.
    static void answerRepairTarget(ModalScript &script, const QString &target)
    {
        script.answerDialog(dialogs::kBrowseRepairTemplate, [target](Dialog &d) {
            if (target.isEmpty())
                return IDCANCEL;
            auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(dialogs::kBrowseRepairPathId));
            EXPECT_NE(edit, nullptr);
            if (edit)
                edit->setText(target);
            click(d, IDOK);
            return IDCANCEL;
        });
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<AsfView> m_view;
    QString m_dir;
    QStringList m_yesNoTexts;
};

// Damaged, unindexed and healthy files through the whole loading road, each answer as a user gives it.
TEST_F(ViewAsfPreparationTest, LoadingRoadAnswers)
{
    enum Loaded { Copy, Repaired, Remuxed, Nothing };
    const struct
    {
        const char *what;
        const char *fixture;
        std::function<void(ViewAsfPreparationTest &, ModalScript &)> answer;
        QStringList asked;
        Loaded loaded;
        QByteArray appended = {}; // after the file's data
    } rows[] = {
        {"healthy: no question", "wmv_wmv2_wmav2.wmv", [](auto &, ModalScript &) {}, {}, Copy},
        {"damaged, No: loads as it is",
         "wmv_wmv2_wmav2_cut60.wmv",
         [](auto &t, ModalScript &s) { t.answerYesNo(s, {IDNO}); },
         {kOffer},
         Copy},
        {"damaged, Yes, target cancelled: loads as it is",
         "wmv_wmv2_wmav2_cut60.wmv",
         [](auto &t, ModalScript &s) {
             t.answerYesNo(s, {IDYES});
             answerRepairTarget(s, QString());
         },
         {kOffer, kRepairTarget},
         Copy},
        {"cut, Yes, OK: the repaired file loads",
         "wmv_wmv2_wmav2_cut60.wmv",
         [](auto &t, ModalScript &s) {
             t.answerYesNo(s, {IDYES});
             answerRepairTarget(s, t.m_dir + q("/fixed.wmv"));
         },
         {kOffer, kRepairTarget},
         Repaired},
        {"holed, Yes, OK: the repaired file loads",
         "wmv_wmv2_wmav2_holed.wmv",
         [](auto &t, ModalScript &s) {
             t.answerYesNo(s, {IDYES});
             answerRepairTarget(s, t.m_dir + q("/fixed.wmv"));
         },
         {kOffer, kRepairTarget},
         Repaired},
        {"unindexed, index initial file: indexed in place, no second question",
         "wmv_wmv2_wmav2_unindexed.wmv",
         [](auto &, ModalScript &s) {
             s.answerDialog(dialogs::kIndexerTemplate, [](Dialog &d) {
                 click(d, dialogs::kIndexerOkId);
                 return IDCANCEL;
             });
         },
         {kIndexQuestion},
         Copy},
        {"unindexed, remux: chooser cancelled keeps the question, then a folder",
         "wmv_wmv2_wmav2_unindexed.wmv",
         [](auto &t, ModalScript &s) {
             s.answerFileDialogCancel();
             s.answerFileDialog({t.m_dir + q("/out")});
             s.answerDialog(dialogs::kIndexerTemplate, [](Dialog &d) {
                 click(d, dialogs::kIndexByRemuxingId);
                 click(d, dialogs::kIndexerOkId);
                 EXPECT_TRUE(stillOpen(d)) << "a cancelled chooser leaves the question open";
                 click(d, dialogs::kIndexerOkId);
                 return IDCANCEL;
             });
         },
         {kIndexQuestion, q("file"), q("file")},
         Remuxed},
        {"unindexed with bytes after its data, index: fails with its message, asked again, Cancel",
         "wmv_wmv2_wmav2_unindexed.wmv",
         [](auto &, ModalScript &s) {
             s.answerDialog(dialogs::kIndexerTemplate, [](Dialog &d) {
                 click(d, dialogs::kIndexerOkId);
                 return IDCANCEL;
             });
             s.answerMessageBox(IDOK, q("Indexing failed"));
             s.answerDialog(dialogs::kIndexerTemplate, [](Dialog &d) {
                 click(d, dialogs::kIndexerCancelId);
                 return IDCANCEL;
             });
         },
         {kIndexQuestion, q("box:Indexing failed because media file is corrupted!"), kIndexQuestion},
         Nothing,
         QByteArray(64, 'x')},
        {"unindexed, Cancel: nothing loads",
         "wmv_wmv2_wmav2_unindexed.wmv",
         [](auto &, ModalScript &s) {
             s.answerDialog(dialogs::kIndexerTemplate, [](Dialog &d) {
                 click(d, dialogs::kIndexerCancelId);
                 return IDCANCEL;
             });
         },
         {kIndexQuestion},
         Nothing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        m_view->CloseCurrentSource();
        m_dir = TestEnv::makeTempDir(q("asf-row"));
        ASSERT_TRUE(QDir().mkpath(m_dir + q("/out")));
        m_yesNoTexts.clear();
        const QString copy = copyFixture(row.fixture);
        if (!row.appended.isEmpty()) {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(row.appended);
        }
        const qint64 sizeBefore = QFileInfo(copy).size();
        ModalScript script;
        row.answer(*this, script);
        const int result = m_view->LoadMediaFile(copy, QString());
        EXPECT_EQ(askedOf(script, m_yesNoTexts), row.asked);
        EXPECT_TRUE(script.unanswered().empty());
        if (row.loaded == Nothing) {
            EXPECT_NE(result, 1);
            EXPECT_FALSE(m_view->IsSourceLoaded());
            EXPECT_EQ(QFileInfo(copy).size(), sizeBefore);
            continue;
        }
        ASSERT_EQ(result, 1);
        EXPECT_TRUE(m_view->IsSourceLoaded());
        const QString expected = row.loaded == Repaired  ? m_dir + q("/fixed.wmv")
                                 : row.loaded == Remuxed ? m_dir + q("/out/wmv_wmv2_wmav2_unindexed.Remuxed.wmv")
                                                         : copy;
        EXPECT_EQ(loadedPath(), expected);
        EXPECT_TRUE(menuItemEnabled(33120));
        // What loaded needs neither repair nor an index now.
        bool damaged = true;
        bool seekable = false;
        EXPECT_EQ(m_view->CheckAsfDamage(expected, damaged), S_OK);
        EXPECT_EQ(m_view->CheckIndexNeeded(expected, seekable), S_OK);
        const bool leftDamaged = row.asked.value(0) == kOffer && row.loaded == Copy;
        EXPECT_EQ(damaged, leftDamaged);
        EXPECT_EQ(seekable, !leftDamaged) << "a cut file has no index";
        const CDialogProgress *progress = clipwright::test::topWindow<CDialogProgress>(m_view->GetWidget());
        ASSERT_NE(progress, nullptr);
        EXPECT_FALSE(progress->GetWidget()->isVisible()) << "the progress window is put away";
    }
}

// A file the load repaired that the check still finds damaged loads as it is, without a second offer.
TEST_F(ViewAsfPreparationTest, RepairedFileIsNotOfferedAnotherRepair)
{
    const QString path = copyFixture("wmv_wmv2_wmav2_holed.wmv");
    m_view->m_asfRepairedPath = path;
    ModalScript script;
    QString prepared = path;
    bool again = false;
    bool abort = false;
    m_view->PreprocessASF(prepared, again, abort);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_FALSE(again);
    EXPECT_FALSE(abort);
    EXPECT_EQ(prepared, path);
}

// A file whose header holds a content encryption object, plain or extended, is protected: refused with
// its own message before any check or question, nothing loaded.
TEST_F(ViewAsfPreparationTest, ProtectedFilesAreRefused)
{
    // An object of the header: its identifier (as stored), its size, its body.
    const auto object = [](const char *id, const QByteArray &body) {
        QByteArray bytes = QByteArray::fromHex(id);
        const std::uint64_t size = 24 + static_cast<std::uint64_t>(body.size());
        for (int i = 0; i < 8; ++i)
            bytes.append(static_cast<char>((size >> (8 * i)) & 0xFF));
        return bytes + body;
    };
    const struct
    {
        const char *what;
        QByteArray inserted;
    } rows[] = {
        {"none", {}},
        // Secret data, protection type, key id and licence address, each of length 0.
        {"content encryption", object("fbb31122 23bd d211 b4b7 00a0c955fc6e", QByteArray(16, '\0'))},
        // Its data of length 0.
        {"extended content encryption", object("14e68a29 2226 174c b935 dae07ee9289c", QByteArray(4, '\0'))},
    };
    const QString drm = q("box:Windows Media File is DRM-protected and is not supported by the current version");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile fixture(TestEnv::fixture(q("wmv_wmv2_wmav2.wmv")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        if (!row.inserted.isEmpty()) {
            // After the header object's own fields (identifier, size, object count, two reserved bytes).
            std::uint64_t size = 0;
            for (int i = 7; i >= 0; --i)
                size = (size << 8) | static_cast<std::uint8_t>(bytes[16 + i]);
            size += static_cast<std::uint64_t>(row.inserted.size());
            for (int i = 0; i < 8; ++i)
                bytes[16 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
            bytes[24] = static_cast<char>(bytes[24] + 1);
            bytes.insert(30, row.inserted);
        }
        const QString path = m_dir + QStringLiteral("/%1.wmv").arg(QString::fromLatin1(row.what).replace(u' ', u'_'));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(bytes), bytes.size());
        copy.close();

        ModalScript script;
        const int loaded = m_view->LoadMediaFile(path, QString());
        const QStringList asked = askedOf(script, m_yesNoTexts);
        if (row.inserted.isEmpty()) {
            EXPECT_EQ(loaded, 1);
            EXPECT_FALSE(asked.contains(drm));
        } else {
            EXPECT_NE(loaded, 1);
            EXPECT_FALSE(m_view->IsSourceLoaded());
            EXPECT_EQ(asked, QStringList{drm});
        }
    }
}

// As a user opens a WMV another muxer wrote (File > Open Media File, the library and the timeline in
// step as they are by default, so that the file is edited as a timeline of its own), Tools > Repair
// Windows Media File is there and repairs that file, not the timeline.
TEST_F(ViewAsfPreparationTest, RepairCommandFromTheMenuAfterADefaultOpen)
{
    ASSERT_NE(m_view->options().m_SyncMedialibraryAndTimeline, 0);
    // The frame routes the menu's commands to its view, and the library's pane is there, as in the
    // started program.
    m_frame.SetActiveView(m_view.get());
    m_view->CreateMediaLibraryPane();
    const QString source = copyFixture("wmv_gst_wmv2_wmav2.wmv");
    {
        ModalScript open;
        open.answerFileDialog({source});
        ASSERT_TRUE(choose(shell::kCmdOpenMediaFile));
        ASSERT_TRUE(clipwright::test::waitFor([&] { return m_view->IsSourceLoaded(); }, clipwright::test::kWaitBound,
                                              "the opened file"));
        EXPECT_TRUE(open.asked().size() == 1) << "no damage is reported";
    }
    const QString target = m_dir + q("/menu_fixed.wmv");
    ModalScript script;
    answerRepairTarget(script, target);
    answerYesNo(script, {IDNO});
    ASSERT_TRUE(choose(shell::kCmdRepairWindowsMediaFile)) << "the item is greyed";
    EXPECT_EQ(askedOf(script, m_yesNoTexts), (QStringList{kRepairTarget, kOpenRepaired}));
    ASSERT_TRUE(QFileInfo::exists(target));
    // Every picture: FFmpeg reads the source's last packet three pictures short, the repaired copy's whole.
    EXPECT_GE(mediatest::decodeFile(target, {.madeElsewhere = true}).frames.size(),
              mediatest::decodeFile(source, {.madeElsewhere = true}).frames.size());
}

// Tools > Repair Windows Media File: only for a Windows Media source; Yes to its last question loads
// the repaired file, No keeps the source.
TEST_F(ViewAsfPreparationTest, RepairCommandForWindowsMediaOnly)
{
    ModalScript quiet;
    ASSERT_EQ(m_view->LoadMediaFile(TestEnv::fixture(q("mp4_h264_aac.mp4")), QString()), 1);
    EXPECT_FALSE(menuItemEnabled(33120));

    const struct
    {
        const char *what;
        int open;
        bool targetCancelled;
        QStringList asked;
        bool repairedLoaded;
    } rows[] = {
        {"Yes reloads", IDYES, false, {kRepairTarget, kOpenRepaired}, true},
        {"No keeps the source", IDNO, false, {kRepairTarget, kOpenRepaired}, false},
        {"target cancelled", IDYES, true, {kRepairTarget}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        m_dir = TestEnv::makeTempDir(q("asf-cmd"));
        const QString source = copyFixture("wmv_wmv2_wmav2_cut60.wmv");
        {
            ModalScript offer;
            answerYesNo(offer, {IDNO});
            ASSERT_EQ(m_view->LoadMediaFile(source, QString()), 1);
        }
        EXPECT_TRUE(menuItemEnabled(33120));
        m_yesNoTexts.clear();
        const QString target = m_dir + q("/cmd_fixed.wmv");
        ModalScript script;
        answerRepairTarget(script, row.targetCancelled ? QString() : target);
        answerYesNo(script, {row.open});
        m_view->SendMessage(WM_COMMAND, MAKEWPARAM(33120, 0), 0);
        EXPECT_EQ(askedOf(script, m_yesNoTexts), row.asked);
        EXPECT_EQ(QFileInfo::exists(target), !row.targetCancelled);
        EXPECT_EQ(loadedPath(), row.repairedLoaded ? target : source);
        EXPECT_TRUE(m_view->IsSourceLoaded());
    }

    m_view->CloseCurrentSource();
    m_view->UpdateMenuItems();
    EXPECT_FALSE(menuItemEnabled(33120));
}
