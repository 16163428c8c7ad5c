/*
 * Reads a file's media type for the split list and, in a separate call, its duration. The first
 * probe starts from an unknown type and stores what it finds in the item; the duration probe
 * starts from that stored type.
 */
#include "tasks/SplitFileProbe.h"

#include "core/Globals.h"
#include "media/CMPAIndexer.h"
#include "media/CMediaTypeChecker.h"
#include "media/IndexFiles.h"
#include "media/ProbeIds.h"

#include <algorithm>

namespace tasks {

ProbeSplitFile MakeSplitFileProbe(bool indexMpegAudio)
{
    return [indexMpegAudio](const QString &path, SplitFileItem &item) {
        // Starts as a failure, so a probe that leaves it unset counts as refused.
        HRESULT hr = E_FAIL;
        const CMediaTypeChecker probe(path, media::FileType::Unknown, &hr, g_ComponentProfile,
                                      media::GetComponentsLocation(), 0, 0);
        if (FAILED(hr) || probe.GetFileType() == media::FileType::Unknown)
            return false;
        item.fileType = probe.GetFileType();
        item.indexPath.clear();
        if (item.fileType == media::FileType::MpegAudio && indexMpegAudio && CMPAIndexer::IsIndexed(path))
            item.indexPath = CMPAIndexer::GetIndexFileName(path);
        return true;
    };
}

std::int64_t MeasureSplitFileDuration(const SplitFileItem &item)
{
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(item.path, item.fileType, &hr, g_ComponentProfile, media::GetComponentsLocation(), 0,
                                  kProbeStreams);
    // A negative duration is reported like an unreadable one: -1 gives 0.
    return FAILED(hr) ? 0 : std::max<std::int64_t>(probe.GetDuration(), 0);
}

} // namespace tasks
