#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include <optional>

namespace shell {

// The stream selection as the Player tab's preview plays it: the dialog's preview streams read,
// kept and restored across the tab's showings, and the copy the players' threads read. GUI thread,
// except where a method says otherwise.
class IPreviewStreams
{
public:
    // A selection exists and holds an item's streams.
    virtual bool HasData() const = 0;
    // The dialog's preview streams; none without a dialog.
    virtual std::optional<PreviewStreamIndexes> GetDialogPreviewStreams() const = 0;
    // The dialog's preview streams set to indexes; false, and nothing done, without a dialog.
    virtual bool RestorePreviewStreams(const PreviewStreamIndexes &indexes) = 0;
    // The players' threads' copy refreshed from the choices; read from any thread.
    virtual void RefreshPreviewStreamCache() = 0;
    virtual int CachedPreviewStream(int kind) const = 0;

protected:
    ~IPreviewStreams() = default;
};

} // namespace shell
