#pragma once

#include "AsfCodes.h"
#include "AsfFormat.h"
#include "AsfPacket.h"
#include "CStreamIndex.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QFile;

// Packets read at once by the walks over the data.
inline constexpr std::uint64_t kAsfPacketsPerRead = 256;

// A header sub-object the reader keeps: kind 11 lists script command times (32-bit ms), kind 12
// marker times (64-bit, 100-ns units).
struct AsfHeaderSubObj
{
    int kind = 0;
    std::vector<std::uint64_t> times;
};

// Reads an ASF file: its header (streams, durations, script commands, markers) and, walking its data
// packets, one stream index per stream. Every size and count read from the file is bounded by its
// object and the file's length. One thread at a time; hooked handlers run on the walking thread.
class CAsfReader
{
public:
    static constexpr int kModeRead = 1;
    static constexpr int kScriptCommandKind = 11;
    static constexpr int kMarkerKind = 12;

    explicit CAsfReader(QString path);
    ~CAsfReader();
    CAsfReader(const CAsfReader &) = delete;
    CAsfReader &operator=(const CAsfReader &) = delete;

    // Opens the file (mode 1, reading); false when it cannot be opened.
    bool Open(int mode);
    void Close();
    // Reads and checks the header and finds the data object; false for a malformed one.
    bool ReadHeader();

    // Play duration without the preroll, ms.
    std::uint32_t GetPlayDuration() const;
    // The preroll, ms (the same for every stream).
    std::uint32_t GetBufferWindow(int stream) const;
    int GetStreamNumCount() const { return static_cast<int>(m_streams.size()); }
    int GetStreamNum(int i) const;
    bool IsAudioStream(int streamNumber) const;
    bool IsVideoStream(int streamNumber) const;
    // The header holds a content encryption object (plain or extended): the content is protected.
    bool IsContentProtected() const { return m_protected; }
    // The index-th header sub-object of that kind, or none.
    const AsfHeaderSubObj *GetHeaderSubObj(int kind, int index) const;

    void HookEventHandler(std::uint32_t event, asf::AsfEventHandler handler, void *context);
    void UnhookAllHandlers();

    // Walks the packets first..last (clipped to the file) and fills the stream indexes. Answers 0, the
    // handler's stopping answer, or kAsfDataCut / kAsfBadPacket / kAsfReadFailed / kAsfNotOpen; a walk
    // over all the data answers kAsfBadIndex when a video index object after it contradicts it.
    std::uint32_t IndexRange(std::uint32_t firstPacket, std::uint32_t lastPacket, std::uint32_t flags);
    // The stream index of a stream number after a walk, or none.
    const CStreamIndex *GetStreamIndex(int streamNumber) const;

    // The layout the tape and the indexer work on.
    std::uint64_t HeaderSize() const { return m_headerSize; }
    std::uint64_t DataOffset() const { return m_dataOffset; }       // first packet
    std::uint64_t DeclaredDataEnd() const { return m_declaredDataEnd; }
    std::uint32_t PacketSize() const { return m_packetSize; }
    std::uint64_t FileSize() const { return m_fileSize; }
    std::uint64_t FilePropertiesOffset() const { return m_filePropertiesOffset; }
    std::uint64_t PlayDuration100ns() const { return m_playDuration; }
    std::uint32_t Preroll() const { return m_preroll; }
    const std::vector<std::uint8_t> &HeaderBytes() const { return m_header; }
    // Packets wholly inside the file and the declared data object.
    std::uint64_t ReadablePackets() const;
    // Reads `count` whole packets from `first` into `out`; false on a short read.
    bool ReadPackets(std::uint64_t first, std::uint64_t count, std::vector<std::uint8_t> &out);
    // The bytes of the packet after the readable ones that a cut-off file still holds (0 when none).
    std::uint64_t PartialPacketBytes() const;
    // That packet, zero-filled to the packet size; false on a short read.
    bool ReadPartialPacket(std::vector<std::uint8_t> &out);
    const QString &Path() const { return m_path; }

    // Hands `visit` each object from the end of the declared data to the end of the file until it
    // answers false. True when it stopped there or the objects run whole to the end of the file; false
    // when the data reaches past the end or a size does not fit.
    bool WalkTrailingObjects(const std::function<bool(const asf::ObjectRef &)> &visit);
    // Whether a video stream can be found by time: the file has one and, after its data, a simple index
    // object with entries.
    bool HasVideoIndex();

private:
    struct StreamInfo
    {
        int number = 0;
        bool audio = false;
        bool video = false;
    };
    struct Hook
    {
        std::uint32_t event = 0;
        asf::AsfEventHandler handler = nullptr;
        void *context = nullptr;
    };

    bool readAt(std::uint64_t offset, void *data, std::size_t size);
    bool parseHeaderObject(const asf::ObjectRef &object);
    bool parseStreamProperties(const std::uint8_t *p, std::uint64_t size);
    bool parseScriptCommands(const std::uint8_t *p, std::uint64_t size);
    bool parseMarkers(const std::uint8_t *p, std::uint64_t size);
    std::uint32_t fire(std::uint32_t event, const std::uint8_t *data, std::size_t size);
    void addEntries(const asf::AsfPayload &payload, std::uint32_t packet);
    bool videoIndexesMatchData();
    // The packet an index of that interval must reach at its end (0 when any does).
    std::uint32_t lastKeyPacketBefore(std::uint64_t intervalMs) const;

    QString m_path;
    std::unique_ptr<QFile> m_file;
    std::uint64_t m_fileSize = 0;
    std::vector<std::uint8_t> m_header;
    std::uint64_t m_headerSize = 0;
    std::uint64_t m_filePropertiesOffset = 0;
    std::uint64_t m_playDuration = 0; // 100-ns units, preroll included
    std::uint32_t m_preroll = 0;      // ms
    std::uint32_t m_packetSize = 0;
    bool m_protected = false;
    std::uint64_t m_dataOffset = 0;
    std::uint64_t m_declaredDataEnd = 0;
    std::vector<StreamInfo> m_streams;
    std::vector<AsfHeaderSubObj> m_subObjects;
    std::map<int, CStreamIndex> m_indexes;
    std::vector<Hook> m_hooks;
};

// The library's entry points: an object not yet opened, and one opened with its header read.
CAsfReader *CreateAsfW(const QString &path);
void DeleteAsf(CAsfReader *asf);
// None when the file cannot be opened or its header is malformed.
CAsfReader *CreateAsfReaderW(const QString &path);
void DeleteAsfReader(CAsfReader *reader);
