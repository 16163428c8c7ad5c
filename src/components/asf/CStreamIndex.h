#pragma once

#include <cstdint>
#include <vector>

// The media objects of one stream in file order, as a walk over the data packets found their starts.
// Filled by the reader's walk; read afterwards from any one thread.
class CStreamIndex
{
public:
    struct Entry
    {
        std::uint32_t mediaObjNum = 0;
        std::uint32_t timeMs = 0; // presentation time as the file gives it (preroll included)
        std::uint32_t packet = 0;     // the packet where the object starts
        std::uint32_t lastPacket = 0; // the packet of its last fragment seen
        bool keyFrame = false;
    };

    explicit CStreamIndex(int streamNumber = 0) : m_streamNumber(streamNumber) {}

    int GetStreamNum() const { return m_streamNumber; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Out-of-range positions answer false and 0.
    bool IsKeyFrame(int i) const { return valid(i) && m_entries[static_cast<std::size_t>(i)].keyFrame; }
    std::uint32_t GetMediaObjNum(int i) const { return valid(i) ? m_entries[static_cast<std::size_t>(i)].mediaObjNum : 0; }
    std::uint32_t GetTime(int i) const { return valid(i) ? m_entries[static_cast<std::size_t>(i)].timeMs : 0; }
    std::uint32_t GetPacket(int i) const { return valid(i) ? m_entries[static_cast<std::size_t>(i)].packet : 0; }

    // How many packets the object at i spans.
    std::uint32_t GetPacketCount(int i) const
    {
        return valid(i) ? m_entries[static_cast<std::size_t>(i)].lastPacket - m_entries[static_cast<std::size_t>(i)].packet + 1 : 0;
    }

    void Add(const Entry &entry) { m_entries.push_back(entry); }
    // A later fragment of the last object arrived in `packet`.
    void Extend(std::uint32_t mediaObjNum, std::uint32_t packet)
    {
        if (!m_entries.empty() && m_entries.back().mediaObjNum == mediaObjNum)
            m_entries.back().lastPacket = packet;
    }
    void Clear() { m_entries.clear(); }

private:
    bool valid(int i) const { return i >= 0 && static_cast<std::size_t>(i) < m_entries.size(); }

    int m_streamNumber;
    std::vector<Entry> m_entries;
};
