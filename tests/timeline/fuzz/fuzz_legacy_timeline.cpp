// The older single-timeline reader and its conversion over arbitrary file contents.
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/LegacyTimelineRecords.h"

#include "common/fuzz/FuzzInput.h"

// Results are ignored, so an input fails only by a crash, a hang or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.cwp"));
    (void)IsLegacyTimelineFile(path);
    std::vector<KVN_TimeLineGroup> groups;
    (void)LoadLegacyTimelineFile(path, groups);

    // The reader class gets the same file directly, and ReadView runs only after LoadFile has
    // returned S_OK.
    CLegacyTimelineXml reader;
    if (reader.LoadFile(path) == S_OK) {
        KVN_TimeLineView view;
        (void)reader.ReadView(view);
    }
    return 0;
}
