#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include <cstdint>

class MediaLibraryItemInfo;

namespace shell {

// The stream selection as a tab switch rebuilds it for the tab's first file: the earlier choices
// forgotten, a new selection, the tab's remembered preview streams restored, and the preview
// streams the tab's timeline loads with (kind 0 video, 1 audio, 2 subtitles). GUI thread.
class ITabStreams
{
public:
    // The preview stream (-1 none): the dialog's, else the first kept one.
    virtual std::int32_t GetPreviewStreamIndex(int kind) const = 0;
    virtual void ForgetEditingStreamChoices() = 0;
    // A new selection of the item; editChecks enables the edit column; show asks when the item has
    // several streams of a kind and no partner.
    virtual void Build(const MediaLibraryItemInfo &item, bool show, bool editChecks) = 0;
    // The dialog's preview streams set to indexes; false, and nothing done, without a dialog.
    virtual bool RestorePreviewStreams(const PreviewStreamIndexes &indexes) = 0;
    // The players' threads' copy of the preview streams refreshed from the choices.
    virtual void RefreshPreviewStreamCache() = 0;

protected:
    ~ITabStreams() = default;
};

} // namespace shell
