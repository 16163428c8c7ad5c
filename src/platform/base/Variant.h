#pragma once

#include "Unknown.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <variant>

namespace platform {

// A byte block passed by reference: valid only for the duration of the call that receives it;
// a callee that keeps the bytes copies them.
struct ByteRef
{
    std::size_t size = 0;
    const void *data = nullptr;

    // Identity, not contents: two references are equal when they name the same bytes.
    friend bool operator==(const ByteRef &, const ByteRef &) = default;
};

// The tagged value that configuration interfaces exchange (VARIANT's role). Copies are deep for
// text and take a reference for interfaces; a ByteRef copy still points at the caller's bytes.
class Variant
{
public:
    enum class Type { Empty, Bool, Int32, UInt32, Int64, Double, Text, Bytes, Interface };

    Variant() = default;
    Variant(bool v) : m_value(v) {}
    Variant(std::int32_t v) : m_value(v) {}
    Variant(std::uint32_t v) : m_value(v) {}
    Variant(std::int64_t v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(const QString &v) : m_value(v) {}
    Variant(const char16_t *v) : m_value(QString::fromUtf16(v)) {}
    Variant(ByteRef v) : m_value(v) {}
    Variant(const ComPtr<IUnknown> &v) : m_value(v) {}

    // A Windows VARIANT_BOOL or any integer read as a flag: non-zero is true, so both 1 and -1 read true.
    static Variant fromBoolWord(std::int32_t word) { return Variant(word != 0); }

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }

    // Truthiness: bool as is, numbers when non-zero, a text when non-empty; false otherwise.
    bool toBool() const;
    // Numeric reads convert between the numeric kinds (and bool); ok is false for other kinds.
    std::int32_t toInt32(bool *ok = nullptr) const;
    std::uint32_t toUInt32(bool *ok = nullptr) const;
    std::int64_t toInt64(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    // The text of a Text value; empty for other kinds.
    QString toText() const;
    ByteRef toBytes() const;
    ComPtr<IUnknown> toInterface() const;

    friend bool operator==(const Variant &a, const Variant &b);

private:
    std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::int64_t, double, QString, ByteRef,
                 ComPtr<IUnknown>>
        m_value;
};

} // namespace platform
