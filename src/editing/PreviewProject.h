#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct KVN_TimeLines;

namespace editing {

// One previewed item: its file, index file and probed length (100-ns units).
struct PreviewClipSource
{
    QString path;
    QString indexPath;
    std::int64_t duration = 0;
};

// The temporary project the preview player plays: one timeline, one group, one track whose stream
// numbers are the preview indexes plus 1 (0 none), one whole clip per item in order.
void BuildPreviewProject(const std::vector<PreviewClipSource> &items, const PreviewStreamIndexes &streams,
                         KVN_TimeLines &root);
// The sum of the items' lengths.
std::int64_t PreviewProjectLength(const std::vector<PreviewClipSource> &items);
// Reads the project at path back, gives its first track the preview indexes plus 1 and writes it
// again; the failure of reading or writing otherwise.
[[nodiscard]] HRESULT RewritePreviewProjectStreams(const QString &path, const PreviewStreamIndexes &streams);
// The second-camera flag of a preview: the last item decides, a path holding "CAM2" but not "CAM1".
bool PreviewShowsRearCamera(const std::vector<PreviewClipSource> &items);

// A change of preview stream that arrives while an earlier change is still being applied (its
// waits serve the event loop) is kept and applied once that one is done; of several, the last
// per kind wins with the earliest old index. GUI thread only.
class PreviewChangeQueue
{
public:
    struct Change
    {
        int kind = 0;
        int oldIndex = -1;
        int newIndex = -1;
    };
    using Apply = std::function<void(const Change &)>;

    // Applies the change now, or, while another is being applied, keeps it for afterwards.
    void Submit(const Change &change, const Apply &apply);
    bool IsBusy() const { return m_busy; }

private:
    bool m_busy = false;
    std::vector<Change> m_pending;
};

} // namespace editing
