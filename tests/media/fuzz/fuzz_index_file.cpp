// The index file reader (".mlmix" and ".mpaidx") over arbitrary file contents, and the reader
// component's queries over what it read.
#include "mediaindex/CMIxReader.h"
#include "mediaindex/MediaIndex.h"

#include "common/fuzz/FuzzInput.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.mlmix"));
    mediaindex::MediaIndexFile index;
    // The index is queried only after a successful read, with times before, at the start of and at
    // the end of what it covers.
    if (mediaindex::read(path, index) == S_OK) {
        const int stream = index.seekStream();
        for (const std::int64_t time : {std::numeric_limits<std::int64_t>::min(), std::int64_t(0), index.duration})
            (void)index.keyAtOrBefore(stream, time);
    }

    // The same file is then opened a second time, through the component's own interface.
    auto reader = platform::makeCom<CMIxReader>();
    // Most arbitrary input is no index file, so a refusal is a normal end of the run.
    if (FAILED(reader->Open(reinterpret_cast<const char16_t *>(path.utf16()))))
        return 0;
    QString source;
    (void)reader->GetSourcePath(&source);
    std::int32_t streams = 0;
    (void)reader->GetStreamIndexCount(&streams);
    // Runs one past the last stream on purpose, so the range check is reached even with no
    // streams.
    for (std::int32_t n = 0; n <= streams; ++n) {
        platform::ComPtr<IMIxStreamIndex> streamIndex;
        if (FAILED(reader->GetStreamIndex(n, streamIndex.put())) || !streamIndex)
            continue;
        std::int32_t count = 0;
        (void)streamIndex->GetEntryCount(&count);
        // With no entries, count - 1 is -1; count itself is one past the end.
        mediaindex::SeekEntry entry;
        (void)streamIndex->GetEntry(count - 1, &entry);
        (void)streamIndex->GetEntry(count, &entry);
        (void)streamIndex->FindKeyEntry(0, &entry);
        (void)streamIndex->FindKeyEntry(std::numeric_limits<std::int64_t>::max(), &entry);
    }
    return 0;
}
