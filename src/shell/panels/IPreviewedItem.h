#pragma once

#include <cstdint>

namespace shell {

// The library item the Player tab's preview shows, as the camera switch reads it and moves it to
// the partner camera's file. GUI thread.
class IPreviewedItem
{
public:
    // -1 before the first preview.
    virtual std::int32_t ItemId() const = 0;
    virtual void SetItemId(std::int32_t id) = 0;

protected:
    ~IPreviewedItem() = default;
};

} // namespace shell
