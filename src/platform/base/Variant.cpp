/*
 * Reads a tagged value as the kind the caller wants. The numeric readers go through one template
 * that tries each numeric alternative in turn and reports through ok whether one was found. The
 * text, bytes and interface readers accept their own kind alone and otherwise return an empty
 * result, with no error reported.
 */
#include "Variant.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// ok may be null. On failure the result is zero, so a caller that must tell a real zero from a
// refusal has to pass ok.
template <class T>
T numeric(const auto &value, bool *ok)
{
    if (ok)
        *ok = true;
    if (const bool *b = std::get_if<bool>(&value))
        return static_cast<T>(*b ? 1 : 0);
    if (const std::int32_t *i = std::get_if<std::int32_t>(&value))
        return static_cast<T>(*i);
    if (const std::uint32_t *u = std::get_if<std::uint32_t>(&value))
        return static_cast<T>(*u);
    if (const std::int64_t *l = std::get_if<std::int64_t>(&value))
        return static_cast<T>(*l);
    if (const double *d = std::get_if<double>(&value)) {
        // Integers take the checked branch, which drops the fraction: for int32, 2.9 gives 2,
        // while 3e9 gives 0 with ok false.
        if constexpr (std::is_floating_point_v<T>) {
            return *d;
        } else {
            // Out-of-range and NaN doubles are not numbers of T.
            if (std::isnan(*d) || *d < static_cast<double>(std::numeric_limits<T>::min()) ||
                *d > static_cast<double>(std::numeric_limits<T>::max())) {
                if (ok)
                    *ok = false;
                return T{};
            }
            return static_cast<T>(*d);
        }
    }
    if (ok)
        *ok = false;
    return T{};
}

} // namespace

bool Variant::toBool() const
{
    // Text is tested first because numeric refuses it, which would make a non-empty text read as
    // false.
    if (const QString *s = std::get_if<QString>(&m_value))
        return !s->isEmpty();
    bool ok = false;
    const double v = numeric<double>(m_value, &ok);
    return ok && v != 0.0;
}

std::int32_t Variant::toInt32(bool *ok) const
{
    return numeric<std::int32_t>(m_value, ok);
}

std::uint32_t Variant::toUInt32(bool *ok) const
{
    // A negative int32 keeps its bit pattern, as DWORD parameters carried in a signed slot do.
    if (const std::int32_t *i = std::get_if<std::int32_t>(&m_value)) {
        if (ok)
            *ok = true;
        return static_cast<std::uint32_t>(*i);
    }
    return numeric<std::uint32_t>(m_value, ok);
}

std::int64_t Variant::toInt64(bool *ok) const
{
    return numeric<std::int64_t>(m_value, ok);
}

double Variant::toDouble(bool *ok) const
{
    return numeric<double>(m_value, ok);
}

QString Variant::toText() const
{
    const QString *s = std::get_if<QString>(&m_value);
    return s ? *s : QString();
}

ByteRef Variant::toBytes() const
{
    const ByteRef *b = std::get_if<ByteRef>(&m_value);
    return b ? *b : ByteRef{};
}

ComPtr<IUnknown> Variant::toInterface() const
{
    const ComPtr<IUnknown> *p = std::get_if<ComPtr<IUnknown>>(&m_value);
    return p ? *p : ComPtr<IUnknown>();
}

bool operator==(const Variant &a, const Variant &b)
{
    // The kinds must match as well as the values: an Int32 of 1 differs from a UInt32 of 1.
    return a.m_value == b.m_value;
}

} // namespace platform
