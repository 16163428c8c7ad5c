#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the cuts that copy a source's bytes into its own container (MP4, Matroska) share: their
// request and result, the source read by offset, the check of what they wrote, and their entry.
// Internal to the engine; worker thread.
namespace editengine {

struct ByteCutRequest
{
    QString source;
    std::int64_t start = 0; // 100-ns from the file's start
    std::int64_t stop = 0;  // 100-ns from the file's start; kEnd for the end of the file
    QString output;
    bool measureOnly = false;
    // A source whose data ends before the time its header tells is cut as far as it goes.
    bool acceptShort = false;
    // Opens the source's streams as the packet copy opens them and tells whether the cut is this
    // copy's: S_OK with the input and its one video stream (which decides where the cut falls),
    // S_FALSE when the packet copy must do it.
    std::function<HRESULT(InputFile *&input, int &video)> open;
};

struct ByteCutResult
{
    std::int64_t origin = 0;   // the first picture's time from the file's start (100-ns)
    std::int64_t duration = 0; // from the first picture to the end of the last (100-ns)
};

// Bytes read from a source, over and over: its memory is kept from one read to the next and is not
// cleared before a read fills it.
class ReadBuffer
{
public:
    std::uint8_t *data() { return m_data.get(); }
    const std::uint8_t *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::uint8_t &operator[](std::size_t i) { return m_data[i]; }
    // Room for `size` bytes; what it held before is lost when it grows.
    void resize(std::size_t size)
    {
        if (size > m_capacity) {
            m_capacity = std::max(size, m_capacity + m_capacity / 2);
            m_data.reset(new std::uint8_t[m_capacity]);
        }
        m_size = size;
    }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The source of a byte copy, open for reads by offset and for the kernel's copies. Its reads fail
// where `faults` says.
class ByteSource
{
public:
    ByteSource(const QString &path, const FaultPlan *faults) : m_path(path), m_faults(faults) {}
    ~ByteSource();
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;

    // S_FALSE when the file can't be opened: the packet copy then tells why.
    [[nodiscard]] HRESULT open();
    int fd() const { return m_fd; }
    // The size when it was opened.
    std::int64_t size() const { return m_size; }
    // `length` bytes from `offset`, fewer where the file ends; a failed read sets `errorText`.
    [[nodiscard]] HRESULT readAt(std::int64_t offset, std::int64_t length, std::vector<std::uint8_t> &out,
                                 QString &errorText) const;
    [[nodiscard]] HRESULT readAt(std::int64_t offset, std::int64_t length, ReadBuffer &out, QString &errorText) const;
    // Appends bytes [offset, offset + length) to `output`; a failure sets `errorText`.
    [[nodiscard]] HRESULT appendTo(OutputFile &output, std::int64_t offset, std::int64_t length,
                                   QString &errorText) const;
    // The text of a source that ends before the size it had when it was opened.
    QString shrankText() const;

private:
    // The bytes that fit in the file of the `length` asked from `offset`.
    std::size_t available(std::int64_t offset, std::int64_t length) const;
    // Fills data[0, size) from `offset`.
    HRESULT readInto(std::int64_t offset, std::uint8_t *data, std::size_t size, QString &errorText) const;

    QString m_path;
    const FaultPlan *m_faults;
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Whether what the output's video and audio hold is what was planned. `origin` is the first
// picture's time, `videoEnd` the end of the last (100-ns, container time); `held` gives, for a
// video or audio stream, how long what was written of it lasts (100-ns), and may bring `to`, the
// end of what is planned of it, nearer.
[[nodiscard]] HRESULT checkByteCutWritten(
    const InputFile &in, const ByteCutRequest &request, std::int64_t fileStart, std::int64_t wanted,
    std::int64_t origin, std::int64_t videoEnd, RunContext &context,
    const std::function<std::int64_t(int stream, Kind kind, std::int64_t &to)> &held, QString &errorText);

// A byte copy's entry: `Run` is made of the request, the context and the error text, and runs with
// the progress; `cuts`, when given, counts the cuts it made. S_FALSE, leaving nothing, when the
// packet copy must cut.
template <class Run>
[[nodiscard]] HRESULT runByteCut(const ByteCutRequest &request, RunContext &context,
                                 const std::function<void(int)> &progress, ByteCutResult &result, QString &errorText,
                                 std::atomic<int> *cuts)
{
    Run cut(request, context, errorText);
    const HRESULT hr = cut.run(progress);
    if (hr != S_OK)
        return hr;
    result = cut.result();
    if (cuts)
        ++*cuts;
    return S_OK;
}

} // namespace editengine
