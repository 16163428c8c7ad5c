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
#include "platform/base/ByteOrder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// A copy of a fixture whose index entries (6 bytes each: packet, packet count) `edit` rewrites.
QString withIndexEntries(const QString &name, const std::function<void(char *entries, std::uint32_t count)> &edit)
{
    const QString source = TestEnv::fixture(name);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(source), &DeleteAsfReader);
    if (!reader)
        return {};
    const auto at = static_cast<qsizetype>(reader->DeclaredDataEnd());
    if (bytes.size() < at + 56)
        return {};
    const std::uint32_t count = readLe32(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at + 52);
    if (bytes.size() < at + 56 + 6 * static_cast<qsizetype>(count))
        return {};
    edit(bytes.data() + at + 56, count);
    const QString path = TestEnv::makeTempDir() + QLatin1Char('/') + name;
    clipwright::test::writeFile(path, bytes);
    return path;
}

void zeroEntries(char *entries, std::uint32_t count)
{
    std::fill(entries, entries + 6 * count, '\0');
}

// Copies of the file another muxer wrote (several payloads a packet, video stamped 3,600,000 s above
// its sound, an index object), whole and damaged as transfers and recordings damage them.
struct OtherMuxerCopy
{
    const char *what;
    QString path;
    std::uint32_t check;
    std::size_t pictures; // at least, where FFmpeg decodes fewer from the copy
};

std::vector<OtherMuxerCopy> otherMuxerCopies()
{
    const QString source = TestEnv::fixture(QStringLiteral("wmv_gst_wmv2_wmav2.wmv"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray whole = file.readAll();
    std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(source), &DeleteAsfReader);
    if (!reader)
        return {};
    const auto dataAt = static_cast<qsizetype>(reader->DataOffset());
    const auto dataEnd = static_cast<qsizetype>(reader->DeclaredDataEnd());
    const auto packet = static_cast<qsizetype>(reader->PacketSize());
    const QString folder = TestEnv::makeTempDir();
    const auto copy = [&](const char *name, const QByteArray &bytes) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".wmv");
        clipwright::test::writeFile(path, bytes);
        return path;
    };
    const auto cut = [&](int percent) { return whole.left(dataAt + (dataEnd - dataAt) * percent / 100); };
    QByteArray zeroedIndex = whole;
    // The index object's entries follow its 56-byte head.
    zeroedIndex.replace(dataEnd + 56, whole.size() - dataEnd - 56, QByteArray(whole.size() - dataEnd - 56, '\0'));
    QByteArray damaged = whole;
    // A packet of sound and one of pictures (the last before a key frame's).
    damaged.replace(dataAt + 20 * packet, 16, QByteArray(16, '\xFF'));
    damaged.replace(dataAt + 45 * packet, 16, QByteArray(16, '\xFF'));
    return {
        {"whole", source, kAsfCheckOk, 250},
        {"cut at 60 %", copy("cut60", cut(60)), asf::kAsfDataCut, 0},
        {"cut at 80 %", copy("cut80", cut(80)), asf::kAsfDataCut, 0},
        {"cut at 95 %", copy("cut95", cut(95)), asf::kAsfDataCut, 0},
        {"index zeroed", copy("zeroed-index", zeroedIndex), asf::kAsfBadIndex, 250},
        {"packets damaged", copy("damaged", damaged), asf::kAsfBadPacket, 250 - 45},
    };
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
        // Indexes as muxers write them: entries that name no packet for times before the pictures, that
        // span no packet, that run far beyond the play; video stamped far above its sound.
        {TestEnv::fixture(QStringLiteral("wmv_wmv1.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv1_wmav2.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_24.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_30000_1001.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_60.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_gaps.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_uneven.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_header_short.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_far_video.wmv")), true, kAsfCheckOk, false},
        {TestEnv::fixture(QStringLiteral("wmv_gst_wmv2_wmav2.wmv")), true, kAsfCheckOk, false},
        // Indexes damaged: every entry zeroed, one naming a packet past the data, entries out of order.
        {withIndexEntries(QStringLiteral("wmv_wmv2_wmav2.wmv"), zeroEntries), true, asf::kAsfBadIndex, true},
        {withIndexEntries(QStringLiteral("wmv_wmv2_wmav2_header_short.wmv"), zeroEntries), true, asf::kAsfBadIndex,
         true},
        {withIndexEntries(QStringLiteral("wmv_wmv2_wmav2.wmv"),
                          [](char *entries, std::uint32_t count) {
                              // The file holds 49 packets.
                              char *last = entries + 6 * (count - 1);
                              std::fill(last, last + 4, '\0');
                              last[0] = 49;
                          }),
         true, asf::kAsfBadIndex, true},
        {withIndexEntries(QStringLiteral("wmv_wmv2_wmav2.wmv"),
                          [](char *entries, std::uint32_t count) {
                              std::swap_ranges(entries + 6 * (count - 2), entries + 6 * (count - 1),
                                               entries + 6 * (count - 1));
                          }),
         true, asf::kAsfBadIndex, true},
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

// Another muxer's file and its damaged copies: the check calls damaged only what is, and a repair keeps
// every picture FFmpeg still decodes from the copy, with an index of the real duration, at about the
// size announced (the source's).
TEST(CASFFileRepairier, OtherMuxersFiles)
{
    const auto copies = otherMuxerCopies();
    ASSERT_FALSE(copies.empty());
    const auto healthy = mediatest::decodeFile(copies.front().path, {false, true});
    ASSERT_TRUE(healthy.ok);
    ASSERT_GE(healthy.frames.size(), 247u);
    for (const auto &row : copies) {
        SCOPED_TRACE(row.what);
        CASFFileRepairier repairier;
        ASSERT_TRUE(repairier.Open(row.path, nullptr));
        EXPECT_EQ(repairier.Check(false), row.check != kAsfCheckOk);
        EXPECT_EQ(repairier.GetCheckCode(), row.check);

        const QString target = TestEnv::makeTempDir() + QStringLiteral("/repaired.wmv");
        ASSERT_TRUE(repairier.Repair(target, false)) << repairier.GetRepairResult();
        // The size announced is the copy's: what is written stays within a few percent of it, and
        // below it by more only where packets were lost.
        const double announced = static_cast<double>(QFileInfo(row.path).size());
        const auto written = static_cast<double>(QFileInfo(target).size());
        EXPECT_LE(written, announced * 1.05);
        if (row.check != asf::kAsfBadPacket) {
            EXPECT_GE(written, announced * 0.95);
        }

        // Every picture of the copy is there, in order, and is the source's.
        const auto before = mediatest::decodeFile(row.path, {false, true});
        const auto after = mediatest::decodeFile(target, {false, true});
        ASSERT_TRUE(before.ok && after.ok);
        ASSERT_FALSE(after.frames.empty());
        // (FFmpeg stops three pictures short of the source's end.)
        std::map<std::int64_t, std::uint64_t> source;
        for (const auto &frame : healthy.frames)
            source[frame.time] = frame.hash;
        for (const auto &frame : after.frames) {
            const auto found = source.find(frame.time);
            if (found != source.end()) {
                EXPECT_EQ(found->second, frame.hash) << frame.time;
            } else {
                EXPECT_GT(frame.time, healthy.frames.back().time);
            }
        }
        const auto &kept = after.frames;
        // FFmpeg decodes, too, the object the cut left short, to the same picture where its lost end
        // held nothing that shows: that one is not whole, and not written.
        const auto intact =
            std::count_if(before.frames.begin(), before.frames.end(), [&](const mediatest::Frame &frame) {
                const auto found = source.find(frame.time);
                return found != source.end() && found->second == frame.hash;
            });
        const std::size_t cutShort = row.check == asf::kAsfDataCut ? 1 : 0;
        EXPECT_GE(kept.size() + cutShort, std::max(static_cast<std::size_t>(intact), row.pictures));
        // So is every sound packet.
        EXPECT_GE(mediatest::readAudioPackets(target).times.size(), mediatest::readAudioPackets(row.path).times.size());
        CASFFileRepairier again;
        ASSERT_TRUE(again.Open(target, nullptr));
        EXPECT_FALSE(again.Check(false));
        EXPECT_EQ(again.GetCheckCode(), kAsfCheckOk);

        // One index entry per second of what was kept, the preroll included.
        std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(target), &DeleteAsfReader);
        ASSERT_NE(reader, nullptr);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(static_cast<qint64>(reader->DeclaredDataEnd())));
        const QByteArray index = file.read(56);
        ASSERT_EQ(index.size(), 56);
        const auto entries =
            static_cast<std::int64_t>(readLe32(reinterpret_cast<const std::uint8_t *>(index.constData()) + 52));
        const std::int64_t seconds = after.duration / 10'000'000 + reader->Preroll() / 1000;
        EXPECT_GE(entries, seconds);
        EXPECT_LE(entries, seconds + 2);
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
            EXPECT_TRUE(
                QDir(folder).entryList({QStringLiteral(".clipwright-*.part")}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }
    EXPECT_FALSE(asf::AsfCodeText(asf::kAsfDiskFull).isEmpty());
}

// While a repair writes, nothing stands under the chosen name: the bytes go to the engine's hidden
// partial file beside it, renamed when whole.
TEST(CASFFileRepairier, RepairWritesUnderThePartialName)
{
    const QString folder = TestEnv::makeTempDir();
    const QString target = folder + QStringLiteral("/repaired.wmv");
    const auto partials = [&] {
        return QDir(folder).entryList({QStringLiteral(".clipwright-*.part")}, QDir::Files | QDir::Hidden);
    };
    struct Watch : IProgressCB
    {
        std::function<void()> look;
        int Progress(int percent) override
        {
            if (percent >= 50 && look) {
                look();
                look = nullptr;
            }
            return 0;
        }
    } watch;
    bool looked = false;
    watch.look = [&] {
        looked = true;
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(partials().size(), 1);
    };
    CASFFileRepairier repairier;
    ASSERT_TRUE(repairier.Open(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2_holed.wmv")), &watch));
    ASSERT_TRUE(repairier.Repair(target, false)) << repairier.GetRepairResult();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(partials().isEmpty());
}

// A header whose play duration is a tenth of what the file holds: the repair's progress follows the
// work done, from start to end, and never reads past 100 %.
TEST(CASFFileRepairier, RepairProgressFollowsTheWorkDone)
{
    const QString source = TestEnv::makeTempDir() + QStringLiteral("/short-header.wmv");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), source));
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    std::uint64_t at = 0;
    {
        std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(source), &DeleteAsfReader);
        ASSERT_NE(reader, nullptr);
        at = reader->FilePropertiesOffset() + 24 + 40; // play duration (100 ns), the preroll (ms) 16 bytes on
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(static_cast<qint64>(at)));
    const QByteArray fields = file.read(24);
    ASSERT_EQ(fields.size(), 24);
    const std::uint64_t duration = readLe(reinterpret_cast<const std::uint8_t *>(fields.constData()), 8);
    const std::uint64_t preroll = readLe(reinterpret_cast<const std::uint8_t *>(fields.constData()) + 16, 8) * 10'000;
    ASSERT_GT(duration, preroll);
    QByteArray shorter(8, '\0');
    const std::uint64_t tenth = preroll + (duration - preroll) / 10;
    for (int i = 0; i < 8; ++i)
        shorter[i] = static_cast<char>((tenth >> (8 * i)) & 0xFF);
    ASSERT_TRUE(file.seek(static_cast<qint64>(at)));
    ASSERT_EQ(file.write(shorter), 8);
    file.close();

    const QString target = TestEnv::makeTempDir() + QStringLiteral("/repaired.wmv");
    CASFFileRepairier repairier;
    ProgressLog progress;
    ASSERT_TRUE(repairier.Open(source, &progress));
    ASSERT_TRUE(repairier.Repair(target, false)) << repairier.GetRepairResult();
    const auto seen = progress.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 100);
    EXPECT_GE(seen.back(), 99) << "the end reads as the end";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int percent) { return percent >= 40 && percent <= 60; }))
        << "the middle of the work reads as the middle";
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
