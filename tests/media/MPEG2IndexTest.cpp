/*
 * Covers index files for MPEG media from end to end: how they are named, where they are looked
 * for, when they count as valid or current, and how a place for a new one is chosen. The fixture
 * puts a fake reader and a fake user interface into shared service slots, so real files with plain
 * text act as indexes and questions are answered from a list. Tests empty the reader slot to see
 * what happens without a reader. The last test drops the fake interface and sends a worker's
 * question through the real message loop.
 */
#include "media/IndexReader.h"
#include "media/IndexUi.h"
#include "media/MPEG2Helper.h"

#include "FakeIndexEngine.h"

#include "common/TestEnv.h"
#include "mediaindex/IndexFolder.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace indextest;

namespace {

// Test indexes are text: the stored media path on the first line, then one stream index type per line.
class FakeStreamIndex final : public platform::RefCounted<IMIxStreamIndex>
{
public:
    explicit FakeStreamIndex(QString type) : m_type(std::move(type)) {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IMIxStreamIndex, this}});
    }
    HRESULT GetType(QString *type) override
    {
        *type = m_type;
        return S_OK;
    }
    // Only the type is available from this fake. Code under test that begins to read ids or
    // entries gets E_NOTIMPL and needs a fuller fake.
    HRESULT GetStreamId(std::int32_t *) override { return E_NOTIMPL; }
    HRESULT GetEntryCount(std::int32_t *) override { return E_NOTIMPL; }
    HRESULT GetEntry(std::int32_t, mediaindex::SeekEntry *) override { return E_NOTIMPL; }
    HRESULT FindKeyEntry(std::int64_t, mediaindex::SeekEntry *) override { return E_NOTIMPL; }

private:
    QString m_type;
};

class FakeReader final : public platform::RefCounted<IMIxReader2>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IMIxReader2, this}});
    }
    // Empty parts are skipped, so the newline at the end of a file adds no extra stream index, and
    // a file with nothing but newlines fails like an empty one.
    HRESULT Open(const char16_t *path) override
    {
        QFile f(QString::fromUtf16(path));
        if (!f.open(QIODevice::ReadOnly))
            return E_FAIL;
        m_lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m_lines.isEmpty() ? E_FAIL : S_OK;
    }
    HRESULT GetSourcePath(QString *path) override
    {
        if (m_lines.isEmpty())
            return E_FAIL;
        *path = m_lines.front();
        return S_OK;
    }
    // The first line is the media path and is not counted. The lower bound of 0 matters before a
    // successful Open, when the list is empty and the difference would be -1.
    HRESULT GetStreamIndexCount(std::int32_t *count) override
    {
        *count = static_cast<std::int32_t>(std::max<qsizetype>(0, m_lines.size() - 1));
        return S_OK;
    }
    HRESULT GetStreamIndex(std::int32_t number, IMIxStreamIndex **index) override
    {
        // Stream index n sits on line n + 1. With a path and two types there are three lines, so 0
        // and 1 are valid and 2 is refused because 2 + 1 reaches the line count.
        if (number < 0 || number + 1 >= m_lines.size())
            return E_INVALIDARG;
        *index = new FakeStreamIndex(m_lines[number + 1]);
        return S_OK;
    }

private:
    QStringList m_lines;
};

// Records the questions and answers them from a script.
class FakeUi final : public media::IIndexUi
{
public:
    int MessageBox(const QString &text, const QString &, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    // Each question uses up one answer from the front. When none are left the empty name stands
    // for a cancelled dialog, which also keeps a caller that asks in a loop from running forever.
    QString AskSaveFileName(const QString &, const QString &initialPath, UINT, const QString &filter) override
    {
        asked.push_back(initialPath);
        lastFilter = filter;
        if (answers.empty())
            return {};
        const QString answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<QString> messages, asked, answers;
    QString lastFilter;
};

const QString kVideoType = QString::fromUtf16(mediaindex::kVideoIndexType);

void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when f goes out of scope, so whoever opens the path next sees
    // the whole text.
    f.write(text.toUtf8());
}

class MPEG2IndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(mediaindex::GetIndexFolder()).removeRecursively();
        // Asked for again after the removal because the call also creates the folder, and some
        // tests write straight into it.
        index = mediaindex::GetIndexFolder();
        dir = clipwright::test::TestEnv::makeTempDir();
        mediaFile = dir + QStringLiteral("/movie.mpg");
        writeText(mediaFile, QStringLiteral("mpeg data"));
        // The reader is made without looking at its arguments, and Open then decides whether the
        // file is usable.
        installedReader.emplace(media::IndexReaderFactorySlot(), [](const QString &, IMIxReader2 **made) {
            *made = new FakeReader;
            return S_OK;
        });
        installedUi.emplace(media::IndexUiSlot(), &ui);
    }
    void TearDown() override
    {
        // The slots outlive the fixture but ui does not, so the pointer to it has to be taken out
        // before the fixture goes.
        installedReader.reset();
        installedUi.reset();
    }
    // A valid index for the media, naming it by file name only.
    void writeIndex(const QString &path, const QString &stored = QStringLiteral("movie.mpg"))
    {
        // The default name is relative and resolves to the folder of the index itself. An index
        // placed in the shared index folder therefore has to be given the full media path, or its
        // media would be looked for there.
        writeText(path, stored + QLatin1Char('\n') + kVideoType + QLatin1Char('\n'));
    }

    // Declared ahead of installedUi and so destroyed after it; the slot never points at a dead
    // object.
    FakeUi ui;
    QString index, dir, mediaFile;
    // Optional, so that the service can be installed in SetUp and removed before the test ends.
    std::optional<platform::ScopedService<media::IndexReaderFactory>> installedReader;
    std::optional<platform::ScopedService<media::IIndexUi *>> installedUi; // back to the GUI's when reset
};

TEST_F(MPEG2IndexTest, IndexFileNames)
{
    struct Case
    {
        // The two flags are independent: one picks the folder, the other decides whether .mpg
        // stays in front of the new extension.
        bool inFolder, withoutExtension;
        int kind;
        QString expected;
    };
    const QString folder = mediaindex::GetIndexFolder();
    const Case cases[] = {
        {false, false, kIndexKindMlmix, dir + QStringLiteral("/movie.mpg.mlmix")},
        {false, true, kIndexKindMlmix, dir + QStringLiteral("/movie.mlmix")},
        {true, false, kIndexKindMlmix, folder + QStringLiteral("/movie.mpg.mlmix")},
        {true, true, kIndexKindMlmix, folder + QStringLiteral("/movie.mlmix")},
        {false, false, kIndexKindMpaidx, dir + QStringLiteral("/movie.mpg.mpaidx")},
        {true, true, kIndexKindMpaidx, folder + QStringLiteral("/movie.mpaidx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(GetIndexFileName(mediaFile, c.inFolder, c.withoutExtension, c.kind), c.expected);
    }
    // The file name alone would have 250 + 4 + 6 = 260 characters. The result is empty and not a
    // shortened name, which could belong to another media file.
    const QString longMedia = dir + QLatin1Char('/') + QString(250, u'm') + QStringLiteral(".mpg");
    EXPECT_TRUE(GetIndexFileName(longMedia, false, false, kIndexKindMlmix).isEmpty());
    EXPECT_TRUE(IsMlmixFile(QStringLiteral("/a/b.mlmix")));
    EXPECT_FALSE(IsMlmixFile(QStringLiteral("/a/b.MLMIX")));
}

TEST_F(MPEG2IndexTest, FindIndexFileTakesTheFirstValidCandidate)
{
    HRESULT hr = E_FAIL;
    MPEG2Helper helper(QString(), QString(), &hr);
    const QString besideWith = dir + QStringLiteral("/movie.mpg.mlmix");
    const QString besideWithout = dir + QStringLiteral("/movie.mlmix");
    const QString folderWith = index + QStringLiteral("/movie.mpg.mlmix");
    // Starts with a value to show that a search without a hit clears it. The call still returns
    // S_OK, so a caller has to test the path and not the result code.
    QString found = QStringLiteral("stale");

    EXPECT_EQ(helper.FindIndexFile(mediaFile, &found, 0), S_OK);
    EXPECT_TRUE(found.isEmpty());

    // Later candidates count only while the earlier ones are missing or invalid.
    writeIndex(folderWith, mediaFile);
    writeIndex(besideWithout);
    writeText(besideWith, QString()); // empty: invalid
    // Three candidates exist now. The one beside the media with the full name is tried first and
    // fails as empty, the one without .mpg is valid and wins, and the one in the index folder is
    // not reached until that is removed.
    EXPECT_EQ(helper.FindIndexFile(mediaFile, &found, 0), S_OK);
    EXPECT_EQ(found, besideWithout);

    QFile::remove(besideWithout);
    EXPECT_EQ(helper.FindIndexFile(mediaFile, &found, 0), S_OK);
    EXPECT_EQ(found, folderWith);

    // An index without a video stream index, or whose media is gone, is not valid; existence-only
    // asks only for a non-empty file.
    writeText(besideWith, QStringLiteral("movie.mpg\n"));
    // The media is there and the path is stored, but no line names a video stream index.
    EXPECT_EQ(helper.ValidateIndex(besideWith, 0), E_NOTIMPL);
    EXPECT_EQ(helper.ValidateIndex(besideWith, 1), S_OK);
    writeIndex(besideWith, QStringLiteral("gone.mpg"));
    EXPECT_EQ(helper.ValidateIndex(besideWith, 0), E_NOTIMPL);
    // With existence-only the first candidate is good enough although its media is gone; the full
    // check would have passed over it to the index folder.
    EXPECT_EQ(helper.FindIndexFile(mediaFile, &found, 1), S_OK);
    EXPECT_EQ(found, besideWith);

    // Without the reader component an index cannot be judged: one box says so.
    media::IndexReaderFactorySlot().set(nullptr);
    // The content is made valid again, so the missing reader is the only possible cause of the
    // refusal.
    writeIndex(besideWith);
    EXPECT_EQ(helper.ValidateIndex(besideWith, 0), E_NOTIMPL);
    // Exactly one message also shows that the failed validations earlier in this test stayed
    // silent.
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral("Index file is not opened")});
}

TEST_F(MPEG2IndexTest, StoredMediaPaths)
{
    // Absolute paths, with a drive letter or a leading slash, are returned unchanged. A relative
    // one is reduced to its last part and placed beside the index, so sub\movie.mpg becomes
    // /idx/movie.mpg without sub. Backslashes count as separators even where the system does not
    // use them.
    EXPECT_EQ(ResolveStoredMediaPath(QStringLiteral("/idx/movie.mlmix"), QStringLiteral("D:\\v\\x\\movie.mpg")),
              QStringLiteral("D:\\v\\x\\movie.mpg"));
    EXPECT_EQ(ResolveStoredMediaPath(QStringLiteral("/idx/movie.mlmix"), QStringLiteral("/v/movie.mpg")),
              QStringLiteral("/v/movie.mpg"));
    EXPECT_EQ(ResolveStoredMediaPath(QStringLiteral("/idx/movie.mlmix"), QStringLiteral("sub\\movie.mpg")),
              QStringLiteral("/idx/movie.mpg"));
    EXPECT_EQ(ResolveStoredMediaPath(QStringLiteral("/idx/movie.mlmix"), QStringLiteral("movie.mpg")),
              QStringLiteral("/idx/movie.mpg"));
    // An empty path stays empty and does not turn into the folder of the index.
    EXPECT_EQ(ResolveStoredMediaPath(QStringLiteral("/idx/movie.mlmix"), QString()), QString());
}

TEST_F(MPEG2IndexTest, IndexIsCurrentOnlyWithTheMediasTimeAndName)
{
    HRESULT hr = E_FAIL;
    MPEG2Helper helper(QString(), QString(), &hr);
    const QString indexPath = dir + QStringLiteral("/movie.mpg.mlmix");
    // One fixed moment for both files, a minute back, so that it cannot coincide with the time of
    // a fresh write.
    const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Has to run after the files are written, since each write sets a new time. The files are
    // opened because QFile changes times only through an open handle.
    const auto sameTimeAsMedia = [&] {
        QFile media(mediaFile), idx(indexPath);
        ASSERT_TRUE(media.open(QIODevice::ReadWrite) && idx.open(QIODevice::ReadWrite));
        media.setFileTime(stamp, QFileDevice::FileModificationTime);
        idx.setFileTime(stamp, QFileDevice::FileModificationTime);
    };
    writeIndex(indexPath);
    sameTimeAsMedia();
    EXPECT_TRUE(helper.IsIndexCurrent(mediaFile, indexPath, 0));

    // Touching the media makes the index stale, even with the content unchanged.
    {
        QFile media(mediaFile);
        ASSERT_TRUE(media.open(QIODevice::ReadWrite));
        // The media is now about two minutes newer than its index, with not a byte changed.
        media.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    }
    EXPECT_FALSE(helper.IsIndexCurrent(mediaFile, indexPath, 0));
    // Passing 1 leaves out the comparison of times, so the same pair of files is accepted.
    EXPECT_TRUE(helper.IsIndexCurrent(mediaFile, indexPath, 1));

    // The stored name is compared case-sensitively.
    const QString upper = dir + QStringLiteral("/Movie.MPG");
    // The second file makes the stored name lead to existing media, and equal times are restored
    // below. That leaves the difference between Movie.MPG and movie.mpg as the reason for the
    // refusal.
    writeText(upper, QStringLiteral("mpeg data"));
    writeIndex(indexPath, QStringLiteral("Movie.MPG"));
    sameTimeAsMedia();
    EXPECT_FALSE(helper.IsIndexCurrent(mediaFile, indexPath, 0));
    // Leaving out the time check does not excuse an index that does not exist.
    EXPECT_FALSE(helper.IsIndexCurrent(mediaFile, dir + QStringLiteral("/missing.mlmix"), 1));
}

TEST_F(MPEG2IndexTest, StreamIndexesAreCountedFromTheLastVideoOne)
{
    const QString indexPath = dir + QStringLiteral("/movie.mpg.mlmix");
    // Three types are stored, yet only numbers 0 and 1 can be fetched. Number 0 is the lower-case
    // video type written last, which shows that the type is recognised regardless of case.
    writeText(indexPath, QStringLiteral("movie.mpg\n%1\naudio\n%2\n").arg(kVideoType, kVideoType.toLower()));
    HRESULT hr = E_FAIL;
    CIndexEx idx(QString(), indexPath, &hr);
    ASSERT_EQ(hr, S_OK);
    // This is the path as stored; it is not resolved against the folder of the index.
    EXPECT_EQ(idx.GetMediaPath(), QStringLiteral("movie.mpg"));
    ASSERT_TRUE(idx.GetStreamIndex(0));
    ASSERT_TRUE(idx.GetStreamIndex(1));
    EXPECT_FALSE(idx.GetStreamIndex(2));
    QString type;
    idx.GetStreamIndex(0)->GetType(&type);
    EXPECT_EQ(type, kVideoType.toLower());

    // With an empty slot the constructor reports the missing reader through hr, lookups give
    // nothing, and the user sees a single message.
    media::IndexReaderFactorySlot().set(nullptr);
    CIndexEx none(QString(), &hr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(none.GetStreamIndex(0));
    EXPECT_EQ(ui.messages, std::vector<QString>{QStringLiteral("Index file is not opened")});
}

TEST_F(MPEG2IndexTest, CreateIndexChoosesAWritablePathWithoutHarmingExistingFiles)
{
    auto engine = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::RunsUntilStopped);
    ScopedEngineFactory factory(engine);
    HRESULT hr = E_FAIL;
    MPEG2Helper helper(QString(), QString(), &hr);
    ComPtr<IEditEngineControl> made;

    // Testing whether a path can take the index leaves an existing file as it was.
    const QString beside = dir + QStringLiteral("/movie.mpg.mlmix");
    writeText(beside, QStringLiteral("old index"));
    EXPECT_TRUE(media::TryCreateIndexFile(beside));
    QFile old(beside);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old index"));

    // Beside the media first.
    QString path;
    // An old index in this place does not divert the choice: the path only has to be writable.
    EXPECT_EQ(MPEG2Helper::CreateIndex(mediaFile, &helper, QStringLiteral("profile"), &path, &made, false), S_OK);
    EXPECT_EQ(path, beside);
    EXPECT_EQ(engine->text(editengine::Param::IndexOutput), beside);
    EXPECT_EQ(engine->text(editengine::Param::ComponentProfile), QStringLiteral("profile"));
    EXPECT_TRUE(engine->callbackAttached.load());

    // A media folder that cannot take the index sends it to the index folder.
    const QString elsewhere = dir + QStringLiteral("/missing-folder/movie.mpg");
    // Cleared before each call, so that the path from the call before cannot satisfy the next
    // check.
    path.clear();
    EXPECT_EQ(MPEG2Helper::CreateIndex(elsewhere, &helper, QString(), &path, &made, false), S_OK);
    EXPECT_EQ(path, index + QStringLiteral("/movie.mpg.mlmix"));
    path.clear();
    // The last argument selects the other kind of index, which changes the extension but not the
    // fallback to the index folder.
    EXPECT_EQ(MPEG2Helper::CreateIndex(elsewhere, &helper, QString(), &path, &made, true), S_OK);
    EXPECT_EQ(path, index + QStringLiteral("/movie.mpg.mpaidx"));

    // When neither works the user is told and asked; a refused answer is asked again, cancel ends.
    const QString tooLong = dir + QStringLiteral("/missing-folder/") + QString(240, u'm') + QStringLiteral(".mpg");
    const QString chosen = dir + QStringLiteral("/chosen.mlmix");
    // The first answer lies in a folder that does not exist and is refused; the second can be
    // created and is taken.
    ui.answers = {dir + QStringLiteral("/missing-folder/x.mlmix"), chosen};
    path.clear();
    EXPECT_EQ(MPEG2Helper::CreateIndex(tooLong, &helper, QString(), &path, &made, false), S_OK);
    EXPECT_EQ(path, chosen);
    EXPECT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.lastFilter.endsWith(QStringLiteral(" (*.mlmix)|*.mlmix||")));
    path.clear();
    // Both answers are used up by now, so the next question counts as cancelled. S_FALSE tells
    // this apart from a failure, but it passes SUCCEEDED, so callers have to compare with S_OK.
    EXPECT_EQ(MPEG2Helper::CreateIndex(tooLong, &helper, QString(), &path, &made, false), S_FALSE);
    engine->SetCallback(nullptr); // the owner detaches before its callback object goes
}

TEST_F(MPEG2IndexTest, WorkerQuestionsAreAnsweredOnTheGuiThread)
{
    // Takes the fake out so that questions go to the real interface; the empty reader slot below
    // then gives the worker something to report.
    installedUi.reset();
    media::InstallGuiRequests();
    media::IndexReaderFactorySlot().set(nullptr);
    // The slot as the program starts, and a slot emptied: both mean the GUI implementation.
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied slot" : "slot as started");
        // Stays without a value in the first round, which leaves the slot untouched. In the second
        // it holds the null entry until the end of the round.
        std::optional<platform::ScopedService<media::IIndexUi *>> empty;
        if (emptied)
            empty.emplace(media::IndexUiSlot(), nullptr);
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK, QStringLiteral("not opened"));

        // Written by the worker and polled by this thread, hence atomic. It is set after the call
        // returns, so a true value means that the box has been answered.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            CIndex idx;
            (void)idx.GetStreamIndex(0);
            done = true;
        });
        // This thread has to keep handling messages while it waits, because the worker is held up
        // until its box is answered here. Joining first would leave both threads waiting for each
        // other.
        EXPECT_TRUE(platform::ui::WaitPumping([&] { return done.load(); }, 10'000));
        worker.join();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked().front().text, QStringLiteral("Index file is not opened"));
        EXPECT_TRUE(script.unanswered().empty());
    }
}

} // namespace
