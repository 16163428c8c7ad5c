#pragma once

class CMpegPlayerAdv;

namespace shell {

// What the source loader asks of the main view. GUI thread.
class ISourceLoaderPanelHost
{
public:
    // Whether some file of the media library has a partner camera file.
    virtual bool AnyMediaFileHasPartner() const = 0;
    // Whether the editing player reports the stopped state (the view's seam).
    virtual bool IsEditingPlayerStopped(CMpegPlayerAdv &player) = 0;

protected:
    ~ISourceLoaderPanelHost() = default;
};

} // namespace shell
