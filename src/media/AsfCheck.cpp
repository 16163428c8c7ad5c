/*
 * Checks an indexed ASF file against a few rules and returns a single code, which the last rule
 * that finds something decides.
 */
#include "AsfCheck.h"

#include "components/asf/CAsfReader.h"
#include "components/asf/CStreamIndex.h"

std::uint32_t checkAsfStreams(const std::vector<AsfCheckStream> &streams, const AsfHeaderSubObj *markers,
                              const AsfHeaderSubObj *scriptCommands, std::uint32_t bufferWindowMs)
{
    std::uint32_t code = kAsfCheckOk;
    for (const auto &stream : streams)
        if (stream.index && stream.index->GetCount() > 1 && stream.video && !stream.index->IsKeyFrame(0))
            code = kAsfCheckVideoNotKeyFirst;
    // Marker times are divided down from 100 ns units, while script command times are compared as
    // milliseconds: with a 3000 ms window a marker at 29,999,999 becomes 2999 and is reported, one
    // at 30,000,000 is not.
    if (markers)
        for (const std::uint64_t time : markers->times)
            if (time / 10'000 < bufferWindowMs)
                code = kAsfCheckTimeInBufferWindow;
    if (scriptCommands)
        for (const std::uint64_t time : scriptCommands->times)
            if (time < bufferWindowMs)
                code = kAsfCheckTimeInBufferWindow;
    for (const auto &stream : streams) {
        if (!stream.index || stream.index->GetCount() <= 1)
            continue;
        // Object numbers are bytes: +1 goes on; the first other step ends the stream's walk, and only
        // a +2 step (one object lost) is let pass.
        for (int i = 1; i < stream.index->GetCount(); ++i) {
            // The mask lets the numbers wrap: 255 to 0 is a step of 1. A repeated number is step 0
            // and 8 to 5 is step 253, so both are reported as lost objects.
            const std::uint32_t step = (stream.index->GetMediaObjNum(i) - stream.index->GetMediaObjNum(i - 1)) & 0xFF;
            if (step == 1)
                continue;
            if (step != 2)
                code = kAsfCheckLostObjects;
            break;
        }
    }
    return code;
}
