#pragma once

#include "AsfCodes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CAsfReader;
namespace asf {
struct AsfPayload;
}

// Writes a new ASF file from the readable packets of another: whole media objects only, every video
// stream starting at a key frame and going on after a loss only from the next one, each stream's objects
// numbered on without gaps, the header's sizes,
// packet count and durations set to what was written, and an index object. One thread at a time;
// hooked handlers run on the thread of SaveAs.
class CAsfTape
{
public:
    CAsfTape();
    ~CAsfTape();
    CAsfTape(const CAsfTape &) = delete;
    CAsfTape &operator=(const CAsfTape &) = delete;

    // Opens the source; the packet range is kept for the interface and every packet is read.
    std::uint32_t Open(const QString &path, std::uint32_t firstPacket, std::uint32_t lastPacket);
    // The times to keep, ms from the start of play (GetDuration's scale); an end at GetDuration or past
    // it keeps everything to the end of the data.
    std::uint32_t Range(std::uint32_t startMs, std::uint32_t endMs);
    std::uint32_t GetDuration() const;
    // 0, a handler's stopping answer or the library's code; a target left unfinished is removed.
    std::uint32_t SaveAs(const QString &target);

    void HookEventHandler(std::uint32_t event, asf::AsfEventHandler handler, void *context);
    void UnhookAllHandlers();

private:
    struct Plan;
    std::uint32_t plan(Plan &plan);
    std::uint32_t write(const QString &target, const Plan &plan, bool &created);
    // Tells the handlers the time reached and the packets read so far over both passes.
    std::uint32_t progress(std::uint32_t timeMs, std::uint64_t packetsDone);
    // The packets read: the whole ones, then the one the file's end cuts, zero-filled.
    std::uint64_t packetCount() const;
    bool readPackets(std::uint64_t first, std::uint64_t count, std::vector<std::uint8_t> &out);
    // Whether a payload lies wholly within what the file holds.
    bool payloadHeld(std::uint64_t packet, const asf::AsfPayload &payload) const;

    std::unique_ptr<CAsfReader> m_reader;
    std::uint32_t m_startMs = 0;
    std::uint32_t m_endMs = 0xFFFFFFFFu;
    std::vector<std::pair<asf::AsfEventHandler, void *>> m_handlers;
};

CAsfTape *CreateAsfTape();
void DeleteAsfTape(CAsfTape *tape);
