#pragma once

#include "components/editengine/FaultPlan.h"

#include "platform/base/AvTime.h"
#include "platform/base/HResult.h"

#include <QFile>
#include <QString>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The packets of an MPEG transport stream: their headers, the file read through a window, the
// program tables and the audio frames their PES carry. Internal to the transport stream cut.
namespace editengine {

constexpr int kPacketSize = 188;
constexpr int kPayloadSize = 184;
constexpr int kPatPid = 0;
constexpr int kNullPid = 0x1FFF;
// Read at a time: the cut reads a few packets here and there, and short runs.
constexpr std::int64_t kReadWindow = 128 << 10;
// The program tables are looked for this far into the file.
constexpr std::int64_t kTableSearch = 8 << 20;

inline int pidOf(const std::uint8_t *p)
{
    return ((p[1] & 0x1f) << 8) | p[2];
}
inline bool unitStart(const std::uint8_t *p)
{
    return (p[1] & 0x40) != 0;
}
inline bool hasPayload(const std::uint8_t *p)
{
    return (p[3] & 0x10) != 0;
}
inline bool hasAdaptation(const std::uint8_t *p)
{
    return (p[3] & 0x20) != 0;
}
inline int counterOf(const std::uint8_t *p)
{
    return p[3] & 0x0f;
}
// Offset of the payload in the packet; kPacketSize when it has none or the header is damaged.
inline int payloadOffset(const std::uint8_t *p)
{
    if (!hasPayload(p))
        return kPacketSize;
    const int offset = hasAdaptation(p) ? 5 + p[4] : 4;
    return std::min(offset, kPacketSize);
}

// A PES's times (90 kHz) from the packet that begins it; false without a presentation time.
bool pesTimes(const std::uint8_t *p, std::int64_t &pts, std::int64_t &dts);
inline std::int64_t pesUnits(std::int64_t ts)
{
    return platform::avToUnits(ts, AVRational{1, 90000});
}

// Samples and rate of the audio frame that starts `d`; false for a codec or header not known here.
bool audioFrameSamples(AVCodecID codec, const std::uint8_t *d, int n, int &samples, int &rate);
// Bytes of the audio frame that starts `d`, from its header; 0 for a codec or header not known
// here (a free-format MPEG audio frame, say).
int audioFrameBytes(AVCodecID codec, const std::uint8_t *d, int n);

// The packets of a file, read through a window; its reads fail where `faults` says.
class PacketFile
{
public:
    explicit PacketFile(const FaultPlan *faults = nullptr) : m_faults(faults) {}
    ~PacketFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PacketFile(const PacketFile &) = delete;
    PacketFile &operator=(const PacketFile &) = delete;

    HRESULT open(const QString &path, QString &errorText)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            errorText = QStringLiteral("Can't open \"%1\": %2").arg(path, QString::fromLocal8Bit(strerror(error)));
            return platform::hresultFromErrno(error);
        }
        m_size = ::lseek(m_fd, 0, SEEK_END);
        return m_size < 0 ? platform::hresultFromErrno(errno) : S_OK;
    }
    int fd() const { return m_fd; }
    std::int64_t size() const { return m_size; }
    int error() const { return m_error; }

    // The packet at `offset`; null past the end, on a failed read (error() tells) or where the
    // packet does not begin with the sync byte.
    const std::uint8_t *at(std::int64_t offset)
    {
        if (offset < 0 || offset + kPacketSize > m_size || m_error)
            return nullptr;
        if (offset < m_start || offset + kPacketSize > m_start + static_cast<std::int64_t>(m_window.size())) {
            if (const int planned = plannedReadError(m_faults, offset)) {
                m_error = planned;
                return nullptr;
            }
            m_window.resize(static_cast<std::size_t>(std::min(kReadWindow, m_size - offset)));
            std::size_t done = 0;
            while (done < m_window.size()) {
                const ssize_t n = ::pread(m_fd, m_window.data() + done, m_window.size() - done,
                                          offset + static_cast<std::int64_t>(done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    m_error = n < 0 ? errno : EIO;
                    m_window.clear();
                    return nullptr;
                }
                done += static_cast<std::size_t>(n);
            }
            m_start = offset;
        }
        const std::uint8_t *p = m_window.data() + (offset - m_start);
        return p[0] == 0x47 ? p : nullptr;
    }

private:
    const FaultPlan *m_faults;
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_start = -1;
    std::vector<std::uint8_t> m_window;
    int m_error = 0;
};

// One table section and the packets that carry it.
struct Section
{
    std::vector<std::int64_t> packets;
    std::vector<std::uint8_t> bytes; // from the table id to the end of the CRC
};

// The first complete section on `pid`, from `from` on.
bool firstSection(PacketFile &file, std::int64_t from, int pid, Section &section);

} // namespace editengine
