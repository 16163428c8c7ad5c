// The ASF reader's header and packet walk, the search for the streams' first packets, the tape's
// rewrite and the in-place indexer over arbitrary file contents. Any answer is fine; a crash, a hang or a sanitizer
// report is the failure.
#include "common/fuzz/FuzzInput.h"
#include "components/asf/CAsfIndexer.h"
#include "components/asf/CAsfReader.h"
#include "components/asf/AsfStreamStarts.h"
#include "components/asf/CAsfTape.h"

#include <atomic>
#include <cstring>

namespace {

class NoStatus : public IAsfIndexStatus
{
public:
    void OnStatus(std::uint32_t, HRESULT, std::uint32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.wmv"));
    if (CAsfReader *reader = CreateAsfReaderW(path)) {
        (void)reader->GetPlayDuration();
        for (int i = 0; i < reader->GetStreamNumCount(); ++i)
            (void)reader->IsVideoStream(reader->GetStreamNum(i));
        (void)reader->GetHeaderSubObj(CAsfReader::kMarkerKind, 0);
        (void)reader->HasVideoIndex();
        if (reader->IndexRange(0, 0xFFFFFFFFu, 0) == 0)
            for (int i = 0; i < reader->GetStreamNumCount(); ++i)
                if (const CStreamIndex *index = reader->GetStreamIndex(reader->GetStreamNum(i)))
                    (void)index->GetMediaObjNum(index->GetCount() - 1);
        DeleteAsfReader(reader);
    }
    (void)asf::findStreamStarts(
        [&](std::uint64_t offset, void *to, std::size_t count) {
            if (offset > size || count > size - offset)
                return false;
            std::memcpy(to, data + offset, count);
            return true;
        },
        size);
    CAsfTape *tape = CreateAsfTape();
    if (tape->Open(path, 0, 0xFFFFFFFFu) == 0)
        (void)tape->SaveAs(path + QStringLiteral(".out.wmv"));
    DeleteAsfTape(tape);
    NoStatus status;
    const std::atomic<bool> running{false};
    (void)CAsfIndexer::IndexFile(path, &status, running);
    return 0;
}
