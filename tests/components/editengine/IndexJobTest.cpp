#include "MatroskaBytes.h"
#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"
#include "components/editengine/IndexTask.h"
#include "mediaindex/MediaIndexApi.h"
#include "components/editengine/SmartComponents.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

std::int64_t mtimeNs(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}


ComPtr<IMIxReader2> openReader(const QString &index)
{
    ComPtr<IMIxReader2> reader;
    EXPECT_EQ(createEngineComponent(CLSID_MIxReader, IID_IMIxReader2, reinterpret_cast<void **>(reader.put())), S_OK);
    if (reader) {
        EXPECT_EQ(reader->Open(reinterpret_cast<const char16_t *>(index.utf16())), S_OK);
    }
    return reader;
}

} // namespace

// A job of type-5 tasks writes one index per task, with one stop callback each; every index names
// its media, carries the media's last-write time to the nanosecond and the seek points the reader
// hands out.
TEST(IndexJobTest, TasksWriteIndexesTheReaderAnswers)
{
    struct Case
    {
        const char *fixture;
        const char *extension;
        int videoStreams;
        int audioStreams;
    };
    const Case cases[] = {
        {"mpeg2_ps.vob", ".mlmix", 1, 1},
        {"mpeg2_ts_2audio.ts", ".mlmix", 1, 2},
        {"h264_es.h264", ".mlmix", 1, 0},
        {"audio_noid3.mp3", ".mpaidx", 0, 1},
    };
    const QString dir = TestEnv::makeTempDir();
    KVN_TimeLines root;
    for (const Case &c : cases)
        root.timelines.push_back(MakeIndexationTask(TestEnv::fixture(QString::fromLatin1(c.fixture)),
                                           dir + u'/' + QString::fromLatin1(c.fixture) + QLatin1String(c.extension)));

    auto engine = platform::makeCom<CEditEngineControl>();
    auto config = ComPtr<IEditEngineControl>(engine.get()).as<IModuleConfig>(IID_IModuleConfig);
    auto recorder = platform::makeCom<Recorder>();
    ASSERT_EQ(engine->SetCallback(recorder.get()), S_OK);
    const Variant job(enginetest::jobText(root));
    ASSERT_EQ(config->SetValue(&Param::JobText, &job), S_OK);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(recorder->waitForStops(4));
    EXPECT_EQ(recorder->sequence(), QStringLiteral("STTTT"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString media = TestEnv::fixture(QString::fromLatin1(c.fixture));
        const QString index = dir + u'/' + QString::fromLatin1(c.fixture) + QLatin1String(c.extension);
        ASSERT_TRUE(QFileInfo::exists(index));
        EXPECT_EQ(mtimeNs(index), mtimeNs(media));

        mediaindex::MediaIndexFile file;
        ASSERT_EQ(mediaindex::read(index, file), S_OK);
        EXPECT_EQ(file.kind, c.videoStreams == 0 ? mediaindex::IndexKind::MpegAudio : mediaindex::IndexKind::Mpeg);
        EXPECT_TRUE(mediaindex::matches(file, media));

        ComPtr<IMIxReader2> reader = openReader(index);
        ASSERT_TRUE(reader);
        QString source;
        ASSERT_EQ(reader->GetSourcePath(&source), S_OK);
        EXPECT_EQ(source, QFileInfo(media).absoluteFilePath());
        std::int32_t count = 0;
        ASSERT_EQ(reader->GetStreamIndexCount(&count), S_OK);
        ASSERT_EQ(count, c.videoStreams + c.audioStreams);
        int videos = 0;
        for (int s = 0; s < count; ++s) {
            ComPtr<IMIxStreamIndex> stream;
            ASSERT_EQ(reader->GetStreamIndex(s, stream.put()), S_OK);
            QString type;
            ASSERT_EQ(stream->GetType(&type), S_OK);
            std::int32_t entries = 0;
            ASSERT_EQ(stream->GetEntryCount(&entries), S_OK);
            ASSERT_GT(entries, 0);
            if (type != QStringView(mediaindex::kVideoIndexType))
                continue;
            ++videos;
            // 2 s at 25 fps with a key frame every 12 pictures.
            EXPECT_EQ(entries, 50);
            std::vector<std::int64_t> keys;
            std::int64_t lastOffset = -1;
            for (int i = 0; i < entries; ++i) {
                mediaindex::SeekEntry e;
                ASSERT_EQ(stream->GetEntry(i, &e), S_OK);
                EXPECT_GE(e.offset, lastOffset);
                lastOffset = e.offset;
                if (e.key) {
                    keys.push_back(e.time);
                    EXPECT_EQ(e.pictureType, mediaindex::PictureType::I);
                }
            }
            const std::vector<std::int64_t> expected = enginetest::keyFrameTimes(media);
            ASSERT_EQ(keys.size(), expected.size());
            for (std::size_t k = 0; k < keys.size(); ++k)
                EXPECT_NEAR(keys[k], expected[k], 10'000);
            // The key entry for a time between two key frames is the earlier one.
            mediaindex::SeekEntry found;
            ASSERT_EQ(stream->FindKeyEntry(keys[1] + 1, &found), S_OK);
            EXPECT_EQ(found.time, keys[1]);
            ASSERT_EQ(stream->FindKeyEntry(-1, &found), S_OK);
            EXPECT_EQ(found.time, keys[0]);
        }
        EXPECT_EQ(videos, c.videoStreams);
    }

    // Touching the media makes the index stale; a damaged index is refused.
    const QString media = dir + QStringLiteral("/copy.vob");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("mpeg2_ps.vob")), media));
    mediaindex::MediaIndexFile file;
    QString errorText;
    ASSERT_EQ(mediaindex::identify(media, file.media), S_OK);
    ASSERT_EQ(mediaindex::write(dir + QStringLiteral("/copy.mlmix"), file, errorText), S_OK);
    EXPECT_TRUE(mediaindex::matches(file, media));
    const struct timespec later[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(media).constData(), later, 0), 0);
    EXPECT_FALSE(mediaindex::matches(file, media));
    QFile damaged(dir + QStringLiteral("/copy.mlmix"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.resize(damaged.size() / 2);
    damaged.close();
    EXPECT_EQ(mediaindex::read(dir + QStringLiteral("/copy.mlmix"), file), VFW_E_INVALID_FILE_FORMAT);
}

// The start-indexing parameter: true starts with callbacks only after SetValue; false stops and
// returns with nothing left under the index name.
TEST(IndexJobTest, StartIndexingParameterStartsAndStops)
{
    const QString dir = TestEnv::makeTempDir();
    const QString media = TestEnv::fixture(QStringLiteral("mpeg2_ts_2audio.ts"));
    const QString index = dir + QStringLiteral("/movie.ts.mlmix");

    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "complete");
        QFile::remove(index);
        auto engine = platform::makeCom<CEditEngineControl>();
        auto config = ComPtr<IEditEngineControl>(engine.get()).as<IModuleConfig>(IID_IModuleConfig);
        auto recorder = platform::makeCom<Recorder>();
        // A callback runs on the engine's thread, never inside SetValue on the caller's: one may
        // begin on its own thread before the caller has left SetValue.
        std::atomic<bool> insideSet{false};
        std::atomic<bool> calledInside{false};
        const std::thread::id caller = std::this_thread::get_id();
        const auto inside = [&] { return insideSet && std::this_thread::get_id() == caller; };
        recorder->onEvent = [&](const Recorder::Event &) { calledInside = calledInside || inside(); };
        // The run waits in its first callback until the cancel is asked, so the cancel finds a run.
        std::atomic<bool> release{!cancel};
        if (cancel)
            recorder->onEvent = [&](const Recorder::Event &e) {
                calledInside = calledInside || inside();
                while (e.kind == 'S' && !release)
                    std::this_thread::yield();
            };
        const Variant callback{ComPtr<platform::IUnknown>(recorder.get())};
        ASSERT_EQ(config->SetValue(&Param::Callback, &callback), S_OK);
        const Variant source(media), output(index);
        ASSERT_EQ(config->SetValue(&Param::Source, &source), S_OK);
        ASSERT_EQ(config->SetValue(&Param::IndexOutput, &output), S_OK);
        const Variant on(true), off(false);
        insideSet = true;
        ASSERT_EQ(config->SetValue(&Param::StartIndexing, &on), S_OK);
        insideSet = false;
        if (cancel) {
            // The run is held until the stop was asked, so the stop always finds it live. No task
            // runs meanwhile, so the stop returns at once; the run then ends without writing.
            EXPECT_EQ(config->SetValue(&Param::StartIndexing, &off), S_OK);
            release = true;
            EXPECT_FALSE(QFileInfo::exists(index));
        }
        ASSERT_TRUE(recorder->waitForStops(1));
        EXPECT_FALSE(calledInside);
        Variant progress;
        ASSERT_EQ(config->GetValue(&Param::IndexProgress, &progress), S_OK);
        EXPECT_EQ(progress.type(), Variant::Type::Double);
        if (!cancel) {
            EXPECT_EQ(recorder->sequence(), QStringLiteral("ST"));
            EXPECT_DOUBLE_EQ(progress.toDouble(), 100.0);
            EXPECT_TRUE(QFileInfo::exists(index));
            EXPECT_EQ(mtimeNs(index), mtimeNs(media));
        }
        // No temporary file stays behind.
        const QStringList left = QDir(dir).entryList(QDir::Hidden | QDir::Files);
        EXPECT_EQ(left, cancel ? QStringList() : QStringList{QStringLiteral("movie.ts.mlmix")});
        ASSERT_EQ(engine->SetCallback(nullptr), S_OK);
    }
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// The offset of the first program table of a transport stream that lists an AAC stream; -1 when
// there is none.
qsizetype firstTableWithSound(const QByteArray &ts)
{
    constexpr int kPacket = 188;
    for (qsizetype at = 0; at + kPacket <= ts.size(); at += kPacket) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(ts.constData() + at);
        if (p[0] != 0x47 || !(p[1] & 0x40) || !(p[3] & 0x10))
            continue;
        const int payload = (p[3] & 0x20) ? 5 + p[4] : 4;
        if (payload >= kPacket || payload + 1 + p[payload] + 12 > kPacket)
            continue;
        const std::uint8_t *section = p + payload + 1 + p[payload];
        if (section[0] != 0x02)
            continue; // not a program map
        const int end =
            std::min(3 + (((section[1] & 0x0f) << 8) | section[2]) - 4, static_cast<int>(kPacket - (section - p)));
        for (int i = 12 + (((section[10] & 0x0f) << 8) | section[11]); i + 5 <= end;
             i += 5 + (((section[i + 3] & 0x0f) << 8) | section[i + 4]))
            if (section[i] == 0x0f)
                return at;
    }
    return -1;
}

// A program that gains its sound past the bytes the open reads (its first part, without the sound,
// repeated over 6 MB) and loses it again before the end, which the open reads as well.
QString soundFoundAfterTheOpen(const QString &dir)
{
    const QByteArray source = readAll(TestEnv::fixture(QStringLiteral("ts_gains_audio.ts")));
    const qsizetype gain = firstTableWithSound(source);
    if (gain <= 0)
        return {};
    const QByteArray silent = source.left(gain);
    QByteArray bytes;
    while (bytes.size() < (6 << 20))
        bytes += silent;
    bytes += source.mid(gain) + silent + silent;
    return writeAll(dir + QStringLiteral("/gains_late.ts"), bytes);
}

// A Matroska file whose clusters lie further apart than 64-bit 100-ns times hold: the first one made
// padding, the second at 9e14 ms before 0 (its time read as the 64-bit value it wraps to), the others
// 9e14 ms after 0.
QString timesFarApart(const QString &dir)
{
    QByteArray bytes = readAll(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv")));
    constexpr std::uint64_t kApart = 900'000'000'000'000; // ms
    const bool retimed = enginetest::retimeClusters(bytes, [](int index, std::uint64_t time) {
        return index == 0 ? time : index == 1 ? 0 - kApart : kApart + time;
    });
    return retimed && enginetest::voidFirstCluster(bytes) ? writeAll(dir + QStringLiteral("/far_apart.mkv"), bytes)
                                                          : QString();
}

} // namespace

// A damaged or crafted file is indexed without fault: a stream the demuxer finds only after the open
// is left out, and times further from the file's start than 64 bits hold saturate (the run is under
// the sanitizers).
TEST(IndexJobTest, DamagedMediaIsIndexedWithinBounds)
{
    struct Case
    {
        const char *name;
        QString (*make)(const QString &dir);
        std::size_t streams;
        bool saturated; // the latest entry's time is the largest there is
    };
    const Case cases[] = {
        {"a sound stream found after the open", soundFoundAfterTheOpen, 1, false},
        {"clusters further apart than 64-bit times", timesFarApart, 2, true},
    };
    using clipwright::test::kSecond;
    const QString dir = TestEnv::makeTempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString media = c.make(dir);
        ASSERT_FALSE(media.isEmpty());
        mediaindex::MediaIndexFile index;
        QString errorText;
        ASSERT_EQ(scanMediaIndex(media, index, {}, {}, errorText), S_OK) << errorText.toStdString();
        EXPECT_EQ(index.streams.size(), c.streams);
        std::int64_t latest = INT64_MIN;
        for (const mediaindex::StreamIndex &stream : index.streams) {
            EXPECT_FALSE(stream.entries.empty());
            // Decode times lead presentation by a few frames; a time that wrapped lies ages before.
            for (const mediaindex::SeekEntry &e : stream.entries) {
                EXPECT_GE(e.time, -kSecond);
                EXPECT_GE(e.decodeTime, -kSecond);
                latest = std::max(latest, e.time);
            }
        }
        EXPECT_EQ(latest == std::numeric_limits<std::int64_t>::max(), c.saturated);
    }
}
