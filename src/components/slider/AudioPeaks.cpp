/*
 * Turns the audio of media files into low and high pairs that a waveform can be drawn from, and
 * keeps them in memory and on disk. A worker thread takes the files in order: it tries the stored
 * peak file, decodes the media when that is refused, writes the result back and publishes it under
 * a lock. Decoded samples pass through a mono converter into a block collector that fills level 0,
 * and the coarser levels are always derived from that level. Readers get shared, constant results,
 * so a published set must not be changed afterwards.
 */
#include "AudioPeaks.h"

#include "platform/av/AvPointers.h"
#include "platform/base/PostCall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace slider {

// Levels

void PeakLevels::buildCoarser()
{
    // Drops coarser levels left from an earlier call and makes sure a level 0 exists, even an
    // empty one. The loop then stops at a level of one block or none: 1000 blocks give levels of
    // 125, 16, 2 and 1.
    levels.resize(1);
    while (levels.back().size() / 2 > 1) {
        // The push_back at the end of the pass may move the levels and leave this reference stale,
        // so it is taken afresh each time.
        const std::vector<std::int16_t> &below = levels.back();
        const std::size_t blocks = below.size() / 2;
        std::vector<std::int16_t> level;
        level.reserve((blocks + kFanOut - 1) / kFanOut * 2);
        for (std::size_t i = 0; i < blocks; i += kFanOut) {
            std::int16_t lo = std::numeric_limits<std::int16_t>::max();
            std::int16_t hi = std::numeric_limits<std::int16_t>::min();
            // The last group may be short: with 125 blocks, the sixteenth group holds only blocks
            // 120 to 124.
            for (std::size_t j = i; j < std::min(blocks, i + kFanOut); ++j) {
                lo = std::min(lo, below[2 * j]);
                hi = std::max(hi, below[2 * j + 1]);
            }
            level.push_back(lo);
            level.push_back(hi);
        }
        levels.push_back(std::move(level));
    }
}

bool PeakLevels::range(std::int64_t from, std::int64_t to, std::int16_t &low, std::int16_t &high) const
{
    const auto blocks = static_cast<std::int64_t>(blockCount());
    // The start rounds down and the end rounds up to whole blocks, so samples 300 to 1000 read
    // blocks 1 to 3, which cover 256 to 1023. Without any levels the end is 0, and the return
    // below comes before levels is indexed.
    std::int64_t b0 = std::max<std::int64_t>(from, 0) / kBlockSamples;
    std::int64_t b1 = std::min<std::int64_t>((std::max<std::int64_t>(to, 0) + kBlockSamples - 1) / kBlockSamples, blocks);
    if (b1 <= b0)
        return false;
    std::size_t level = 0;
    std::int64_t span = 1;
    // Goes one level up only while the range is at least two blocks of that level wide. A range of
    // 200 blocks passes 16 and 128 but not 1024, so it is read from level 2, where one entry spans
    // 64 blocks.
    while (level + 1 < levels.size() && (b1 - b0) >= span * kFanOut * 2) {
        ++level;
        span *= kFanOut;
    }
    const std::vector<std::int16_t> &data = levels[level];
    const auto count = static_cast<std::int64_t>(data.size() / 2);
    // Rounded outwards again, so at a coarse level the result can include peaks lying just outside
    // the range, by less than one entry at either end.
    const std::int64_t i0 = b0 / span;
    const std::int64_t i1 = std::min((b1 + span - 1) / span, count);
    low = std::numeric_limits<std::int16_t>::max();
    high = std::numeric_limits<std::int16_t>::min();
    for (std::int64_t i = i0; i < i1; ++i) {
        low = std::min(low, data[static_cast<std::size_t>(2 * i)]);
        high = std::max(high, data[static_cast<std::size_t>(2 * i + 1)]);
    }
    return i1 > i0;
}

// Peak files

namespace {

// There is no terminating zero, so sizeof gives exactly the bytes stored at the front of the
// header.
constexpr char kMagic[8] = {'C', 'W', 'P', 'E', 'A', 'K', 'S', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxPathBytes = 16 * 1024;
constexpr std::uint32_t kMaxSampleRate = 1'000'000;
// magic, version, stream, size, mtime, rate, block samples, block count, path length
constexpr qint64 kHeaderBytes = 8 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4;

// Appends the value in little-endian order whatever the machine's own order is. The type is
// spelled out at each call because it fixes the width in the file.
template <class T>
void put(QByteArray &out, T value)
{
    T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

// Reads one field and moves p past it, without a bounds check: the caller must hold enough bytes
// and take the fields in the order they were written. The memcpy is there because p need not be
// aligned for T.
template <class T>
T take(const char *&p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return qFromLittleEndian(value);
}

} // namespace

namespace PeakFile {

QString nameFor(const QString &mediaPath, std::int32_t stream)
{
    // The absolute path makes a relative and a full spelling of the same file share one name. The
    // line break keeps path and number apart, so a path ending in 1 with stream 2 differs from the
    // shorter path with stream 12.
    const QByteArray key = QFileInfo(mediaPath).absoluteFilePath().toUtf8() + '\n' + QByteArray::number(stream);
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".peaks");
}

bool read(const QString &file, const QString &mediaPath, std::int32_t stream, PeakLevels &levels)
{
    const QFileInfo media(mediaPath);
    QFile in(file);
    if (!media.isFile() || !in.open(QIODevice::ReadOnly) || in.size() < kHeaderBytes)
        return false;
    const QByteArray header = in.read(kHeaderBytes);
    if (header.size() != kHeaderBytes || std::memcmp(header.constData(), kMagic, sizeof(kMagic)) != 0)
        return false;
    const char *p = header.constData() + sizeof(kMagic);
    const auto version = take<std::uint32_t>(p);
    const auto fileStream = take<std::int32_t>(p);
    const auto size = take<std::uint64_t>(p);
    const auto mtime = take<std::int64_t>(p);
    const auto rate = take<std::uint32_t>(p);
    const auto blockSamples = take<std::uint32_t>(p);
    const auto blocks = take<std::uint64_t>(p);
    const auto pathBytes = take<std::uint32_t>(p);
    // Every field is checked before anything is sized from it.
    if (version != kVersion || fileStream != stream || blockSamples != PeakLevels::kBlockSamples || rate == 0 ||
        rate > kMaxSampleRate || pathBytes > kMaxPathBytes)
        return false;
    if (size != static_cast<std::uint64_t>(media.size()) ||
        mtime != media.lastModified().toMSecsSinceEpoch())
        return false;
    // If the path length exceeds what is left, this unsigned subtraction wraps round, and the
    // first test below refuses the file. Comparing blocks with dataBytes / 4 before multiplying
    // keeps blocks * 4 from overflowing. Three blocks need exactly 12 bytes.
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(in.size() - kHeaderBytes) - pathBytes;
    if (static_cast<std::uint64_t>(in.size() - kHeaderBytes) < pathBytes || blocks > dataBytes / 4 ||
        blocks * 4 != dataBytes)
        return false;
    // The stored path is compared as well, so a file that merely has the expected name is not
    // taken for this media.
    if (in.read(pathBytes) != media.absoluteFilePath().toUtf8())
        return false;
    // Filled separately and moved out only at the end, so the caller's levels stay untouched on
    // every failure.
    PeakLevels loaded;
    loaded.sampleRate = rate;
    loaded.levels.resize(1);
    loaded.levels[0].resize(static_cast<std::size_t>(blocks) * 2);
    const auto want = static_cast<qint64>(blocks * 4);
    if (in.read(reinterpret_cast<char *>(loaded.levels[0].data()), want) != want)
        return false;
    for (std::int16_t &v : loaded.levels[0])
        v = qFromLittleEndian(v);
    // A low above its high cannot come from a real block, so such data is refused and the caller
    // decodes again.
    for (std::size_t i = 0; i < blocks; ++i) {
        if (loaded.levels[0][2 * i] > loaded.levels[0][2 * i + 1])
            return false;
    }
    loaded.buildCoarser();
    levels = std::move(loaded);
    return true;
}

bool write(const QString &file, const QString &mediaPath, std::int32_t stream, const PeakLevels &levels)
{
    const QFileInfo media(mediaPath);
    if (levels.levels.empty() || !media.isFile())
        return false;
    const QByteArray path = media.absoluteFilePath().toUtf8();
    // The same limit that read() applies; a longer path would produce a file that is refused each
    // time.
    if (path.size() > static_cast<qsizetype>(kMaxPathBytes))
        return false;
    QByteArray out;
    out.append(kMagic, sizeof(kMagic));
    put<std::uint32_t>(out, kVersion);
    put<std::int32_t>(out, stream);
    put<std::uint64_t>(out, static_cast<std::uint64_t>(media.size()));
    put<std::int64_t>(out, media.lastModified().toMSecsSinceEpoch());
    put<std::uint32_t>(out, levels.sampleRate);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(PeakLevels::kBlockSamples));
    put<std::uint64_t>(out, levels.blockCount());
    put<std::uint32_t>(out, static_cast<std::uint32_t>(path.size()));
    out.append(path);
    // Only level 0 is stored, since read() rebuilds the others from it.
    for (const std::int16_t v : levels.levels[0])
        put<std::int16_t>(out, v);
    QSaveFile save(file); // a temporary beside it, renamed on commit
    // Commit is reached only after a full write. Otherwise the temporary is discarded and an
    // earlier peak file stays as it was.
    return save.open(QIODevice::WriteOnly) && save.write(out) == out.size() && save.commit();
}

} // namespace PeakFile

// Decoding

namespace {

// Keeps the running block's low and high and appends finished blocks.
class BlockSink
{
public:
    explicit BlockSink(std::vector<std::int16_t> &out) : m_out(out) {}
    void add(const float *samples, int count)
    {
        // The fill count carries over between calls, so blocks need not line up with decoder
        // frames: a frame of 1152 samples finishes four blocks and leaves 128 samples in the
        // fifth.
        for (int i = 0; i < count; ++i) {
            const float v = samples[i];
            m_low = std::min(m_low, v);
            m_high = std::max(m_high, v);
            if (++m_filled == PeakLevels::kBlockSamples)
                flush();
        }
    }
    void flush()
    {
        // The caller flushes once more at the end for a short last block; when the length is a
        // multiple of 256 nothing is pending and no empty block is added.
        if (m_filled == 0)
            return;
        m_out.push_back(scale(m_low));
        m_out.push_back(scale(m_high));
        m_filled = 0;
        m_low = 1e9f;
        m_high = -1e9f;
    }

private:
    static std::int16_t scale(float v)
    {
        // Float audio may go beyond full scale, and without the clamp the cast to 16 bits could
        // overflow. 0.5 becomes 16384 and the lowest result is -32767.
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    std::vector<std::int16_t> &m_out;
    std::int64_t m_filled = 0;
    float m_low = 1e9f;
    float m_high = -1e9f;
};

// The frame properties a converter was set up for. The frames of a damaged or joined file may
// change their channel layout, sample format or rate mid-stream, and a converter fed frames of
// another layout reads planes they do not have.
class ConverterInput
{
public:
    ConverterInput() = default;
    // A channel layout may own allocated memory, which is why it is released here and why copying
    // is deleted: two copies would free the same memory.
    ~ConverterInput() { av_channel_layout_uninit(&m_layout); }
    ConverterInput(const ConverterInput &) = delete;
    ConverterInput &operator=(const ConverterInput &) = delete;

    bool matches(const AVFrame &frame) const
    {
        return frame.format == m_format && frame.sample_rate == m_rate &&
               av_channel_layout_compare(&frame.ch_layout, &m_layout) == 0;
    }
    bool take(const AVFrame &frame)
    {
        av_channel_layout_uninit(&m_layout);
        m_format = frame.format;
        m_rate = frame.sample_rate;
        return av_channel_layout_copy(&m_layout, &frame.ch_layout) == 0;
    }

private:
    AVChannelLayout m_layout{};
    int m_format = -1;
    int m_rate = 0;
};

} // namespace

bool DecodePeaks(const QString &mediaPath, std::int32_t stream, const std::atomic<bool> &cancel, PeakLevels &levels,
                 QString &error)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, mediaPath.toUtf8().constData(), nullptr, nullptr) < 0) {
        error = QStringLiteral("cannot open");
        return false;
    }
    platform::av::AvFormatInputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        error = QStringLiteral("no stream information");
        return false;
    }
    int index = -1;
    // Translates the number among audio streams into the container's index. With video, audio,
    // audio and stream 1, index becomes 2; a negative stream takes the first audio stream.
    for (unsigned i = 0, audio = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (index < 0 && (stream < 0 || static_cast<std::int32_t>(audio) == stream))
            index = static_cast<int>(i);
        ++audio;
    }
    if (index < 0) {
        error = QStringLiteral("no audio stream %1").arg(stream);
        return false;
    }
    // Lets the demuxer drop packets of the other streams early.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodecParameters *par = input->streams[index]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    platform::av::AvCodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0 || decoder->sample_rate <= 0) {
        error = QStringLiteral("no decoder");
        return false;
    }
    platform::av::AvPacketPtr packet(av_packet_alloc());
    platform::av::AvFramePtr frame(av_frame_alloc());
    platform::av::SwrContextPtr swr;
    ConverterInput converted; // what swr was set up for
    std::vector<float> mono;
    PeakLevels built;
    built.sampleRate = static_cast<std::uint32_t>(decoder->sample_rate);
    built.levels.resize(1);
    // The sink holds a reference to level 0, so built.levels must not be resized or moved until
    // the final flush.
    BlockSink sink(built.levels[0]);

    // Takes every frame the decoder has ready, so that it can accept the next packet. False means
    // only that no converter could be set up.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return true; // a damaged frame is skipped
            if (!swr || !converted.matches(*frame)) {
                // Down-mixed to one float channel at the stream's own rate, set up again for
                // frames that change their layout, format or rate.
                swr.reset();
                AVChannelLayout monoLayout = AV_CHANNEL_LAYOUT_MONO;
                SwrContext *created = nullptr;
                const int allocated =
                    swr_alloc_set_opts2(&created, &monoLayout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                // Ownership is taken before the checks, so a converter that fails to initialise is
                // still freed.
                swr.reset(created);
                if (allocated < 0 || swr_init(swr.get()) < 0 || !converted.take(*frame)) {
                    swr.reset();
                    return false;
                }
            }
            // Input and output rates are equal, so the output is about as long as the frame, with
            // 256 floats to spare: 1024 samples get room for 1280.
            mono.resize(static_cast<std::size_t>(frame->nb_samples) + 256);
            auto *outData = reinterpret_cast<std::uint8_t *>(mono.data());
            const int n = swr_convert(swr.get(), &outData, static_cast<int>(mono.size()),
                                      const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
            if (n > 0)
                sink.add(mono.data(), n);
            av_frame_unref(frame.get());
        }
    };
    while (!cancel.load()) {
        const int r = av_read_frame(input.get(), packet.get());
        // The end of the file and a read error both end the loop, and what was decoded up to there
        // is kept.
        if (r < 0)
            break;
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !drain()) {
            error = QStringLiteral("cannot convert the samples");
            return false;
        }
        av_packet_unref(packet.get());
    }
    // Checked again after the loop, so that a partly read file is never returned as a finished
    // result.
    if (cancel.load()) {
        error = QStringLiteral("cancelled");
        return false;
    }
    (void)avcodec_send_packet(decoder.get(), nullptr);
    (void)drain();
    // The null packet has made the decoder release its held frames, so the last short block can be
    // closed. This must come before the coarser levels are built.
    sink.flush();
    built.buildCoarser();
    levels = std::move(built);
    return true;
}

// Worker

AudioPeaks::AudioPeaks(QObject *context, std::function<void()> onReady, std::function<void(const QString &)> log)
    : m_context(context), m_onReady(std::move(onReady)), m_log(std::move(log))
{
}

AudioPeaks::~AudioPeaks()
{
    stop();
}

void AudioPeaks::stop()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    // Reset only after the join; earlier, the worker could miss the request and run on. Because of
    // the join, stop() must not be called from the worker itself.
    m_cancel = false;
    m_busy = false;
}

void AudioPeaks::start(const std::vector<QString> &files, std::int32_t stream, const QString &folder)
{
    stop();
    // Known peaks are keyed by path alone, so those of another stream have to go or they would be
    // returned for this one.
    if (stream != m_stream) {
        std::lock_guard lock(m_lock);
        m_known.clear();
    }
    m_stream = stream;
    if (files.empty())
        return;
    // Set before the thread exists, so a waitIdle() right after start() does not find the worker
    // idle.
    m_busy = true;
    m_thread = std::thread([this, files, stream, folder] { run(files, stream, folder); });
}

std::shared_ptr<const PeakLevels> AudioPeaks::levels(const QString &mediaPath) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_known.find(mediaPath);
    // The caller shares ownership, so peaks being drawn survive a later clear of the map.
    return it == m_known.end() ? nullptr : it->second;
}

bool AudioPeaks::waitIdle(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Idle means that the worker has finished, not that its posted calls have run; those may still
    // be queued on the GUI thread.
    while (m_busy.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void AudioPeaks::run(std::vector<QString> files, std::int32_t stream, QString folder)
{
    // Messages go to the GUI thread with the results.
    std::vector<QString> messages;
    auto post = [this](std::vector<QString> lines) {
        if (!m_context)
            return;
        // The callbacks are copied into the posted call, so it does not touch this object, which
        // may be gone by then.
        platform::PostToGuiThread(m_context.data(), [ready = m_onReady, log = m_log, lines = std::move(lines)] {
            for (const QString &line : lines)
                if (log)
                    log(line);
            if (ready)
                ready();
        });
    };
    const bool canWrite = !folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isWritable();
    if (!canWrite)
        messages.push_back(QStringLiteral("peaks: folder \"%1\" not writable, peaks kept in memory").arg(folder));
    for (const QString &path : files) {
        if (m_cancel.load())
            break;
        if (levels(path))
            continue;
        if (!QFileInfo(path).isFile()) {
            messages.push_back(QStringLiteral("peaks: \"%1\" not found").arg(path));
            continue;
        }
        // Needs only a folder name: existing peak files are still read from a folder that cannot
        // be written.
        const QString peakFile = folder.isEmpty() ? QString() : QDir(folder).filePath(PeakFile::nameFor(path, stream));
        auto built = std::make_shared<PeakLevels>();
        if (peakFile.isEmpty() || !PeakFile::read(peakFile, path, stream, *built)) {
            QString error;
            if (!DecodePeaks(path, stream, m_cancel, *built, error)) {
                // A cancelled decode is no fault of the file, so it is not logged.
                if (!m_cancel.load())
                    messages.push_back(QStringLiteral("peaks: \"%1\": %2").arg(path, error));
                continue;
            }
            ++m_decoded;
            if (canWrite && !PeakFile::write(peakFile, path, stream, *built))
                messages.push_back(QStringLiteral("peaks: cannot write \"%1\"").arg(peakFile));
        }
        {
            // Published before the post below, so that onReady already finds these peaks through
            // levels().
            std::lock_guard lock(m_lock);
            m_known[path] = std::move(built);
        }
        post(std::move(messages));
        messages.clear();
    }
    // Reports problems found after the last finished file; onReady runs for these too, though no
    // new peaks came with them.
    if (!messages.empty())
        post(std::move(messages));
    m_busy = false;
}

} // namespace slider
