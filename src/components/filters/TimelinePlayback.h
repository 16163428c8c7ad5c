#pragma once

#include "DecoderRefusals.h"

#include "platform/graph/MediaSample.h"
#include "platform/graph/MediaType.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct KVN_TimeLine;

namespace filters {

// One stretch of a pin's timeline: [start, stop) of a media file placed at `offset`.
struct TimelineSegment
{
    QString path;
    platform::graph::REFERENCE_TIME start = 0;
    platform::graph::REFERENCE_TIME stop = 0;
    platform::graph::REFERENCE_TIME offset = 0;
    bool silent = false;
};

// A project played as decoded streams: the clips of group 0, track 0, one after another. One pin
// per video and audio stream of the first clip (RGB32 pictures in its size, 16-bit PCM in its
// format); clip i feeds its k-th stream of a kind to pin k, else black or silence. Two-camera
// projects get one more video pin for the second camera. Made on the graph's thread; seek and
// read on the streaming thread, never both at once.
class TimelinePlayback
{
public:
    // `refused`: codecs the readers take as having no decoder.
    explicit TimelinePlayback(DecoderRefusals refused = {});
    ~TimelinePlayback();

    // Reads the project; fails when the first clip cannot be opened. `secondCameras` maps a media
    // path to its second camera's file, as the probe found it.
    HRESULT load(const KVN_TimeLine &timeline, const QHash<QString, QString> &secondCameras);

    struct Pin
    {
        QString name;
        platform::graph::MediaType type;
    };
    const std::vector<Pin> &pins() const { return m_pins; }
    platform::graph::REFERENCE_TIME duration() const { return m_duration; }
    // The types of the streams of the project's clips that no decoder takes, each type once.
    const std::vector<platform::graph::MediaType> &undecodableStreams() const { return m_undecodable; }

    // Which pins are connected: the others cost no decoding. Before a seek.
    void setConnected(const std::vector<bool> &connected);
    HRESULT seek(platform::graph::REFERENCE_TIME position);
    // The next sample in time order over the connected pins; S_FALSE at the end. A picture waits
    // while the pin's pictures are all held downstream, until `stop` turns true (then a failure).
    HRESULT read(int *pin, platform::ComPtr<platform::graph::IMediaSample> &sample,
                 const std::function<bool()> &stop = {});

    class Track;

private:
    std::vector<Pin> m_pins;
    std::vector<std::unique_ptr<Track>> m_tracks; // one per pin
    std::vector<bool> m_connected;
    std::vector<platform::graph::MediaType> m_undecodable;
    platform::graph::REFERENCE_TIME m_duration = 0;
    const DecoderRefusals m_refused;
};

// The other camera's file of a two-camera recording's file name ("CAM1" and "CAM2" swapped).
QString otherCameraFileName(const QString &path);

} // namespace filters
