/*
 * Checks the two writers of ASF files: the tape, which saves a range of a source into a new file,
 * and the indexer, which adds a video index to a file in place. Their output is read back through
 * the reader, for its times, numbers and layout, or through the decoder, for its pictures. Where a
 * run must change nothing, hashes of the whole file before and after are compared. The indexer
 * works on its own thread and reports to a status log, so each test joins it before judging the
 * outcome.
 */
#include "AsfSynth.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "components/asf/AsfCodes.h"
#include "components/asf/CAsfIndexer.h"
#include "components/asf/CAsfReader.h"
#include "components/asf/CAsfTape.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <sys/resource.h>

using namespace asf;
using clipwright::test::TestEnv;

namespace {

using ReaderPtr = std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)>;
using TapePtr = std::unique_ptr<CAsfTape, decltype(&DeleteAsfTape)>;

// EXPECT is used because a fatal assertion cannot stand in a function that returns a value. The
// file is closed, and so flushed, when the function returns.
QString tapeTemp(const std::string &bytes)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/source.wmv");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

QString copyFixture(const QString &name)
{
    const QString path = TestEnv::makeTempDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(QFile::copy(TestEnv::fixture(name), path));
    // A copy takes over the fixture's permissions, which may be read-only, while the indexer has
    // to write to it.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty hash, which differs from that of a file with no bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The identifier of the top-level object right after the data object, and the header's file size.
struct Layout
{
    // Keeps its default value when fewer than 16 bytes follow the data.
    platform::Guid afterData;
    std::uint64_t headerFileSize = 0;
    // The real size on disk, to hold against the one the header claims.
    qint64 size = 0;
};

Layout layoutOf(const QString &path)
{
    Layout layout;
    ReaderPtr reader(CreateAsfReaderW(path), &DeleteAsfReader);
    if (!reader)
        return layout;
    const auto &header = reader->HeaderBytes();
    // The size is stored lowest byte first, behind the 24-byte object head and the 16-byte file
    // identifier.
    for (int b = 7; b >= 0; --b)
        layout.headerFileSize = (layout.headerFileSize << 8) |
                                header[reader->FilePropertiesOffset() + 24 + 16 + static_cast<std::size_t>(b)];
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    layout.size = file.size();
    // The data object's end comes from its declared size, so what is read here is whatever was
    // appended behind it.
    file.seek(static_cast<qint64>(reader->DeclaredDataEnd()));
    const QByteArray id = file.read(16);
    if (id.size() == 16)
        layout.afterData = platform::Guid::fromBytes(reinterpret_cast<const std::uint8_t *>(id.constData()));
    return layout;
}

// The video's presentation times; its object numbers must run on from 0 without a gap.
std::vector<std::uint32_t> videoTimes(const QString &path)
{
    ReaderPtr reader(CreateAsfReaderW(path), &DeleteAsfReader);
    std::vector<std::uint32_t> times;
    // A file that does not open or walk cleanly gives no times, which fails the comparison with
    // the expected list.
    if (!reader || reader->IndexRange(0, 0xFFFFFFFFu, 0) != kAsfOk)
        return times;
    const CStreamIndex *index = reader->GetStreamIndex(1);
    for (int i = 0; index && i < index->GetCount(); ++i) {
        // Object numbers are one byte in the file, so the entry after number 255 is expected to be
        // 0 again.
        EXPECT_EQ(index->GetMediaObjNum(i), static_cast<std::uint32_t>(i) & 0xFF);
        times.push_back(index->GetTime(i));
    }
    return times;
}

} // namespace

// The tape keeps whole objects, starts the video at its first key frame and after a loss goes on
// only from the next one; the header and the index tell what was written.
TEST(CAsfTape, VideoFromKeyFramesAcrossALossWithIndex)
{
    asfsynth::Recipe recipe;
    recipe.frames = asfsynth::frames(30, 250, 3, 10); // keys at 3, 13, 23; numbers wrap past 255
    // Takes out frames 16 to 18. Those left keep their numbers and times, so the source shows a
    // gap as after a real loss.
    recipe.frames.erase(recipe.frames.begin() + 16, recipe.frames.begin() + 19);
    // Set by hand, because the builder would count only the 27 frames left and declare 1080 ms
    // instead of 1200.
    recipe.playMs = 30 * 40;
    const QString source = tapeTemp(asfsynth::file(recipe));
    const QString target = TestEnv::makeTempDir() + QStringLiteral("/out.wmv");
    TapePtr tape(CreateAsfTape(), &DeleteAsfTape);
    ASSERT_EQ(tape->Open(source, 0, 0xFFFFFFFFu), kAsfOk);
    EXPECT_EQ(tape->GetDuration(), 30u * 40u);
    ASSERT_EQ(tape->Range(0, tape->GetDuration()), kAsfOk);
    ASSERT_EQ(tape->SaveAs(target), kAsfOk);

    std::vector<std::uint32_t> expected;
    // Frames 0 to 2 come before the first key frame. Frames 19 to 22 are in the source but depend
    // on pictures that were lost, so the tape waits for the key frame at 23.
    for (int i : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 23, 24, 25, 26, 27, 28, 29})
        expected.push_back(1000 + 40 * static_cast<std::uint32_t>(i));
    EXPECT_EQ(videoTimes(target), expected);
    const Layout layout = layoutOf(target);
    EXPECT_EQ(layout.afterData, kSimpleIndexObjectId);
    // The builder leaves this field 0 in the source, so a matching size can only have been written
    // by the tape.
    EXPECT_EQ(static_cast<qint64>(layout.headerFileSize), layout.size);
    ReaderPtr reader(CreateAsfReaderW(target), &DeleteAsfReader);
    ASSERT_NE(reader, nullptr);
    // One packet for each frame kept, 20 in all.
    EXPECT_EQ(reader->ReadablePackets(), expected.size());
    EXPECT_EQ(reader->GetPlayDuration(), 30u * 40u);

    // A part of the play only.
    const QString part = TestEnv::makeTempDir() + QStringLiteral("/part.wmv");
    // Ranges do not count the preroll, while the stored times do: 500 to 620 covers 1500 to 1620.
    // Frame 13 at 1520 is a key frame and can start the part; 14 and 15 follow at 1560 and 1600.
    ASSERT_EQ(tape->Range(500, 620), kAsfOk);
    ASSERT_EQ(tape->SaveAs(part), kAsfOk);
    EXPECT_EQ(videoTimes(part), (std::vector<std::uint32_t>{1520, 1560, 1600}));
}

// Every way SaveAs refuses or fails leaves the source as it was and no target behind.
TEST(CAsfTape, RefusalsFailuresAndCancel)
{
    asfsynth::Recipe recipe;
    recipe.frames = asfsynth::frames(40);
    const QString source = tapeTemp(asfsynth::file(recipe));
    const QByteArray before = fileHash(source);
    const QString folder = TestEnv::makeTempDir();
    const QString link = folder + QStringLiteral("/link.wmv");
    ASSERT_TRUE(QFile::link(source, link));
    asfsynth::Recipe keyless;
    // The first key frame would be number 99, so none of the five frames is one.
    keyless.frames = asfsynth::frames(5, 0, 99);
    const QString noKeys = tapeTemp(asfsynth::file(keyless));

    // Reads only the low two bytes of the time, enough up to 65,535 ms and so for a source of 1600
    // ms.
    const auto stopHalfway = [](void *, const std::uint8_t *data, std::size_t) -> std::uint32_t {
        const std::uint32_t ms = data[kTapeProgressTimeAt] | (data[kTapeProgressTimeAt + 1] << 8);
        return ms >= 800 ? kAsfCancelled : 0;
    };
    const struct
    {
        const char *what;
        QString from;
        QString to;
        bool cancel;
        std::uint32_t code;
    } rows[] = {
        {"the source itself", source, source, false, kAsfTargetIsSource},
        {"the source through a link", source, link, false, kAsfTargetIsSource},
        {"a full disk", source, QStringLiteral("/dev/full"), false, kAsfDiskFull},
        {"a folder that does not exist", source, folder + QStringLiteral("/none/out.wmv"), false, kAsfWriteFailed},
        {"cancelled halfway", source, folder + QStringLiteral("/cancelled.wmv"), true, kAsfCancelled},
        {"no key frame", noKeys, folder + QStringLiteral("/nothing.wmv"), false, kAsfNothingReadable},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TapePtr tape(CreateAsfTape(), &DeleteAsfTape);
        // Range is not called here: SaveAs works with what Open was given.
        ASSERT_EQ(tape->Open(row.from, 0, 0xFFFFFFFFu), kAsfOk);
        if (row.cancel)
            tape->HookEventHandler(kAsfEventTapeProgress, stopHalfway, nullptr);
        EXPECT_EQ(tape->SaveAs(row.to), row.code);
        EXPECT_EQ(fileHash(source), before);
        // The source, the link and the device existed before the call and must outlive it; only a
        // target of the tape's own making has to be gone.
        if (row.to != source && row.to != link && !row.to.startsWith(QStringLiteral("/dev/"))) {
            EXPECT_FALSE(QFile::exists(row.to));
        }
    }
    // Writing to this device always fails for lack of space, and clearing up after that failure
    // must not remove the device itself.
    EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    TapePtr unopened(CreateAsfTape(), &DeleteAsfTape);
    EXPECT_EQ(unopened->SaveAs(folder + QStringLiteral("/x.wmv")), kAsfNotOpen);
    EXPECT_EQ(unopened->Open(folder + QStringLiteral("/none.wmv"), 0, 0xFFFFFFFFu), kAsfNotOpen);
    // A start after the end is refused by its own code, even on a tape with nothing open.
    EXPECT_EQ(unopened->Range(5, 1), kAsfBadRange);
}

namespace {

// Records the indexer's statuses (called on its thread).
class StatusLog : public IAsfIndexStatus
{
public:
    // With an indexer given, the log cancels it from inside the first progress call, which makes
    // the moment of the cancel independent of timing.
    explicit StatusLog(CAsfIndexer *cancelOnProgress = nullptr) : m_cancel(cancelOnProgress) {}
    void OnStatus(std::uint32_t status, HRESULT hr, std::uint32_t percent) override
    {
        if (m_cancel && status == CAsfIndexer::kStatusIndexProgress)
            m_cancel->Cancel();
        // Taken after the cancel, so the log's lock is not held while calling into the indexer.
        std::lock_guard lock(m_lock);
        m_seen.push_back({status, hr, percent});
    }
    struct Status
    {
        std::uint32_t status;
        HRESULT hr;
        std::uint32_t percent;
    };
    // Returns a copy made under the lock, so the caller can go through it while statuses still
    // arrive.
    std::vector<Status> seen()
    {
        std::lock_guard lock(m_lock);
        return m_seen;
    }

private:
    // Not owned; null when the run is not to be cancelled.
    CAsfIndexer *m_cancel;
    std::mutex m_lock;
    std::vector<Status> m_seen;
};

} // namespace

// Indexing in place appends the index and then sets the file size; a cut file and a cancel leave the
// file byte for byte as it was.
TEST(CAsfIndexer, IndexesInPlaceOrLeavesTheFileAsItWas)
{
    const QString unindexed = copyFixture(QStringLiteral("wmv_wmv2_wmav2_unindexed.wmv"));
    const auto healthy = mediatest::decodeFile(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")));
    ASSERT_TRUE(healthy.ok);
    // Without this, a fixture that already had an index would let the checks below pass with
    // nothing done.
    ASSERT_NE(layoutOf(unindexed).afterData, kSimpleIndexObjectId);
    {
        CAsfIndexer indexer;
        StatusLog log;
        ASSERT_EQ(indexer.StartIndexing(unindexed, &log), S_OK);
        // S_OK above only says that the run has started. After the join no status can arrive, and
        // the log, which is destroyed before the indexer, is no longer in use.
        indexer.Join();
        const auto seen = log.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().status, CAsfIndexer::kStatusStopped);
        EXPECT_EQ(seen.back().hr, S_OK);
        std::uint32_t last = 0;
        // Leaves out the last status, checked above; those before it must be progress with a
        // percentage that never falls.
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
            EXPECT_EQ(seen[i].status, CAsfIndexer::kStatusIndexProgress);
            EXPECT_GE(seen[i].percent, last);
            last = seen[i].percent;
        }
        EXPECT_GE(last, 99u);
    }
    const Layout indexed = layoutOf(unindexed);
    EXPECT_EQ(indexed.afterData, kSimpleIndexObjectId);
    EXPECT_EQ(static_cast<qint64>(indexed.headerFileSize), indexed.size);
    const auto decoded = mediatest::decodeFile(unindexed);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), healthy.frames.size());
    // The index must not disturb the media: each picture decodes to the same hash as in the
    // healthy file.
    for (std::size_t i = 0; i < decoded.frames.size(); ++i)
        EXPECT_EQ(decoded.frames[i].hash, healthy.frames[i].hash) << i;
    // Indexed already: nothing is added.
    const QByteArray once = fileHash(unindexed);
    // Never set; IndexFile runs on the calling thread and takes its cancel flag from outside.
    std::atomic<bool> noCancel{false};
    StatusLog quiet;
    EXPECT_EQ(CAsfIndexer::IndexFile(unindexed, &quiet, noCancel), kAsfOk);
    EXPECT_EQ(fileHash(unindexed), once);

    // No room for the index: writes past the file's length fail as on a full disk.
    {
        const QString path = copyFixture(QStringLiteral("wmv_wmv2_wmav2_unindexed.wmv"));
        const QByteArray before = fileHash(path);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The limit also raises a signal that ends the process by default. Ignored, it lets the
        // write fail with an error the indexer can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        // Part of the index fits: what was written must be cut off again.
        tight.rlim_cur = static_cast<rlim_t>(QFile(path).size() + 20);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const std::uint32_t code = CAsfIndexer::IndexFile(path, &quiet, noCancel);
        // The limit holds for the whole process, so it is lifted before the checks, which may have
        // to write output themselves.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(code, kAsfDiskFull);
        EXPECT_EQ(fileHash(path), before);
    }

    const struct
    {
        const char *what;
        QString name;
        bool cancel;
        std::uint32_t code;
    } rows[] = {
        {"cut", QStringLiteral("wmv_wmv2_wmav2_cut60.wmv"), false, kAsfDataCut},
        {"cancelled", QStringLiteral("wmv_wmv2_wmav2_unindexed.wmv"), true, kAsfCancelled},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = copyFixture(row.name);
        const QByteArray before = fileHash(path);
        CAsfIndexer indexer;
        // The log needs the indexer's address, so the indexer is declared first.
        StatusLog log(row.cancel ? &indexer : nullptr);
        ASSERT_EQ(indexer.StartIndexing(path, &log), S_OK);
        indexer.Join();
        // Read after the join, when the code of the run is final.
        EXPECT_EQ(indexer.LastCode(), row.code);
        EXPECT_EQ(fileHash(path), before);
        const auto seen = log.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().status, CAsfIndexer::kStatusStopped);
        // A cancel is no failure: S_FALSE still counts as success for an HRESULT, while the cut
        // file ends in a real error.
        EXPECT_EQ(seen.back().hr, row.cancel ? S_FALSE : E_FAIL);
    }
}
