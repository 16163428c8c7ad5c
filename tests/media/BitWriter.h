#pragma once

#include <cstdint>
#include <vector>

namespace clipwright::test {

// Writes H.264 style bit fields (u(n), ue(v), se(v)) most-significant bit first, for building small
// headers inside tests.
class BitWriter
{
public:
    BitWriter &u(int bits, std::uint64_t value)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit(static_cast<int>((value >> i) & 1u));
        return *this;
    }
    BitWriter &ue(std::uint64_t value)
    {
        const std::uint64_t v = value + 1;
        int len = 0;
        while ((v >> len) > 1)
            ++len;
        u(len, 0);
        return u(len + 1, v);
    }
    BitWriter &se(std::int64_t value)
    {
        return ue(value > 0 ? static_cast<std::uint64_t>(2 * value - 1) : static_cast<std::uint64_t>(-2 * value));
    }
    BitWriter &zeros(int count) { return u(count, 0); }

    // The bytes written so far, the last one padded with a stop bit and zeros (rbsp_trailing_bits).
    std::vector<std::uint8_t> rbsp() const
    {
        BitWriter copy = *this;
        copy.bit(1);
        while (copy.m_used != 0)
            copy.bit(0);
        return copy.m_bytes;
    }

    // A NAL unit after a four-byte start code, with emulation prevention bytes inserted.
    std::vector<std::uint8_t> nalUnit(std::uint8_t header) const
    {
        std::vector<std::uint8_t> out{0, 0, 0, 1, header};
        int zeros = 0;
        for (std::uint8_t b : rbsp()) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    void bit(int b)
    {
        if (m_used == 0)
            m_bytes.push_back(0);
        if (b)
            m_bytes.back() |= static_cast<std::uint8_t>(0x80u >> m_used);
        m_used = (m_used + 1) % 8;
    }

    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

} // namespace clipwright::test
