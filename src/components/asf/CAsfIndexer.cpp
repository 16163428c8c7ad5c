/*
 * Adds a simple index to an existing ASF file from a worker thread. StartIndexing launches
 * IndexFile, where a CAsfReader walks the packets while onWalk turns its events into percentages
 * and hands a cancel back as the walk's answer; keyObjects then reduces the reader's stream index
 * to key frames. The reader is destroyed before the writer opens the same path, and the header is
 * patched last. Results stay library codes until the worker maps them with hresultOf for the
 * sink's final status.
 */
#include "CAsfIndexer.h"

#include "AsfCodes.h"
#include "AsfFormat.h"
#include "AsfWriting.h"
#include "CAsfReader.h"
#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <memory>

using namespace asf;

namespace {

struct ProgressContext
{
    IAsfIndexStatus *sink = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    std::uint64_t fileSize = 0;
    std::uint32_t lastPercent = ~0u;
};

std::uint32_t onWalk(void *context, const std::uint8_t *data, std::size_t size)
{
    auto *progress = static_cast<ProgressContext *>(context);
    // Tested before the size check, so a cancel is answered whatever the event holds; the nonzero
    // answer ends the walk and comes back from IndexRange.
    if (progress->cancel->load())
        return kAsfCancelled;
    if (size < kIndexProgressPositionAt + 8 || progress->fileSize == 0)
        return 0;
    const std::uint64_t position = readLe(data + kIndexProgressPositionAt, 8);
    const auto percent = static_cast<std::uint32_t>(std::min<std::uint64_t>(position * 100 / progress->fileSize, 100));
    if (percent != progress->lastPercent) {
        progress->lastPercent = percent;
        progress->sink->OnStatus(CAsfIndexer::kStatusIndexProgress, S_OK, percent);
    }
    return 0;
}

std::vector<KeyObject> keyObjects(const CAsfReader &reader, std::uint32_t &endMs)
{
    // 0 stands for none, as ReadHeader refuses a stream numbered 0. The first video stream wins;
    // without video the first stream is indexed.
    int stream = 0;
    for (int i = 0; i < reader.GetStreamNumCount() && stream == 0; ++i)
        if (reader.IsVideoStream(reader.GetStreamNum(i)))
            stream = reader.GetStreamNum(i);
    if (stream == 0)
        stream = reader.GetStreamNum(0);
    std::vector<KeyObject> keys;
    // The index reaches the last object found, not the header's duration, which the file may overstate.
    endMs = 0;
    const CStreamIndex *index = reader.GetStreamIndex(stream);
    if (!index || index->GetCount() == 0)
        return keys;
    // A stream stamped far beyond the play is indexed from its first object, as it is played.
    const std::uint32_t offset =
        streamTimeOffset(index->GetTime(0), reader.PlayDuration100ns() / kUnitsPerMs, reader.Preroll());
    for (int i = 0; i < index->GetCount(); ++i) {
        // The inner minimum keeps the unsigned subtraction from wrapping: with an offset of 5000,
        // 8000 becomes 3000 and 4000 becomes 0.
        const std::uint32_t timeMs = index->GetTime(i) - std::min(index->GetTime(i), offset);
        endMs = std::max(endMs, timeMs);
        if (index->IsKeyFrame(i))
            keys.push_back({timeMs, index->GetPacket(i), index->GetPacketCount(i)});
    }
    // buildSimpleIndex needs its keys in time order; those with equal times keep the order they
    // were found in.
    std::stable_sort(keys.begin(), keys.end(), [](const KeyObject &a, const KeyObject &b) { return a.timeMs < b.timeMs; });
    return keys;
}

HRESULT hresultOf(std::uint32_t code)
{
    if (code == kAsfOk)
        return S_OK;
    if (code == kAsfCancelled)
        return S_FALSE;
    return code == kAsfDiskFull ? E_DISK_FULL : E_FAIL;
}

} // namespace

std::uint32_t CAsfIndexer::IndexFile(const QString &path, IAsfIndexStatus *sink, const std::atomic<bool> &cancel)
{
    std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(path), &DeleteAsfReader);
    if (!reader)
        return kAsfNotOpen;
    ProgressContext progress{sink, &cancel, reader->FileSize()};
    reader->HookEventHandler(kAsfEventIndexProgress, &onWalk, &progress);
    // The largest packet number asks for the whole data, which also makes IndexRange look for cut
    // data and for an index contradicting the packets.
    const std::uint32_t walked = reader->IndexRange(0, 0xFFFFFFFFu, 0);
    reader->UnhookAllHandlers();
    if (walked != kAsfOk)
        return walked;
    const std::uint64_t length = reader->FileSize();
    bool indexed = false;
    if (reader->DeclaredDataEnd() > length)
        return kAsfDataCut;
    // The index goes at the end of the file: what is there already must be whole objects.
    const bool appendable = reader->WalkTrailingObjects([&indexed](const ObjectRef &object) {
        // Answering true even after a match keeps the walk going, so the sizes of the remaining
        // objects are checked too.
        indexed = indexed || object.id == kSimpleIndexObjectId;
        return true;
    });
    if (!appendable)
        return kAsfNotAppendable;
    if (indexed)
        return kAsfOk;
    std::uint32_t endMs = 0;
    const std::vector<KeyObject> keys = keyObjects(*reader, endMs);
    if (keys.empty())
        return kAsfNothingReadable;
    // Copied because the reader, which owns the header bytes, is destroyed before writing starts.
    std::vector<std::uint8_t> properties(reader->HeaderBytes().begin() + static_cast<std::ptrdiff_t>(reader->FilePropertiesOffset()),
                                         reader->HeaderBytes().begin() + static_cast<std::ptrdiff_t>(reader->FilePropertiesOffset() + kFilePropertiesSize));
    const std::uint64_t propertiesAt = reader->FilePropertiesOffset();
    const std::vector<std::uint8_t> index = buildSimpleIndex(properties.data() + kObjectHeaderSize, keys, endMs);
    reader.reset();
    if (cancel.load())
        return kAsfCancelled;

    AsfFileWriter writer;
    if (const std::uint32_t code = writer.open(path, false))
        return code;
    // The header changes only after the index is on the disk; until then the file reads as before.
    std::uint32_t code = writer.writeAt(length, index.data(), index.size());
    if (code == kAsfOk)
        code = writer.flush();
    // The last point where a cancel counts; once the header is being written, the flag is no
    // longer read.
    if (code == kAsfOk && cancel.load())
        code = kAsfCancelled;
    if (code == kAsfOk) {
        std::uint8_t *body = properties.data() + kObjectHeaderSize;
        storeLe(body + 16, length + index.size(), 8);
        // Clears the broadcast flag (bit 0) and sets the seekable one (bit 1).
        storeLe(body + 64, (readLe32(body + 64) & ~1u) | 2u, 4);
        code = writer.writeAt(propertiesAt, properties.data(), properties.size());
        if (code == kAsfOk)
            code = writer.flush();
        if (code != kAsfOk) {
            // Put the header back as it was before cutting the index off again.
            storeLe(body + 16, length, 8);
            (void)writer.writeAt(propertiesAt, properties.data(), properties.size());
        }
    }
    if (code != kAsfOk) {
        (void)writer.truncate(length);
        (void)writer.flush();
    }
    return code;
}

HRESULT CAsfIndexer::StartIndexing(const QString &path, IAsfIndexStatus *sink)
{
    if (!sink)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    // A finished thread stays joinable, so another run needs a Join first, even after status 12.
    if (m_thread.joinable())
        return E_UNEXPECTED;
    m_cancel = false;
    m_lastCode = 0;
    m_thread = std::thread([this, path, sink] {
        const std::uint32_t code = IndexFile(path, sink, m_cancel);
        // Stored before the status goes out, so the sink can read LastCode from inside OnStatus.
        m_lastCode = code;
        sink->OnStatus(kStatusStopped, hresultOf(code), code == kAsfOk ? 100 : 0);
    });
    return S_OK;
}

void CAsfIndexer::Cancel()
{
    m_cancel = true;
}

void CAsfIndexer::Join()
{
    std::thread thread;
    {
        std::lock_guard lock(m_lock);
        // Moved out under the lock so that the wait itself does not hold it. The sink must not
        // call Join from OnStatus, which runs on the thread being joined.
        thread = std::move(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

CAsfIndexer::~CAsfIndexer()
{
    Cancel();
    Join();
}
