#pragma once

#include <cstdint>

namespace shell {

// What playback asks of the media library's selection: the previewed item selected, the next item
// taken when a preview ends, and the selection previewed. GUI thread.
class ILibrarySelection
{
public:
    // The item alone selected, and shown so.
    virtual void SelectItem(std::int32_t id) = 0;
    // With exactly one item selected and another after it, that next one is selected instead;
    // false otherwise.
    virtual bool SelectNextItem() = 0;
    virtual void OnSelChanged() = 0;
    virtual void PreviewSelected() = 0;

protected:
    ~ILibrarySelection() = default;
};

} // namespace shell
