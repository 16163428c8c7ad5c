#pragma once

namespace controls {

// A tool bar kept by the main view as a member; it never gets a window and has no behaviour.
class CColorToolBar
{
public:
    CColorToolBar() = default;
    ~CColorToolBar() = default;
};

} // namespace controls
