/*
 * Exercises the installed component factories against the real modules beside the program, first
 * directly and then through the MPEG audio and MPEG-2 indexing code. Indexing is asynchronous, so
 * those tests start it and pump the message loop until it reports its end. The last two tests
 * cover a module that cannot be found: the parent test builds a copy of the program folder without
 * the engine and runs this same executable there, with an environment variable telling the child
 * which part to play.
 */
#include "shell/CSheartailAppApp.h"

#include "contracts/EditEngineApi.h"
#include "mediaindex/MediaIndexApi.h"
#include "media/CMPAIndexer.h"
#include "media/IndexFiles.h"
#include "media/IndexReader.h"
#include "media/MPEG2Helper.h"

#include "RealViewSupport.h"
#include "common/TestEnv.h"
#include "platform/ui/MessageLoop.h"

#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

// This executable runs from the program's folder, beside the component modules: the factories that
// start-up installs must reach the real engine and index reader through the component loader, and
// the index code must work over them.
namespace {

using clipwright::test::TestEnv;
using platform::ComPtr;

// Lives on the test's stack, so the reference counts are fixed numbers and releasing it never
// deletes it. Whoever holds it must let go before the test returns.
class StopRecorder final : public IEditEngineControlCB
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IEditEngineControlCB, this}});
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT OnStarted() override { return S_OK; }
    HRESULT OnStopped() override
    {
        stopped = true;
        return S_OK;
    }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t, const char16_t *) override
    {
        failed = true;
        return S_OK;
    }
    // Atomic, so that the flags may be set on one thread while the waiting test reads them on
    // another.
    std::atomic<bool> stopped{false}, failed{false};
};

// The media file is copied to a temporary folder because indexes are written next to the media,
// and the fixtures should not collect them.
QString copyFixture(const char *name)
{
    const QString copy = TestEnv::makeTempDir() + u'/' + QString::fromLatin1(name);
    EXPECT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), copy));
    return copy;
}

// The application's start installs the factories; each test's end puts back what the slots held.
class MediaComponentsTest : public ::testing::Test
{
protected:
    // Runs after the members below are constructed. They have already emptied the slots, so the
    // factories found by a test are the ones installed here.
    void SetUp() override { CSheartailAppApp::InstallMediaComponents(); }

    // Each guard puts a null factory in its slot and restores the former content when destroyed,
    // after the test body has finished.
    platform::ScopedService<media::EditEngineFactory> m_engineSlot{media::EditEngineFactorySlot(), nullptr};
    platform::ScopedService<media::IndexReaderFactory> m_readerSlot{media::IndexReaderFactorySlot(), nullptr};
};

TEST_F(MediaComponentsTest, FactoriesCreateTheModulesBesideTheProgram)
{
    ComPtr<IEditEngineControl> engine;
    ASSERT_EQ(media::CreateEditEngine(&engine), S_OK);
    EXPECT_TRUE(engine.as<IModuleConfig>(IID_IModuleConfig));
    ComPtr<IMIxReader2> reader;
    // An empty path asks for the default reader; the second request below names the module file
    // itself.
    EXPECT_EQ(media::CreateIndexReader(QString(), &reader), S_OK);
    EXPECT_TRUE(reader);
    ComPtr<IMIxReader2> fromModule;
    EXPECT_EQ(media::CreateIndexReader(TestEnv::binDir() + QStringLiteral("/KVN_MIxReader.so"), &fromModule), S_OK);
    EXPECT_TRUE(fromModule);
}

TEST_F(MediaComponentsTest, MpegAudioIndexOverTheRealEngine)
{
    const QString audio = copyFixture("audio_noid3.mp3");
    // An index left from before would make IsIndexed true without this run having done anything.
    QFile::remove(CMPAIndexer::GetIndexFileName(audio));
    CMPAIndexer indexer;
    ASSERT_TRUE(indexer.StartIndexing(audio, nullptr));
    // Pumping, rather than just sleeping, lets queued messages be handled during the wait. After
    // 60 seconds the wait gives up and the test fails.
    ASSERT_TRUE(platform::ui::WaitPumping([&] { return indexer.IsDone(); }, 60'000));
    EXPECT_EQ(indexer.GetResult(), S_OK);
    EXPECT_TRUE(CMPAIndexer::IsIndexed(audio));
    // The temporary index must be gone once the final one exists.
    EXPECT_FALSE(QFile::exists(CMPAIndexer::GetTempIndexFileName(audio)));
}

TEST_F(MediaComponentsTest, MpegIndexIsCreatedFoundAndCurrent)
{
    const QString movie = copyFixture("mpeg2_ps.vob");
    // Declared before the engine, so it is destroyed after the engine pointer has been released.
    StopRecorder callback;
    QString indexPath;
    ComPtr<IEditEngineControl> engine;
    // Returning S_OK only means that indexing has started; the end comes later through the
    // callback's OnStopped.
    ASSERT_EQ(MPEG2Helper::CreateIndex(movie, &callback, QString(), &indexPath, &engine, false), S_OK);
    EXPECT_EQ(indexPath, movie + QStringLiteral(".mlmix"));
    ASSERT_TRUE(platform::ui::WaitPumping([&] { return callback.stopped.load(); }, 60'000));
    // Stopping alone is not success, since an error is reported separately through OnError.
    EXPECT_FALSE(callback.failed.load());
    // Detaches the callback, a stack object, before anything later could call it.
    engine->SetCallback(nullptr);

    HRESULT hr = E_FAIL;
    // A constructor cannot return a code, so the helper reports through hr. Starting from E_FAIL
    // makes sure that S_OK was really written.
    MPEG2Helper helper(media::GetComponentsLocation(), QString(), &hr);
    ASSERT_EQ(hr, S_OK);
    QString found;
    EXPECT_EQ(helper.FindIndexFile(movie, &found, 0), S_OK);
    EXPECT_EQ(found, indexPath);
    EXPECT_TRUE(helper.IsIndexCurrent(movie, indexPath, 0));
    bool opened = false;
    EXPECT_EQ(helper.OpenIndexFile(indexPath, &opened), S_OK);
    EXPECT_TRUE(opened);
    EXPECT_EQ(helper.GetStoredMediaPath(), movie);
    EXPECT_TRUE(helper.GetStreamIndexInterface());
}

// The start-up's own main window over the modules of the folder this executable runs from: the
// components it cannot create are named in the first update's one box.
QList<platform::ui::ModalRequest> boxesOfAStart()
{
    QList<platform::ui::ModalRequest> boxes;
    {
        // Must exist before InitInstance, so that it answers the start-up boxes instead of leaving
        // them waiting for a user.
        platform::ui::ModalScript script;
        CSheartailAppApp app;
        app.SetArguments({QStringLiteral("clipwright")});
        EXPECT_TRUE(app.InitInstance());
        // Lets events queued during start-up run before the boxes are collected.
        QCoreApplication::processEvents();
        for (const platform::ui::ModalRequest &request : script.asked())
            if (request.kind == platform::ui::ModalRequest::Kind::MessageBox)
                boxes.append(request);
        app.ExitInstance();
    }
    realview::DeleteSplashWindows();
    return boxes;
}

constexpr char kChildVariable[] = "CLIPWRIGHT_START_IN_COPY";

// Runs in a copy of the program folder without the editing engine's module (see below).
TEST(MissingComponents, ChildStartWithoutTheEngine)
{
    // In an ordinary run the engine is present and this test would fail, so it runs only when the
    // parent has set the variable.
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by MissingComponents.NamedInOneBoxByTheFirstUpdate";
    const QList<platform::ui::ModalRequest> boxes = boxesOfAStart();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Clipwright"));
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The following components are required but not found:\n\n"
                                            "Korvane Video Editing Engine\n\n"
                                            "Reinstalling the application can fix the problem."));
}

TEST(MissingComponents, NamedInOneBoxByTheFirstUpdate)
{
    // Keeps a child from starting children of its own if it is ever run without the filter.
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    // Beside every module, nothing is missing.
    EXPECT_TRUE(boxesOfAStart().isEmpty());

    // A copy of the program folder without the engine's module: the other entries are links, the
    // test program a hard link (the loader looks beside the running program's real path).
    const QDir program(QCoreApplication::applicationDirPath());
    const QString copy = TestEnv::makeTempDir(QStringLiteral("program-copy"));
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    for (const QFileInfo &entry : program.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = copy + u'/' + entry.fileName();
        // The engine's module is the single entry left out of the copy.
        if (entry.fileName() == u"KVN_EditEngine.so")
            continue;
        // A symbolic link would resolve to the original folder, where the engine still is. A hard
        // link has its real path in the copy; a true file copy is the fallback when linking fails,
        // for instance across file systems.
        if (entry.fileName() == self) {
            ASSERT_TRUE(::link(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(target).constData()) ==
                            0 ||
                        QFile::copy(entry.filePath(), target));
            continue;
        }
        ASSERT_TRUE(QFile::link(entry.filePath(), target)) << target.toStdString();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Error output is joined to normal output, so a failing child's whole text appears in the
    // messages below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy + u'/' + self, {QStringLiteral("--gtest_filter=MissingComponents.ChildStartWithoutTheEngine")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // Exit code 0 is not enough: a skipped test, or a filter matching nothing, also ends with 0.
    // The line counting one passed test proves that the child's checks ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace
