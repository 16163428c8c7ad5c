#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The GPS tracks of the opened file, by name, and the timeline segments they cover. Nothing in the
// program reads a track into it, so it never has data; the view empties it whenever its source or
// preview changes. GUI thread.
class CGpsTrackStore
{
public:
    CGpsTrackStore() = default;
    ~CGpsTrackStore();
    CGpsTrackStore(const CGpsTrackStore &) = delete;
    CGpsTrackStore &operator=(const CGpsTrackStore &) = delete;

    // Frees every track, empties the segments and the current name, and clears the loaded flag.
    void Clear();
    bool HasData() const { return m_loaded != 0; }

private:
    struct Track
    {
        std::vector<std::int64_t> times;
    };
    struct Segment
    {
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };

    std::map<QString, int> m_trackIndexes;
    std::map<QString, std::unique_ptr<Track>> m_tracks;
    QString m_currentTrack;
    std::vector<Segment> m_segments;
    std::uint8_t m_loaded = 0;
};
