#pragma once

#include <QPoint>

#include <cstdint>

namespace shell {

// What playback asks of the loaded source's editing player beyond the view's steps: its position
// read, its volume, its picture's zoom and its rate set. Each step does nothing while there is no
// editing player. GUI thread.
class IEditingPlayerPlayback
{
public:
    virtual bool HasEditingPlayer() const = 0;
    // In source time (100-ns); 0 without a player.
    virtual std::int64_t EditingPlayerPosition() const = 0;
    virtual bool EditingPlayerHasAudio() const = 0;
    virtual void SetEditingPlayerVolume(int volume) = 0;
    // The zoom doubled (in) or halved, about a point of the video window.
    virtual void ZoomEditingPlayer(bool in, QPoint anchor) = 0;

protected:
    ~IEditingPlayerPlayback() = default;
};

} // namespace shell
