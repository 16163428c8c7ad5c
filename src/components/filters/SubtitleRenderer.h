#pragma once

#include "platform/graph/Interfaces.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>

namespace filters {

// How the player overrides the look of subtitles.
struct SubtitleLook
{
    bool placement = false; // the text's bottom centre at (x, y) per cent of the picture
    std::int32_t x = 50;
    std::int32_t y = 90;
    std::uint32_t color = 0xFFFFFFFF; // COLORREF 0x00BBGGRR; 0xFFFFFFFF keeps the stream's
    bool font = false;
    std::array<std::uint8_t, 92> logFont{}; // LOGFONTW
};

// The subtitles of one stream or side file, decoded by FFmpeg's subtitle decoders and drawn onto
// 32-bit BGRA pictures: text through libass, VobSub pictures blended as decoded. Any thread; the
// object guards itself.
class SubtitleRenderer
{
public:
    SubtitleRenderer();
    ~SubtitleRenderer();

    // Takes a subtitle stream of this media type; false for a type no decoder takes.
    bool openStream(const AM_MEDIA_TYPE &type);
    // Reads every subtitle of a side file; text that is not UTF-8 is read as Windows-1252.
    HRESULT loadSideFile(const QString &path);
    void close();
    // One packet of the stream; times in media time.
    void addPacket(const std::uint8_t *data, std::size_t size, platform::graph::REFERENCE_TIME start,
                   platform::graph::REFERENCE_TIME stop);
    // Forgets the stream's subtitles (a seek delivers them again); side files keep theirs.
    void flush();
    void setLook(const SubtitleLook &look);
    // Draws the subtitles shown at `mediaTime` onto the picture.
    void render(std::uint8_t *bgra, int width, int height, int stride, platform::graph::REFERENCE_TIME mediaTime);

    // Whether it holds a stream or a side file.
    bool active();

private:
    struct State;
    std::mutex m_mutex; // guards m_state
    std::unique_ptr<State> m_state;
};

} // namespace filters
