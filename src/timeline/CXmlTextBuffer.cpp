/*
 * Collects document bytes in a vector whose size is the capacity, while a separate length marks
 * how much is in use. Append extends the buffer; comparing, copying, saving and reading as text
 * stop at the length, so spare capacity has no effect on them.
 */
#include "timeline/CXmlTextBuffer.h"

#include "timeline/FileWrite.h"

#include <algorithm>
#include <cstring>

CXmlTextBuffer::CXmlTextBuffer() : m_data(kGrowth, 0) {}

CXmlTextBuffer::CXmlTextBuffer(const CXmlTextBuffer &other)
    : m_data(other.m_data.begin(), other.m_data.begin() + other.m_length), m_length(other.m_length)
{}

CXmlTextBuffer &CXmlTextBuffer::operator=(const CXmlTextBuffer &other)
{
    if (this != &other) {
        m_data.assign(other.m_data.begin(), other.m_data.begin() + other.m_length);
        m_length = other.m_length;
    }
    return *this;
}

bool CXmlTextBuffer::Append(const void *bytes, std::uint32_t n)
{
    const std::uint32_t capacity = GetCapacity();
    // Reaching the capacity exactly also grows: 1000 bytes plus 24 in a buffer of 1024 gives 2048.
    // A block larger than one step sets the size itself, so 5000 bytes into a new buffer give
    // 5000.
    if (std::uint64_t(m_length) + n >= capacity) {
        const std::uint64_t grown =
            std::max<std::uint64_t>(std::uint64_t(capacity) + kGrowth, std::uint64_t(m_length) + n);
        m_data.resize(grown, 0); // throws when the size cannot be had, as any allocation
    }
    if (n > 0)
        std::memcpy(m_data.data() + m_length, bytes, n);
    m_length += n;
    return true;
}

bool CXmlTextBuffer::operator==(const CXmlTextBuffer &other) const
{
    return m_length == other.m_length && std::equal(m_data.begin(), m_data.begin() + m_length, other.m_data.begin());
}

bool CXmlTextBuffer::SaveToFile(const QString &path) const
{
    return timeline::writeFileReplacing(path, QByteArray(m_data.data(), m_length)) == S_OK;
}

QString CXmlTextBuffer::GetText() const
{
    // Halving drops an odd last byte: 5 bytes give 2 units.
    QString text(m_length / 2, Qt::Uninitialized);
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_data.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text;
}
