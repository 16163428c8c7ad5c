#pragma once

#include "components/editengine/PicturePool.h"
#include "components/editengine/SmartCutHeadEncoder.h"
#include "components/editengine/SmartCutInternal.h"

#include "platform/base/HResult.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace editengine {

class SeamCheck;

// Decodes a head's group of pictures and encodes the pictures from the start on, on threads of
// its own, while the caller reads on: one decoder on a thread of its own, and the pictures in runs
// that each start with an intra picture, each run encoded by an encoder and thread of its own.
// Its public methods are the reading thread's.
class HeadPipeline
{
public:
    HeadPipeline() = default;
    ~HeadPipeline() { abandon(); }
    HeadPipeline(const HeadPipeline &) = delete;
    HeadPipeline &operator=(const HeadPipeline &) = delete;

    // Pictures shown in [from, until) (100-ns) are encoded, `runLength` to an encoder. With a
    // `budget`, each picture is intra coded with the finest quantiser that fits it and stuffed to
    // exactly that many bytes, by `runLength` encoders that each take the next picture. The
    // decoders take their pictures' buffers from `buffers`.
    HRESULT start(const AVStream *st, std::int64_t from, std::int64_t until, int runLength, EncoderOptions options,
                  int budget, std::shared_ptr<PicturePool> buffers, QString &errorText);
    void push(const AVPacket *p);
    // No packets after these.
    void finish();
    // Pictures shown from `until` (100-ns) on are left out after all.
    void limit(std::int64_t until) { m_until = std::min(m_until.load(), until); }
    // With pictures kept in rooms: `check` starts with the first of them as soon as they are all
    // encoded, on the decoding thread, unless the head is complete already. It outlives the head.
    void checkWhenDone(SeamCheck *check);
    // Waits for the encoded packets, in display order, with their time base.
    HRESULT wait(std::vector<PacketPtr> &packets, AVRational &timeBase, QString &errorText);

private:
    // A run of pictures and its encoder's thread.
    struct Run
    {
        // Guarded by `lock`.
        std::mutex lock;
        std::condition_variable wake;
        std::deque<FramePtr> frames;
        bool closed = false;
        // The decoding thread's (started, joined).
        std::thread thread;
        // The run's thread's; read once it has been joined.
        std::vector<PacketPtr> packets;
        AVRational timeBase{1, 1};
        HRESULT hr = S_OK;
        QString errorText;
    };
    // The encoders of pictures kept in rooms, each taking the next picture.
    struct Pool
    {
        // Guarded by `lock`, every field but `workers`.
        std::mutex lock;
        std::condition_variable wake;    // a worker: a picture queued or the pool closed
        std::condition_variable room;    // the decoding thread: a picture taken or a worker ended
        std::deque<std::pair<std::size_t, FramePtr>> frames;
        bool closed = false;
        std::uint32_t checked = 0;      // by quantiser step: a picture of it is decoded alone
        int firstStep = -1;             // the first picture's step, once it is encoded
        // Pictures encoded before the first one, each the first of its step, left unchecked
        // until the first picture's step is known.
        std::vector<std::pair<std::size_t, PacketPtr>> unchecked;
        int running = 0;                // workers not yet ended
        std::vector<PacketPtr> packets; // by picture
        AVRational timeBase{1, 1};
        HRESULT hr = S_OK;
        QString errorText;
        // The decoding thread's (started, joined).
        std::vector<std::thread> workers;
    };
    // An encoder of rooms, kept from one quantiser step to the next, and a decoder that checks
    // pictures.
    struct RoomCoding
    {
        std::unique_ptr<HeadEncoder> encoder;
        std::size_t step = 0; // into kQuantizers
        CodecPtr checker;
        // The encoder was opened ahead of the pictures, for pictures of this format and aspect.
        bool ahead = false;
        int format = -1;
        AVRational aspect{0, 1};
    };
    static constexpr int kQuantizers[] = {3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 31};

    // Left without waiting for its packets (a stop or a failure of the cut): the threads drop the
    // work still queued.
    void abandon();
    // The failure of an exception caught on one of the threads, which ends that thread's work.
    static HRESULT caughtFailure();
    // The decoding thread: decodes the queue, then closes the runs and the pool and joins them.
    void decodeAll();
    static void close(Run &run);
    void decodeQueue();
    void receive(const AVPacket *p);
    // The picture goes to its run, whose encoder starts with it when it is the run's first, or to
    // the encoders of rooms.
    void hand(FramePtr frame);
    void encodeRun(Run &run);
    // The encoders of rooms, started before the first picture is decoded.
    void startRoomEncoders();
    void encodeRooms();
    // Opens the encoder of rooms at the first quantiser for pictures shaped as the stream's header
    // tells, so that the first picture need not wait for it.
    void openAhead(RoomCoding &coding) const;
    // `picture`: the frame's place in the head.
    HRESULT encodeToBudget(RoomCoding &coding, std::size_t picture, AVFrame *frame, PacketPtr &out,
                           AVRational &timeBase, QString &errorText);
    // True when the packet alone decodes to one picture without errors.
    bool decodesAlone(RoomCoding &coding, const AVPacket *p) const;

    // Set by start() before the decoding thread exists, then only read.
    const AVStream *m_st = nullptr;
    std::int64_t m_from = 0;
    int m_runLength = 1;
    const int m_maxRuns = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    EncoderOptions m_options;
    int m_budget = 0;
    std::shared_ptr<PicturePool> m_buffers; // declared before the decoder, so that it is freed after it
    std::thread m_thread; // the decoding thread; the reading thread starts and joins it

    std::atomic<std::int64_t> m_until{0};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_outOfMemory{false};

    // Guarded by m_lock: the packets handed to the decoding thread, and the seam's check it starts.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<PacketPtr> m_queue;
    bool m_finished = false;
    SeamCheck *m_check = nullptr; // held by the cut's group
    bool m_done = false;          // the decoding thread has ended its work (the head is complete or failed)

    // The decoding thread's; read by the reading thread once that thread has been joined.
    CodecPtr m_decoder;
    HRESULT m_failed = S_OK;
    std::int64_t m_lastShown = AV_NOPTS_VALUE;
    int m_pictures = 0;
    std::list<Run> m_runs; // runs keep their places while their threads run
    Pool m_pool;
};

} // namespace editengine
