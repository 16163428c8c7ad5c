#include "tasks/SplitFileProbe.h"

#include "core/Globals.h"
#include "media/CMPAIndexer.h"
#include "media/CMediaTypeChecker.h"
#include "media/IndexFiles.h"

#include <algorithm>

namespace tasks {

namespace {

constexpr MediaFileType kMpegAudio = 3;

} // namespace

ProbeSplitFile MakeSplitFileProbe(bool indexMpegAudio)
{
    return [indexMpegAudio](const QString &path, SplitFileItem &item) {
        HRESULT hr = E_FAIL;
        const CMediaTypeChecker probe(path, 0, &hr, g_ComponentProfile, media::GetComponentsLocation(), 0, 0);
        if (FAILED(hr) || probe.GetFileType() == 0)
            return false;
        item.fileType = probe.GetFileType();
        item.indexPath.clear();
        if (item.fileType == kMpegAudio && indexMpegAudio && CMPAIndexer::IsIndexed(path))
            item.indexPath = CMPAIndexer::GetIndexFileName(path);
        return true;
    };
}

std::int64_t MeasureSplitFileDuration(const SplitFileItem &item)
{
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(item.path, item.fileType, &hr, g_ComponentProfile, media::GetComponentsLocation(), 0,
                                  kProbeStreams);
    return FAILED(hr) ? 0 : std::max<std::int64_t>(probe.GetDuration(), 0);
}

} // namespace tasks
