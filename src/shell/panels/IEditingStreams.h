#pragma once

#include <cstdint>
#include <vector>

namespace shell {

// The streams the edit keeps and previews, kind 0 video, 1 audio, 2 subtitles, as the stream
// selection answers them for the saves and the tasks. GUI thread.
class IEditingStreams
{
public:
    // A source is loaded, so the edit has a stream selection.
    virtual bool HasEditingStreamSelection() const = 0;
    // The kept 0-based indexes (streams inside the source): the dialog's; while a source is loaded
    // without one, the choices a caller set, else the first stream of the kind.
    virtual std::vector<std::int32_t> GetEditingStreams(int kind) const = 0;
    // The preview stream (-1 none): the dialog's, else the first kept one.
    virtual std::int32_t GetPreviewStreamIndex(int kind) const = 0;
    virtual bool IsSideFileStream(int kind, int index) const = 0;

protected:
    ~IEditingStreams() = default;
};

} // namespace shell
