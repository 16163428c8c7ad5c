#pragma once

#include <cstdint>

class CMpegPlayerAdv;
struct ViewSourceSwitch;

namespace shell {

struct LoadedSource;

// The loaded source as the camera switch reads and steers it: the record, the editing player and
// the source switch's camera flags, and the video stream a switch chooses. GUI thread.
class ICameraSource
{
public:
    virtual const LoadedSource &Source() const = 0;
    virtual CMpegPlayerAdv *GetEditingPlayer() = 0;
    virtual const ViewSourceSwitch &GetSourceSwitchState() const = 0;
    // Whether some media file has a partner camera file.
    virtual bool HasTwoCameraItem() const = 0;
    // True, after the log line, while the source is being changed.
    virtual bool RefuseWhileSourceChanges(const char *operation) const = 0;
    // Whether the layout keeps room for the camera switch; whether a switch runs.
    virtual void SetCameraSwitchVisible(bool visible) = 0;
    virtual void SetCameraSwitchInProgress(bool running) = 0;
    // A media file has just been given a partner camera file.
    virtual void NoteTwoCameraItem() = 0;
    // The video stream a camera switch chose.
    virtual void SetVideoStream(std::int32_t index) = 0;

protected:
    ~ICameraSource() = default;
};

} // namespace shell
