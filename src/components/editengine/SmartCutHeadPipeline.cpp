#include "components/editengine/SmartCutHeadPipeline.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SeamCheck.h"
#include "components/editengine/SmartCutRooms.h"
#include "contracts/SmartComponentsApi.h"

#include <iterator>
#include <new>
#include <utility>

namespace editengine {

namespace {

// Pictures decoded ahead of the encoders of rooms: the decoder, quicker than any of them, waits
// beyond this, so that the pictures held at a time are the encoders' own and one more (each more
// is a picture's worth of memory the system must map anew).
constexpr std::size_t kPicturesAhead = 1;

} // namespace

HRESULT HeadPipeline::start(const AVStream *st, std::int64_t from, std::int64_t until, int runLength,
                            EncoderOptions options, int budget, std::shared_ptr<PicturePool> buffers,
                            QString &errorText)
{
    m_st = st;
    m_from = from;
    m_until = until;
    m_runLength = std::max(1, runLength);
    m_pool.workers.reserve(static_cast<std::size_t>(m_runLength));
    m_options = std::move(options);
    m_options.threads = 1; // the runs are the threads
    m_budget = budget;
    m_buffers = std::move(buffers);
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!codec || !m_decoder)
        return kNoDecoder;
    int r = avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
    if (r >= 0) {
        m_decoder->pkt_timebase = st->time_base;
        // One thread: the head is a chain of predicted pictures, which frame threads decode no
        // sooner (they give the first picture only once each of them has one) while taking CPU
        // from the encoders and the copy.
        m_decoder->thread_count = 1;
        if (m_buffers)
            m_buffers->serve(m_decoder.get());
        r = avcodec_open2(m_decoder.get(), codec, nullptr);
    }
    if (r < 0) {
        errorText = QStringLiteral("Can't decode the video (%1)").arg(avErrorText(r));
        return hresultFromAv(r);
    }
    m_thread = std::thread([this] { decodeAll(); });
    return S_OK;
}

void HeadPipeline::push(const AVPacket *p)
{
    PacketPtr copy(av_packet_clone(p));
    if (!copy) {
        m_outOfMemory = true;
        return;
    }
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(copy));
    m_wake.notify_all();
}

void HeadPipeline::checkWhenDone(SeamCheck *check)
{
    std::lock_guard lock(m_lock);
    if (!m_done)
        m_check = check;
}

void HeadPipeline::finish()
{
    std::lock_guard lock(m_lock);
    m_finished = true;
    m_wake.notify_all();
}

HRESULT HeadPipeline::wait(std::vector<PacketPtr> &packets, AVRational &timeBase, QString &errorText)
{
    finish();
    if (m_thread.joinable())
        m_thread.join();
    HRESULT hr = m_outOfMemory ? E_OUTOFMEMORY : m_failed;
    if (m_budget > 0) {
        if (SUCCEEDED(hr) && FAILED(m_pool.hr)) {
            hr = m_pool.hr;
            errorText = m_pool.errorText;
        }
        timeBase = m_pool.timeBase;
        for (PacketPtr &p : m_pool.packets) {
            if (!p && SUCCEEDED(hr))
                hr = E_FAIL;
            packets.push_back(std::move(p));
        }
        return hr;
    }
    for (Run &run : m_runs) {
        if (SUCCEEDED(hr) && FAILED(run.hr)) {
            hr = run.hr;
            errorText = run.errorText;
        }
        timeBase = run.timeBase;
        for (PacketPtr &p : run.packets)
            packets.push_back(std::move(p));
    }
    return hr;
}

void HeadPipeline::abandon()
{
    m_abandoned = true;
    {
        std::lock_guard lock(m_pool.lock);
        m_pool.room.notify_all();
    }
    finish();
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT HeadPipeline::caughtFailure()
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

void HeadPipeline::decodeAll()
{
    try {
        if (m_budget > 0)
            startRoomEncoders();
        decodeQueue();
    } catch (...) {
        m_failed = caughtFailure();
    }
    // Freed here, with its pictures' buffers, while the encoders finish, not by the reading
    // thread once it has waited for them.
    m_decoder.reset();
    {
        std::lock_guard lock(m_pool.lock);
        m_pool.closed = true;
        m_pool.wake.notify_all();
    }
    for (std::thread &worker : m_pool.workers)
        worker.join();
    for (Run &run : m_runs) {
        close(run);
        if (run.thread.joinable())
            run.thread.join();
    }
    // The seam's check need not wait for the copy to end: it starts here, while the reading thread
    // may still copy, with the buffers the decoder is done with.
    SeamCheck *check = nullptr;
    {
        std::lock_guard lock(m_lock);
        m_done = true;
        check = std::exchange(m_check, nullptr);
    }
    const bool complete = m_budget > 0 && !m_abandoned && !m_outOfMemory && SUCCEEDED(m_failed) &&
                          SUCCEEDED(m_pool.hr) && !m_pool.packets.empty() && m_pool.packets.front();
    if (check && complete)
        check->start(stuffedForRoom(m_pool.packets.front().get(), m_budget));
}

void HeadPipeline::close(Run &run)
{
    std::lock_guard lock(run.lock);
    run.closed = true;
    run.wake.notify_all();
}

void HeadPipeline::decodeQueue()
{
    for (;;) {
        PacketPtr p;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_finished || !m_queue.empty(); });
            if (m_queue.empty())
                break;
            p = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (!m_abandoned)
            receive(p.get());
    }
    if (!m_abandoned)
        receive(nullptr);
}

void HeadPipeline::receive(const AVPacket *p)
{
    if (m_budget > 0 && m_pictures > 0) {
        // The next picture is decoded once the encoder has taken the last one, and so let go of
        // the one before it: the decoder then takes that one's buffer again, and the head holds
        // two pictures of its decoder's instead of three.
        std::unique_lock lock(m_pool.lock);
        m_pool.room.wait(lock, [&] { return m_pool.frames.empty() || m_pool.running == 0 || m_abandoned; });
    }
    int r = avcodec_send_packet(m_decoder.get(), p);
    if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF) {
        m_failed = hresultFromAv(r);
        return;
    }
    FramePtr frame(av_frame_alloc());
    while (frame && (r = avcodec_receive_frame(m_decoder.get(), frame.get())) >= 0) {
        // A picture drained at the end may come without a time: the one after the last.
        std::int64_t shown = frame->best_effort_timestamp;
        if (shown == AV_NOPTS_VALUE && m_lastShown != AV_NOPTS_VALUE)
            shown = m_lastShown + 1;
        m_lastShown = shown;
        const std::int64_t t = platform::avToUnits(shown, m_st->time_base);
        if (shown != AV_NOPTS_VALUE && t >= m_from && t < m_until) {
            frame->pts = shown;
            hand(std::move(frame));
            frame.reset(av_frame_alloc());
        } else {
            av_frame_unref(frame.get());
        }
    }
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        m_failed = hresultFromAv(r);
}

void HeadPipeline::startRoomEncoders()
{
    std::lock_guard lock(m_pool.lock);
    for (int i = 0; i < m_runLength; ++i) {
        m_pool.workers.emplace_back([this] {
            HRESULT hr = S_OK;
            try {
                encodeRooms();
            } catch (...) {
                hr = caughtFailure();
            }
            std::lock_guard lock(m_pool.lock);
            m_pool.hr = FAILED(m_pool.hr) ? m_pool.hr : hr;
            --m_pool.running;
            m_pool.room.notify_all();
        });
        ++m_pool.running;
    }
}

void HeadPipeline::hand(FramePtr frame)
{
    if (m_budget > 0) {
        std::unique_lock lock(m_pool.lock);
        // A full pool waits for an encoder to take a picture; when none is left to take one (each
        // ended on a failure) or the head is abandoned, the picture goes in all the same, unused.
        m_pool.room.wait(lock,
                         [&] { return m_pool.frames.size() < kPicturesAhead || m_pool.running == 0 || m_abandoned; });
        m_pool.frames.emplace_back(static_cast<std::size_t>(m_pictures++), std::move(frame));
        m_pool.packets.resize(static_cast<std::size_t>(m_pictures));
        m_pool.wake.notify_one();
        return;
    }
    if (m_pictures++ % m_runLength == 0) {
        // The run before has all its pictures: its encoder ends once it has coded them. No more
        // runs are at work than there are cores (a head longer than the index tells would
        // start a thread and an encoder for every few pictures): the oldest one is waited for.
        if (!m_runs.empty())
            close(m_runs.back());
        int working = 0;
        for (const Run &run : m_runs)
            working += run.thread.joinable() ? 1 : 0;
        for (Run &run : m_runs)
            if (working >= m_maxRuns && run.thread.joinable()) {
                run.thread.join();
                --working;
            }
        m_runs.emplace_back();
        Run &run = m_runs.back();
        run.thread = std::thread([this, &run] {
            try {
                encodeRun(run);
            } catch (...) {
                run.hr = caughtFailure();
            }
        });
    }
    Run &run = m_runs.back();
    std::lock_guard lock(run.lock);
    run.frames.push_back(std::move(frame));
    run.wake.notify_all();
}

void HeadPipeline::encodeRun(Run &run)
{
    HeadEncoder encoder;
    bool opened = false;
    const auto keep = [&](AVPacket *p) {
        PacketPtr copy(av_packet_clone(p));
        if (!copy)
            return E_OUTOFMEMORY;
        run.packets.push_back(std::move(copy));
        return S_OK;
    };
    for (;;) {
        FramePtr frame;
        {
            std::unique_lock lock(run.lock);
            run.wake.wait(lock, [&] { return run.closed || !run.frames.empty(); });
            if (run.frames.empty())
                break;
            frame = std::move(run.frames.front());
            run.frames.pop_front();
        }
        if (FAILED(run.hr) || m_abandoned)
            continue;
        if (!opened) {
            opened = true;
            run.hr = encoder.open(m_st, frame.get(), m_options, run.errorText);
            run.timeBase = encoder.timeBase();
        }
        if (SUCCEEDED(run.hr))
            run.hr = encoder.encode(frame.get(), m_st, run.errorText, keep);
    }
    if (opened && SUCCEEDED(run.hr) && !m_abandoned)
        run.hr = encoder.encode(nullptr, m_st, run.errorText, keep);
}

bool HeadPipeline::decodesAlone(RoomCoding &coding, const AVPacket *p) const
{
    const AVCodec *codec = avcodec_find_decoder(m_st->codecpar->codec_id);
    if (!coding.checker) {
        coding.checker.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!coding.checker || avcodec_parameters_to_context(coding.checker.get(), m_st->codecpar) < 0)
            return false;
        coding.checker->thread_count = 1;
        if (m_buffers)
            m_buffers->serve(coding.checker.get());
        if (avcodec_open2(coding.checker.get(), codec, nullptr) < 0) {
            coding.checker.reset();
            return false;
        }
    }
    AVCodecContext *decoder = coding.checker.get();
    FramePtr frame(av_frame_alloc());
    if (!frame || avcodec_send_packet(decoder, p) < 0)
        return false;
    int pictures = 0;
    bool clean = true;
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            ++pictures;
            clean = clean && frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
            av_frame_unref(frame.get());
        }
    };
    receive();
    if (pictures == 0) { // a decoder that holds the picture back gives it when drained
        (void)avcodec_send_packet(decoder, nullptr);
        receive();
        avcodec_flush_buffers(decoder);
    }
    return pictures == 1 && clean;
}

void HeadPipeline::openAhead(RoomCoding &coding) const
{
    const AVCodecParameters *par = m_st->codecpar;
    FramePtr shape(av_frame_alloc());
    if (!shape)
        return;
    shape->format = par->format;
    shape->width = par->width;
    shape->height = par->height;
    shape->sample_aspect_ratio = par->sample_aspect_ratio;
    EncoderOptions options = m_options;
    options.intraOnly = true;
    options.quantizer = kQuantizers[0];
    coding.encoder = std::make_unique<HeadEncoder>();
    QString errorText; // a failure here is met again, and told, when the first picture opens it
    if (FAILED(coding.encoder->open(m_st, shape.get(), options, errorText))) {
        coding.encoder.reset();
        return;
    }
    coding.ahead = true;
    coding.format = shape->format;
    coding.aspect = shape->sample_aspect_ratio;
}

void HeadPipeline::encodeRooms()
{
    RoomCoding coding;
    if (!m_abandoned)
        openAhead(coding);
    for (;;) {
        std::pair<std::size_t, FramePtr> item;
        {
            std::unique_lock lock(m_pool.lock);
            m_pool.wake.wait(lock, [this] { return m_pool.closed || !m_pool.frames.empty(); });
            if (m_pool.frames.empty())
                return;
            item = std::move(m_pool.frames.front());
            m_pool.frames.pop_front();
            m_pool.room.notify_one();
        }
        if (m_abandoned)
            continue;
        PacketPtr packet;
        AVRational timeBase{1, 1};
        QString errorText;
        const HRESULT hr = encodeToBudget(coding, item.first, item.second.get(), packet, timeBase, errorText);
        std::lock_guard lock(m_pool.lock);
        if (FAILED(hr) && SUCCEEDED(m_pool.hr)) {
            m_pool.hr = hr;
            m_pool.errorText = errorText;
        }
        m_pool.timeBase = timeBase;
        m_pool.packets[item.first] = std::move(packet);
    }
}

HRESULT HeadPipeline::encodeToBudget(RoomCoding &coding, std::size_t picture, AVFrame *frame, PacketPtr &out,
                                     AVRational &timeBase, QString &errorText)
{
    const std::int64_t pts = frame->pts;
    // An encoder opened ahead for pictures of another shape is opened again for this one.
    if (std::exchange(coding.ahead, false) &&
        (frame->format != coding.format || frame->sample_aspect_ratio.num != coding.aspect.num ||
         frame->sample_aspect_ratio.den != coding.aspect.den))
        coding.encoder.reset();
    // One encoder takes every step: a picture that misses its room is encoded again by it at the
    // next quantiser.
    for (; coding.step < std::size(kQuantizers); ++coding.step) {
        std::vector<PacketPtr> packets;
        const auto keep = [&](AVPacket *p) {
            packets.emplace_back(av_packet_clone(p));
            return packets.back() ? S_OK : E_OUTOFMEMORY;
        };
        frame->pts = pts;
        HRESULT hr = S_OK;
        if (!coding.encoder) {
            EncoderOptions options = m_options;
            options.intraOnly = true;
            options.quantizer = kQuantizers[coding.step];
            coding.encoder = std::make_unique<HeadEncoder>();
            hr = coding.encoder->open(m_st, frame, options, errorText);
        }
        if (SUCCEEDED(hr)) {
            coding.encoder->setQuantizer(kQuantizers[coding.step]);
            hr = coding.encoder->encode(frame, m_st, errorText, keep);
        }
        if (SUCCEEDED(hr) && packets.empty()) { // an encoder that holds the picture back gives it when drained
            hr = coding.encoder->encode(nullptr, m_st, errorText, keep);
            timeBase = coding.encoder->timeBase();
            coding.encoder.reset();
        }
        if (FAILED(hr))
            return hr;
        if (packets.size() != 1)
            return E_FAIL;
        if (coding.encoder)
            timeBase = coding.encoder->timeBase();
        // The packet is kept as encoded: it is stuffed to its room's size as the room is filled.
        if (!fitsRoom(packets.front()->size, m_budget))
            continue;
        PacketPtr encoded = std::move(packets.front());
        // Each picture stands alone. The first at each quantiser, whichever encoder makes it, is
        // decoded alone: the head's first picture by the seam's check (which decodes it first,
        // with the copied ones after it), any other here. The others share its settings, its
        // header and its stuffing, and decoding each again would take as long as encoding it.
        // A picture encoded before the first is checked once the first one's step is known, and
        // only when that step is another.
        std::vector<PacketPtr> alone;
        {
            std::lock_guard lock(m_pool.lock);
            const auto mark = [&](std::size_t s) {
                const bool fresh = (m_pool.checked & (1u << s)) == 0;
                m_pool.checked |= 1u << s;
                return fresh;
            };
            if (picture == 0) {
                m_pool.firstStep = static_cast<int>(coding.step);
                mark(coding.step);
                for (auto &[s, p] : m_pool.unchecked)
                    if (mark(s))
                        alone.push_back(std::move(p));
                m_pool.unchecked.clear();
            } else if (m_pool.firstStep >= 0) {
                if (mark(coding.step))
                    alone.push_back(stuffedForRoom(encoded.get(), m_budget));
            } else if (std::none_of(m_pool.unchecked.begin(), m_pool.unchecked.end(),
                                    [&](const auto &u) { return u.first == coding.step; })) {
                m_pool.unchecked.emplace_back(coding.step, stuffedForRoom(encoded.get(), m_budget));
            }
        }
        for (const PacketPtr &p : alone)
            if (!p || !decodesAlone(coding, p.get())) {
                errorText = p ? QStringLiteral("A picture encoded again does not decode") : QString();
                return p ? E_FAIL : E_OUTOFMEMORY;
            }
        out = std::move(encoded);
        return S_OK;
    }
    errorText = QStringLiteral("A picture encoded again does not fit the room kept for it");
    return E_FAIL;
}

} // namespace editengine
