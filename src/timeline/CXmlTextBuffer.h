#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A timelines document held in memory: its UTF-16LE bytes (with the mark FF FE first when the
// writer was asked for it). The view keeps one per editing tab and compares it byte for byte with
// the last backup. Owned by its creator; one thread at a time.
class CXmlTextBuffer
{
public:
    static constexpr std::uint32_t kGrowth = 1024;

    CXmlTextBuffer();
    CXmlTextBuffer(const CXmlTextBuffer &other);
    // Copies the other's bytes; the capacity becomes exactly the other's length.
    CXmlTextBuffer &operator=(const CXmlTextBuffer &other);

    // Appends n bytes; the capacity grows by at least kGrowth whenever length + n reaches it.
    bool Append(const void *bytes, std::uint32_t n);

    // Equal when the lengths and the bytes in use are equal, whatever the capacities.
    bool operator==(const CXmlTextBuffer &other) const;
    bool operator!=(const CXmlTextBuffer &other) const { return !(*this == other); }

    // Replaces the file at `path` with the bytes in use. The old file stays untouched until the
    // new one is complete; false when anything failed.
    bool SaveToFile(const QString &path) const;

    std::uint32_t GetLength() const { return m_length; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_data.size()); }
    const char *GetData() const { return m_data.data(); }
    // The bytes in use as text: GetLength() / 2 UTF-16 units, a leading mark included.
    QString GetText() const;

private:
    std::vector<char> m_data; // capacity bytes, zero beyond m_length
    std::uint32_t m_length = 0;
};
