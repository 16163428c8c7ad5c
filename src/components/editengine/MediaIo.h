#pragma once

#include "components/editengine/FaultPlan.h"
#include "components/editengine/ProgramStreamTimes.h"
#include "platform/av/AvPointers.h"
#include "platform/base/AvTime.h"
#include "platform/base/HResult.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

// The FFmpeg edge of the engine: inputs read through a small buffer (the bulk of a large packet is
// read straight into the packet), outputs written under a temporary name and renamed only when
// complete, and one muxer per output that rebases time stamps and applies the bitstream filters the
// container needs. Internal to the engine; worker thread.
namespace editengine {

// FFmpeg codes as HRESULTs (ENOSPC is E_DISK_FULL); EAGAIN and EOF are never passed here.
HRESULT hresultFromAv(int error);
QString avErrorText(int error);

// A read of a source that became shorter since it was opened (HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)).
inline constexpr int kSourceShrank = FFERRTAG('S', 'H', 'R', 'K');

// Stream kinds as the timeline records count them.
enum class Kind { Video = 0, Audio = 1, Text = 2, Other = 3 };
Kind kindOf(const AVStream *stream);
// The display matrix of a video stream (how its pictures are turned when shown, a phone's portrait
// video say) as its bytes; empty when the stream has none.
QByteArray displayMatrixOf(const AVStream *stream);

// Whether an output's stream (the `number`th of its kind, from 1) holds what was planned for it: a
// stream may fall short of the `planned` length (100-ns) by a group of pictures (`group`, half a
// second at least). VFW_E_FILE_TOO_SHORT, with a text that names the output and the stream, when
// it falls shorter.
[[nodiscard]] HRESULT checkHeld(const QString &output, Kind kind, int number, std::int64_t held, std::int64_t planned,
                                std::int64_t group, QString &errorText);

// How an input is opened. Header: only the container's header is read, so packets carry what the
// container and the parsers give, without the parameters found by decoding a few frames.
// Streams: the stream parameters found by decoding a few frames. Header: the container's header
// only. StreamsFromSequence: as Streams, but a single H.264 video's parameters come from its
// sequence parameter set where that tells everything its decoder would (else as Streams); the
// first packets are then read from a second open in Streams mode, as are those after a rewind.
enum class InputMode { Streams, Header, StreamsFromSequence };

// A media file open for reading, with its streams' kinds. Its reads fail where `faults` says.
class InputFile
{
public:
    explicit InputFile(const FaultPlan *faults = nullptr) : m_faults(faults) {}
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    [[nodiscard]] HRESULT open(const QString &path, QString &errorText, InputMode mode = InputMode::Streams);
    // Back to the first packet (a fresh open when the container cannot seek there).
    [[nodiscard]] HRESULT rewind(QString &errorText);

    AVFormatContext *context() const { return m_ctx.get(); }
    const QString &path() const { return m_path; }
    // True until a packet was read after the open.
    bool atStart() const { return m_atStart; }
    void markRead() { m_atStart = false; }
    // Input streams of one kind in file order.
    std::vector<int> streamsOf(Kind kind) const;
    std::int64_t fileSize() const { return m_size; }
    // Reads the next packet; a packet without any time (raw streams) gets a decode time counted
    // from the frame rate. Answers av_read_frame's result.
    int read(AVPacket *packet);
    // True when read()'s negative `result` is the end of the file, not a failure to read it.
    bool atEnd(int result) const;
    // True once packets without times were read: such a file is read from its start, not sought.
    bool countsTime() const { return m_countsTime; }
    // True when the pictures of the untimed video are numbered in presentation order, so that its
    // packets carry presentation times like those of a container.
    bool numbersPictures() const { return !m_order.empty(); }
    std::int64_t position() const;
    // True once an MPEG-1/2 picture was read that the container left without a presentation time
    // (begun inside another's PES packet); the reader times it from its group where it can.
    bool untimedPictures() const { return m_untimedPictures; }
    // av_seek_frame, refused where the file must be read from its start (streams moved in time).
    int seek(int stream, std::int64_t timestamp, int flags);
    // True once a read since the open met the end of the file.
    bool endReached() const { return m_endReached; }
    // The part of [from, to) (100-ns container time) planned for a stream, as far as the reads since
    // the open tell: from its earliest packet read, or the file's when its own lie past `to`, and,
    // once the end of the file was met, to the end of its latest one. 0 when nothing was read.
    std::int64_t coveredLength(int stream, std::int64_t from, std::int64_t to) const;
    // The end of the latest packet read of the stream (100-ns container time), INT64_MIN when none.
    std::int64_t streamEnd(int stream) const;
    // Where the file's header says the stream's data ends (100-ns container time): its own length
    // where the container states one, else the file's; INT64_MIN where no header tells it (a length
    // guessed from the bit rate or from the last times in the file, untimed streams, streams moved
    // in time).
    std::int64_t announcedEnd(int stream) const;

private:
    // Checks the key frames a container flags on a video stream read without the demuxer's parser,
    // as the parser would have: some files flag every picture (an MP4 without its table of key
    // frames), some none. Every picture is checked until the flags of a few key frames proved right;
    // after that only the flagged ones, unless they proved wrong: then every one, for good.
    struct KeyCheck
    {
        platform::av::AvParserPtr parser;
        platform::av::AvCodecContextPtr codec;
        int agreed = 0;     // key frames the container flagged as the parser found them
        bool wrong = false; // the container flagged a picture otherwise than the parser
        bool lengthPrefixed = false;    // H.264 in units with 4-byte lengths
        std::vector<std::uint8_t> head; // what the parser reads of such a picture
    };
    void checkKey(AVPacket *packet);

    // Numbers the pictures of a raw video stream (no container times) from what each says of its
    // place: the picture order count the H.264 parser reads, the temporal reference of MPEG-1/2.
    // A picture's number is the pictures before its period (from the first picture read, an IDR
    // picture or a group header) plus its place in the period; its decode time is its place in the
    // file less the reorder delay.
    struct PictureOrder
    {
        platform::av::AvParserPtr parser; // H.264 only
        platform::av::AvCodecContextPtr codec;
        std::int64_t duration = 0; // of a picture, stream time base
        std::int64_t delay = 0;    // pictures a decoder holds back
        std::int64_t decoded = 0;  // pictures read
        std::int64_t periodBase = 0;
        int periodPoc = 0;
        int pocStep = 2; // encoders count two per frame, some one
        std::int64_t lastDts = INT64_MIN;
    };
    void numberPicture(PictureOrder &order, AVPacket *packet);
    // A program stream times a picture only where a PES packet starts; the demuxer leaves an I- or
    // P-picture that starts inside one without a presentation time. MPEG-1/2 pictures get it back
    // from their temporal reference: a group's pictures are shown in that order, after every
    // picture of the group before. Times in the stream's time base; AV_NOPTS_VALUE when not known
    // (after a seek, until a timed picture of the group is read).
    struct GroupClock
    {
        std::int64_t groupBase = AV_NOPTS_VALUE; // the time of temporal reference 0 of the group
        std::int64_t shownEnd = AV_NOPTS_VALUE;  // the end of the latest picture shown so far
    };
    void timePicture(GroupClock &clock, const AVStream *stream, AVPacket *packet);
    // ASF streams whose first packet lies hours from the others' (their packets stamped on another
    // clock than the headers say) are read as players read them: each starts with the others.
    void findStreamOrigins();
    // StreamsFromSequence: probes the streams with the video's decoder left shut (`result`: the
    // probe's). NotTaken when the video's sequence does not tell all its decoder would, the file then
    // still unprobed; Unmatched when the probe found what the sequence cannot stand for.
    enum class SequenceProbe { NotTaken, Taken, Unmatched };
    SequenceProbe probeFromSequence(std::vector<AVDictionary *> &options, int &result);
    // `knownOrigins`: the stream origins an earlier open of the same file found, taken over.
    [[nodiscard]] HRESULT open(const QString &path, QString &errorText, InputMode mode,
                               std::vector<std::int64_t> *knownOrigins);

    void close();
    bool readFailed() const;
    // The system's reads of the file; a read at or past the end while the file is shorter than
    // when it was opened fails with kSourceShrank instead of meeting the end.
    static int readPacket(void *opaque, std::uint8_t *data, int size);
    static std::int64_t seekFile(void *opaque, std::int64_t offset, int whence);

    const FaultPlan *m_faults;
    QString m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
    platform::av::AvIoContextPtr m_io;   // the context's reads; declared first, so it is freed last
    platform::av::AvFormatInputPtr m_ctx; // opened over m_io
    bool m_atStart = true;
    // Opened StreamsFromSequence: the probe took packets of its own, so a read before any seek opens
    // the file again in Streams mode.
    bool m_probeTaken = false;
    bool m_countsTime = false;
    InputMode m_mode = InputMode::Streams;
    std::vector<std::int64_t> m_nextDts;
    // Per stream: the earliest start and the latest end of the packets read (100-ns).
    std::vector<std::pair<std::int64_t, std::int64_t>> m_spans;
    bool m_endReached = false;
    bool m_untimedPictures = false;
    std::vector<std::unique_ptr<KeyCheck>> m_keyChecks; // per stream, read without the parser
    std::vector<std::unique_ptr<PictureOrder>> m_order; // per stream of a raw video file
    std::vector<GroupClock> m_groupClocks;               // per stream; cleared by a seek
    std::vector<std::int64_t> m_originShift;            // per stream, its time base; empty when none
};

// Source files opened in advance.
using OpenedSources = std::deque<std::unique_ptr<InputFile>>;

// The stop flag of the task the calling thread runs, set for the scope of the task. Waits that the
// calling thread would otherwise make without a bound (the output's writer thread keeping the muxer
// waiting for room) give up once it is set.
class TaskStopScope
{
public:
    explicit TaskStopScope(const std::atomic<bool> &stop);
    ~TaskStopScope();
    TaskStopScope(const TaskStopScope &) = delete;
    TaskStopScope &operator=(const TaskStopScope &) = delete;

    // True when the calling thread runs a task whose stop was asked.
    static bool stopRequested();

private:
    const std::atomic<bool> *m_outer;
};

// The bytes of one output file: written to a hidden temporary file with a short name of its own
// beside the final name, and renamed when committed; in measuring mode only counted. io() passes
// its writes straight through: a large one (a packet's data) is written to the file from the
// caller's memory, with the small ones gathered before it; small ones are gathered into buffers of
// this class, and full buffers are written by a thread of their own, so the system's copy of one
// overlaps the muxing of the next. Called from one thread at a time (the caller's); copyRangeAt()
// and writeBytesAt() may run on another beside it. A caller that waits for room in the writer's
// queue, or for it to finish before a large write, gives up, failing with ECANCELED, when its task
// is stopped (TaskStopScope). Its writes fail where `faults` says.
class OutputFile
{
public:
    explicit OutputFile(const FaultPlan *faults = nullptr) : m_faults(faults) {}
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    [[nodiscard]] HRESULT open(const QString &finalPath, bool measureOnly, QString &errorText);
    // open() in two steps: the file alone (no FFmpeg call), then openIo(), before anything is written
    // through it.
    [[nodiscard]] HRESULT openFile(const QString &finalPath, bool measureOnly, QString &errorText);
    [[nodiscard]] HRESULT openIo();
    // Work on the complete file under its temporary name (the path given) before it is renamed; any
    // result but S_OK discards the file and is returned.
    using BeforeRename = std::function<HRESULT(const QString &)>;
    // Flushes, closes and renames the temporary file to the final name. A failed write's text (see
    // failureText()) goes to `errorText`.
    [[nodiscard]] HRESULT commit(QString &errorText, const BeforeRename &beforeRename = {});
    // Closes and deletes the temporary file; nothing is left under the final name.
    void discard();

    AVIOContext *io() const { return m_io.get(); }
    // Appends `length` bytes of the file `fd` from `offset`, copied by the kernel where the file
    // systems allow it. The bytes written through io() so far go first. A file `fd` that ends
    // before the range answers HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), the output left as it is.
    [[nodiscard]] HRESULT appendFileRange(int fd, std::int64_t offset, std::int64_t length);
    // Writes over bytes already in the file at `offset` (appended ranges, say); the position stays.
    [[nodiscard]] HRESULT writeAt(std::int64_t offset, const std::uint8_t *data, int size);
    // Writes past the position, for a thread beside the one that writes in order (the regions must
    // not meet): the position stays until advance() counts them.
    [[nodiscard]] HRESULT copyRangeAt(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const;
    [[nodiscard]] HRESULT writeBytesAt(std::int64_t at, const std::uint8_t *data, int size) const;
    // Moves the position on by `length` bytes, all written.
    void advance(std::int64_t length);
    // Cuts the file back to `size` bytes, all written; what follows is written from there.
    [[nodiscard]] HRESULT truncate(std::int64_t size);
    std::int64_t bytes() const;
    // The errno of the first failed write or seek, 0 when none.
    int error() const { return m_error ? m_error : m_writeError.load(); }
    // The first failed write as the user reads it: the file, where, and the system's reason. A
    // failed copyRangeAt() counts when nothing else failed, placed where its piece began.
    QString failureText() const;

    static int writePacket(void *opaque, std::uint8_t *data, int size);
    static std::int64_t seek(void *opaque, std::int64_t offset, int whence);

private:
    void clearCopyError();
    // Once chunks are filled whole, their memory is mapped with its pages already in place:
    // touching them one by one as the bytes are copied in costs a fault per page. A few chunks
    // stay mapped past their output, for the process's next one; the others are unmapped.
    struct ChunkUnmap
    {
        void operator()(std::uint8_t *data) const;
    };
    struct Chunk
    {
        std::int64_t offset = 0;
        int size = 0;
        std::unique_ptr<std::uint8_t[], ChunkUnmap> data; // kChunkSize bytes
    };
    // Adds bytes written through io() at the position to the open chunk.
    void gather(const std::uint8_t *data, int size);
    // Writes bytes written through io() at the position to the file, the open chunk with them,
    // once the writer has written what it holds.
    void writeThrough(const std::uint8_t *data, int size);
    // Waits until the writer holds no chunk and is not stalled by the fault plan; false, having
    // failed with ECANCELED, when the task is stopped meanwhile.
    bool waitForWriter();
    // Queues the open chunk for the writer, waiting for room.
    void handOff();
    // Everything io() was given is queued: the context's buffer and the open chunk.
    void flushIo();
    void writeQueued();
    // Waits until every queued chunk is written (or, when dropping, forgets them) and ends the thread.
    void stopWriter(bool drop);
    // The first failure wins; `at` is where the failed write began.
    void fail(int error, std::int64_t at);
    int copyRange(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const;
    int writeBytes(std::int64_t at, const std::uint8_t *data, int size) const;

    const FaultPlan *const m_faults; // read by every thread
    // The caller's thread only (the one that opens, writes through io() and commits); the writer
    // thread reads m_fd, which stays open while it runs, and the side threads of copyRangeAt() and
    // writeBytesAt() read m_fd and m_measure.
    QString m_final;
    QString m_temp;
    int m_fd = -1;
    int m_lockFd = -1; // holds the temporary file's lock until it is renamed or deleted
    bool m_measure = false;
    std::int64_t m_pos = 0;      // where io()'s next byte lands
    std::int64_t m_size = 0;     // bytes in the file, written or queued
    std::int64_t m_appended = 0; // bytes placed at m_pos since io()'s last seek, past io()'s own count
    int m_error = 0;
    std::int64_t m_errorAt = 0;
    platform::av::AvIoContextPtr m_io;
    Chunk m_open; // io()'s latest bytes, not queued yet
    bool m_filledChunk = false; // a chunk was filled whole

    std::thread m_writer; // started and joined by the caller's thread
    // Guards the fields below unless said otherwise.
    std::mutex m_lock;
    std::condition_variable m_wake; // the writer: work queued or stop asked
    std::condition_variable m_room; // the muxer: a chunk was written
    std::deque<Chunk> m_queue;      // in file order; the writer owns the front m_writing ones
    std::vector<Chunk> m_spare;     // written chunks kept for reuse
    bool m_stopWriter = false;
    std::size_t m_writing = 0; // the queued chunks the writer is writing
    // Set with m_stopWriter, under m_lock: a writer held by its fault plan goes on. Atomic, as the
    // plan's wait reads it under the plan's own lock.
    std::atomic<bool> m_leaveStall{false};
    std::atomic<int> m_writeError{0};            // errno of the writer's first failed write; no lock
    std::atomic<std::int64_t> m_writeErrorAt{0}; // where it began; stored before m_writeError; no lock
    // The first failed copyRangeAt(): its errno and where its piece began. Cleared by truncate(),
    // which cuts such a copy's bytes away.
    mutable std::mutex m_copyErrorLock;
    mutable int m_copyError = 0;             // guarded by m_copyErrorLock
    mutable std::int64_t m_copyErrorAt = 0; // guarded by m_copyErrorLock
};

// One output container with its streams. Packets come in per stream in decode order with input
// time stamps; write() rebases them by `shift` (100-ns), keeps dts strictly rising and pts >= dts,
// drops audio that overlaps what was already written (a join), and filters the bitstream.
// Called from one thread at a time; no field is shared with another thread (the output file's
// writer thread is the file's own). Its filters and writes fail where `faults` says.
class Muxer
{
public:
    explicit Muxer(const FaultPlan *faults = nullptr) : m_faults(faults), m_file(faults) {}
    ~Muxer();
    Muxer(const Muxer &) = delete;
    Muxer &operator=(const Muxer &) = delete;

    // Sets up the container with one output stream per template (input streams), in order, each
    // through the bitstream filter the container needs: a filter that can't start fails the call.
    // `errorText` must outlive the muxer: a failure to write the file, met by any later call, puts
    // its text there.
    [[nodiscard]] HRESULT create(const AVOutputFormat *format, const QString &path, bool measureOnly,
                                 const std::vector<const AVStream *> &templates, bool keepCodecTags,
                                 const AVFormatContext *source, QString &errorText, bool keepStreamIds = false);
    // Takes a reference of the packet's data; the caller keeps its packet.
    [[nodiscard]] HRESULT write(const AVPacket *packet, int outputStream, AVRational inputTimeBase,
                                std::int64_t shift100ns);
    // Ends a fragment of the output: `planned` holds, per output stream, the length (100-ns) the
    // fragment's kept range gives it, widened to the key frames and groups the copy must keep; 0 (or
    // a missing entry) checks nothing. finish() fails, leaving nothing, when a stream holds less
    // than its fragments planned by more than a group of pictures.
    void endFragment(const std::vector<std::int64_t> &planned);
    [[nodiscard]] HRESULT finish(QString &errorText, const OutputFile::BeforeRename &beforeRename = {});
    void discard();

    bool created() const { return m_ctx != nullptr; }
    int streamCount() const { return static_cast<int>(m_streams.size()); }
    Kind streamKind(int index) const { return m_streams[index].kind; }
    AVCodecID streamCodec(int index) const { return m_streams[index].codec; }
    const AVCodecParameters *streamParameters(int index) const { return m_streams[index].stream->codecpar; }
    std::int64_t bytes() const { return m_file.bytes(); }
    // The size the file will have if it ended now: the header, the packets handed in and an index
    // entry for each (the muxer still holds some packets, and most indexes are written last).
    std::int64_t estimatedSize() const { return m_headerBytes + m_payload + 16 * m_packets; }
    // End of the latest packet written to any stream, 100-ns output time.
    std::int64_t endTime() const { return m_end; }
    const QString &path() const { return m_path; }

private:
    struct Stream
    {
        AVStream *stream = nullptr; // the context's
        platform::av::AvBsfPtr bsf;
        Kind kind = Kind::Other;
        AVCodecID codec = AV_CODEC_ID_NONE;
        std::int64_t lastDts = INT64_MIN; // output time base
        std::int64_t lastEnd = INT64_MIN; // 100-ns output time
        // What the output holds against its plan (100-ns): the span of the current fragment's
        // packets, the spans of the fragments ended and their planned lengths.
        std::int64_t fragmentFirst = INT64_MAX;
        std::int64_t fragmentEnd = INT64_MIN;
        std::int64_t held = 0;
        std::int64_t planned = 0;
        std::int64_t lastKey = INT64_MIN; // the latest key frame's time
        std::int64_t longestGroup = 0;    // the longest span between key frames
        std::int64_t sourceGroup = 0;     // the longest the source's index lists; 0 when unknown
        int pictureBytes = 0; // the least a picture is stuffed to (bytes); 0 for no stuffing
    };
    // The steps of create(): the output streams, the file under the container, the header.
    HRESULT addStream(const AVStream *in, const AVOutputFormat *format, const AVFormatContext *source,
                      bool keepCodecTags, bool keepStreamIds, QString &errorText);
    HRESULT startFilter(Stream &s, const AVStream *in, const char *filterName, const AVFormatContext *source,
                        QString &errorText);
    HRESULT openFile(const AVOutputFormat *format, bool measureOnly, QString &errorText);
    // Puts the timing writer between a program stream and the file when one stream is stuffed;
    // false when it can't be made.
    bool timeProgramStream();
    HRESULT writeHeader(const AVOutputFormat *format, QString &errorText);
    HRESULT writeFiltered(AVPacket *packet, Stream &stream, AVRational timeBase, std::int64_t shift100ns);
    HRESULT failure(int error);
    // The error when a stream holds less than planned; S_OK when none does.
    HRESULT checkPlan(QString &errorText) const;

    const FaultPlan *m_faults;
    QString m_path;
    QString *m_errorText = nullptr; // the caller's, given to create()
    OutputFile m_file;
    platform::av::AvFormatOutputPtr m_ctx; // writes through m_file's AVIO context
    std::vector<Stream> m_streams;
    platform::av::AvPacketPtr m_scratch;
    bool m_headerWritten = false;
    std::int64_t m_end = 0;
    std::int64_t m_headerBytes = 0;
    std::int64_t m_payload = 0;
    std::int64_t m_packets = 0;
    // A program stream's video pictures each carry their time: the stream (-1 for none) and the
    // writer between the muxer and the file that sees to it.
    int m_timedStream = -1;
    std::unique_ptr<ProgramStreamTimes> m_pesTimes;
};

// Silent audio in the codec of an output stream, for fragments whose sound is muted. Its packets
// start at 0 and are rebased by the shift given to each call.
class SilenceEncoder
{
public:
    SilenceEncoder() = default;
    SilenceEncoder(const SilenceEncoder &) = delete;
    SilenceEncoder &operator=(const SilenceEncoder &) = delete;

    // S_FALSE when no encoder makes packets the copied stream's decoder set-up can play.
    [[nodiscard]] HRESULT open(const AVCodecParameters *parameters);
    // Encodes silence up to `until` (100-ns from the fragment's start) into the muxer's stream.
    [[nodiscard]] HRESULT fill(std::int64_t until, Muxer &mux, int outputStream, std::int64_t shift100ns);
    // Encodes up to `end` and drains the encoder.
    [[nodiscard]] HRESULT finish(std::int64_t end, Muxer &mux, int outputStream, std::int64_t shift100ns);

private:
    HRESULT drain(Muxer &mux, int outputStream, std::int64_t shift100ns);

    platform::av::AvCodecContextPtr m_ctx;
    platform::av::AvFramePtr m_frame;
    platform::av::AvPacketPtr m_packet;
    int m_frameSize = 1024;
    std::int64_t m_samples = 0;
};

} // namespace editengine
