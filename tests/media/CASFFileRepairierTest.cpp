#include "media/CASFFileRepairier.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"
#include "components/asf/AsfCodes.h"
#include "components/asf/CAsfReader.h"
#include "components/asf/CStreamIndex.h"
#include "media/AsfCheck.h"
#include "media/IProgressCB.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using clipwright::test::TestEnv;

namespace {

CStreamIndex streamIndex(const std::vector<std::uint32_t> &numbers, bool keyFirst = true)
{
    CStreamIndex index(1);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        index.Add({numbers[i], 0, 0, 0, i == 0 && keyFirst});
    return index;
}

// Records the percentages; asks to cancel from `cancelAt` on.
class ProgressLog : public IProgressCB
{
public:
    explicit ProgressLog(int cancelAt = 1000) : m_cancelAt(cancelAt) {}
    int Progress(int percent) override
    {
        std::lock_guard lock(m_lock);
        m_seen.push_back(percent);
        return percent >= m_cancelAt ? 1 : 0;
    }
    std::vector<int> seen()
    {
        std::lock_guard lock(m_lock);
        return m_seen;
    }

private:
    const int m_cancelAt;
    std::mutex m_lock;
    std::vector<int> m_seen;
};

QByteArray sha(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

} // namespace

// The check's rules over stream indexes made by hand; a later finding replaces an earlier one.
TEST(AsfCheck, RulesOnStreamIndexes)
{
    const AsfHeaderSubObj markers{CAsfReader::kMarkerKind, {31'000'000, 50'000'000}}; // 3100 and 5000 ms
    const AsfHeaderSubObj earlyMarker{CAsfReader::kMarkerKind, {30'990'000}};           // 3099 ms
    const AsfHeaderSubObj commands{CAsfReader::kScriptCommandKind, {3100, 4000}};
    const AsfHeaderSubObj earlyCommand{CAsfReader::kScriptCommandKind, {3099}};
    const struct
    {
        const char *what;
        std::vector<std::uint32_t> numbers;
        bool video;
        bool keyFirst;
        const AsfHeaderSubObj *markers;
        const AsfHeaderSubObj *commands;
        std::uint32_t code;
    } rows[] = {
        {"1,2,3", {1, 2, 3}, true, true, nullptr, nullptr, kAsfCheckOk},
        {"1,3,4: one object lost", {1, 3, 4}, true, true, nullptr, nullptr, kAsfCheckOk},
        {"1,4: two lost", {1, 4}, true, true, nullptr, nullptr, kAsfCheckLostObjects},
        {"255,0,1: wraps", {255, 0, 1}, true, true, nullptr, nullptr, kAsfCheckOk},
        {"255,1: one lost across the wrap", {255, 1}, true, true, nullptr, nullptr, kAsfCheckOk},
        {"only the first jump counts", {1, 3, 9}, true, true, nullptr, nullptr, kAsfCheckOk},
        {"one entry is not walked", {7}, true, false, nullptr, nullptr, kAsfCheckOk},
        {"video not key first", {1, 2, 3}, true, false, nullptr, nullptr, kAsfCheckVideoNotKeyFirst},
        {"audio not key first", {1, 2, 3}, false, false, nullptr, nullptr, kAsfCheckOk},
        {"marker and command at the window", {1, 2}, true, true, &markers, &commands, kAsfCheckOk},
        {"marker below the window", {1, 2}, true, true, &earlyMarker, nullptr, kAsfCheckTimeInBufferWindow},
        {"command below the window", {1, 2}, true, true, nullptr, &earlyCommand, kAsfCheckTimeInBufferWindow},
        {"lost objects replace a marker", {1, 5}, true, false, &earlyMarker, nullptr, kAsfCheckLostObjects},
        {"a marker replaces a non-key start", {1, 2}, true, false, &earlyMarker, nullptr, kAsfCheckTimeInBufferWindow},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const CStreamIndex index = streamIndex(row.numbers, row.keyFirst);
        EXPECT_EQ(checkAsfStreams({{row.video, &index}}, row.markers, row.commands, 3100), row.code);
    }
    EXPECT_FALSE(asfCheckNeedsRepair(kAsfCheckOk));
    EXPECT_FALSE(asfCheckNeedsRepair(kAsfCheckCancelled));
    EXPECT_TRUE(asfCheckNeedsRepair(asf::kAsfDataCut));
}

// The check over the fixtures, as the caller runs it: started at once, polled until done.
TEST(CASFFileRepairier, CheckRowsOverFiles)
{
    const QString text = TestEnv::makeTempDir() + QStringLiteral("/notes.txt");
    clipwright::test::writeFile(text, "plain words\n");
    const struct
    {
        QString path;
        bool opens;
        std::uint32_t code;
        bool needsRepair;
    } rows[] = {
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("audio_wmav2.wma")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_unindexed.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_cut60.wmv")), true, asf::kAsfDataCut, true},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), true, kAsfCheckLostObjects, true},
        {text, false, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        CASFFileRepairier repairier;
        ProgressLog progress;
        ASSERT_EQ(repairier.Open(row.path, &progress), row.opens);
        if (!row.opens)
            continue;
        ASSERT_TRUE(repairier.Check(true));
        ASSERT_TRUE(clipwright::test::waitFor([&] { return repairier.IsDone(); }, clipwright::test::kWaitBound,
                                              "the check's end"));
        EXPECT_EQ(repairier.GetCheckCode(), row.code);
        EXPECT_EQ(repairier.NeedsRepair(), row.needsRepair);
        const auto seen = progress.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.back(), 100);
        if (row.code == kAsfCheckOk) {
            EXPECT_GE(seen.back(), 95);
        }
    }
    // Cancelled from the first report on: no repair, whatever the file holds.
    CASFFileRepairier repairier;
    ProgressLog cancelling(0);
    ASSERT_TRUE(repairier.Open(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), &cancelling));
    EXPECT_FALSE(repairier.Check(false));
    EXPECT_EQ(repairier.GetCheckCode(), kAsfCheckCancelled);
    EXPECT_EQ(cancelling.seen().size(), 1u);
}

// Repairs of the cut and the holed copies: the result checks clean, carries an index, and decodes to
// the very pictures of the source's readable part, at their times.
TEST(CASFFileRepairier, RepairsCutAndHoledCopies)
{
    const auto healthy = mediatest::decodeFile(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")));
    ASSERT_TRUE(healthy.ok);
    const std::int64_t frame = 400'000; // 25 frames a second
    for (const QString &name : {QStringLiteral("wmv_wmv2_wmav2_cut60.wmv"), QStringLiteral("wmv_wmv2_wmav2_holed.wmv")}) {
        SCOPED_TRACE(name.toStdString());
        const QString source = TestEnv::fixture(name);
        const QByteArray before = sha(source);
        const QString target = TestEnv::makeTempDir() + QStringLiteral("/repaired.wmv");
        CASFFileRepairier repairier;
        ProgressLog progress;
        ASSERT_TRUE(repairier.Open(source, &progress));
        ASSERT_TRUE(repairier.Repair(target, false)) << repairier.GetRepairResult();
        EXPECT_EQ(sha(source), before);
        const auto seen = progress.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

        CASFFileRepairier again;
        ASSERT_TRUE(again.Open(target, nullptr));
        EXPECT_FALSE(again.Check(false));
        EXPECT_EQ(again.GetCheckCode(), kAsfCheckOk);

        const auto repaired = mediatest::decodeFile(target);
        ASSERT_TRUE(repaired.ok);
        ASSERT_GT(repaired.frames.size(), 10u);
        EXPECT_TRUE(repaired.frames.front().key);
        // Every picture is the source's picture of that time; a run is cut only where data was lost.
        std::size_t at = 0;
        int runs = 1;
        for (std::size_t i = 0; i < repaired.frames.size(); ++i) {
            const auto &picture = repaired.frames[i];
            while (at < healthy.frames.size() && healthy.frames[at].time < picture.time)
                ++at;
            ASSERT_LT(at, healthy.frames.size());
            EXPECT_EQ(healthy.frames[at].time, picture.time) << i;
            EXPECT_EQ(healthy.frames[at].hash, picture.hash) << i;
            if (i > 0 && picture.time - repaired.frames[i - 1].time > frame) {
                ++runs;
                EXPECT_TRUE(picture.key) << i;
            }
        }
        EXPECT_EQ(runs, name.contains(QStringLiteral("holed")) ? 2 : 1);
        // The duration ends within a frame of the last picture's end, measured as for the healthy file.
        const auto beyondLast = [&](const mediatest::Decoded &d) {
            return static_cast<double>(d.duration - (d.frames.back().time + frame));
        };
        EXPECT_NEAR(beyondLast(repaired), beyondLast(healthy), static_cast<double>(frame));
        // It seeks: the index object follows the data.
        std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(target), &DeleteAsfReader);
        ASSERT_NE(reader, nullptr);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(static_cast<qint64>(reader->DeclaredDataEnd())));
        const QByteArray id = file.read(16);
        ASSERT_EQ(id.size(), 16);
        EXPECT_EQ(platform::Guid::fromBytes(reinterpret_cast<const std::uint8_t *>(id.constData())),
                  asf::kSimpleIndexObjectId);
    }
}

// A repair that is cancelled, fails or would overwrite its source leaves no target and the source as it was.
TEST(CASFFileRepairier, RepairRefusalsAndFailures)
{
    const QString source = TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv"));
    const QByteArray before = sha(source);
    const QString folder = TestEnv::makeTempDir();
    const struct
    {
        const char *what;
        QString target;
        int cancelAt;
        std::uint32_t code;
    } rows[] = {
        {"cancelled at about half", folder + QStringLiteral("/half.wmv"), 50, asf::kAsfCancelled},
        {"the source itself", source, 1000, asf::kAsfTargetIsSource},
        {"a full disk", QStringLiteral("/dev/full"), 1000, asf::kAsfDiskFull},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        CASFFileRepairier repairier;
        ProgressLog progress(row.cancelAt);
        ASSERT_TRUE(repairier.Open(source, &progress));
        ASSERT_TRUE(repairier.Repair(row.target, true));
        ASSERT_TRUE(clipwright::test::waitFor([&] { return repairier.IsDone(); }, clipwright::test::kWaitBound,
                                              "the repair's end"));
        EXPECT_FALSE(repairier.IsRepairOk());
        EXPECT_EQ(repairier.GetRepairResult(), row.code);
        EXPECT_EQ(sha(source), before);
        if (row.target.startsWith(folder)) {
            EXPECT_FALSE(QFile::exists(row.target));
        }
    }
    EXPECT_FALSE(asf::AsfCodeText(asf::kAsfDiskFull).isEmpty());
}

// A header that gives no play duration (a recording never finished): the repair keeps every readable
// picture and reports no progress.
TEST(CASFFileRepairier, ZeroPlayDurationRepairsWithoutProgress)
{
    const QString source = TestEnv::makeTempDir() + QStringLiteral("/no-duration.wmv");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), source));
    std::uint64_t at = 0;
    {
        std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(source), &DeleteAsfReader);
        ASSERT_NE(reader, nullptr);
        at = reader->FilePropertiesOffset() + 24 + 40;
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(static_cast<qint64>(at)));
    ASSERT_EQ(file.write(QByteArray(8, '\0')), 8);
    file.close();

    const QString target = TestEnv::makeTempDir() + QStringLiteral("/repaired.wmv");
    CASFFileRepairier repairier;
    ProgressLog progress;
    ASSERT_TRUE(repairier.Open(source, &progress));
    EXPECT_EQ(repairier.GetPlayDuration(), 0u);
    ASSERT_TRUE(repairier.Repair(target, false)) << repairier.GetRepairResult();
    EXPECT_TRUE(progress.seen().empty());
    const QString reference = TestEnv::makeTempDir() + QStringLiteral("/reference.wmv");
    CASFFileRepairier normal;
    ProgressLog normalProgress;
    ASSERT_TRUE(normal.Open(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), &normalProgress));
    ASSERT_TRUE(normal.Repair(reference, false));
    EXPECT_EQ(mediatest::decodeFile(target).frames.size(), mediatest::decodeFile(reference).frames.size());
}
