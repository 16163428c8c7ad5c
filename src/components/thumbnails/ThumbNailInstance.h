#pragma once

#include "ThumbNailApi.h"
#include "VideoFrameReader.h"

#include "platform/base/HResult.h"
#include "platform/base/Time.h"
#include "platform/graph/Formats.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace thumbnails {

// One thumbnail library instance: the media to shoot, the shot settings and the pictures handed
// out. Its calls are serialised by its own lock; instances are independent.
class ThumbNailInstance
{
public:
    ThumbNailInstance();
    ~ThumbNailInstance();
    ThumbNailInstance(const ThumbNailInstance &) = delete;
    ThumbNailInstance &operator=(const ThumbNailInstance &) = delete;

    void setSilentPathVars(const QString &profile, std::uint32_t flag);
    void setFileName(const QString &path, std::int32_t fileType);
    void setActiveVideoStream(std::int32_t stream);
    void setOpenWithShareWriteMode(bool on);
    void setIndexFileName(const QString &path);
    void useInternalResize(bool on, std::int32_t width, std::int32_t height, bool keepAspect);
    [[nodiscard]] HRESULT setMode(std::int32_t mode);
    void setNavigateToInterlacedFields(bool on);
    [[nodiscard]] HRESULT restoreGraph();
    void destroyGraph();

    // See TNScreenShot; the buffer is the instance's until freeImage.
    std::uint8_t *screenShot(platform::RefTime time, BITMAPINFOHEADER *header, std::uint32_t *size);
    [[nodiscard]] HRESULT freeImage(std::uint8_t *buffer);

private:
    struct ProjectClip
    {
        QString path;
        QString index;
        platform::RefTime start = 0;  // source time where the clip starts
        platform::RefTime length = 0; // its share of the project's time
    };

    // Opens the media, or the project's clip list; S_OK or S_FALSE (no video) when it can be shot.
    HRESULT openLocked();
    HRESULT loadProject();
    // Opens the file of project clip `clip` unless it is open.
    HRESULT openClip(int clip);
    const AVFrame *pictureAt(platform::RefTime time);
    std::uint8_t *render(const AVFrame &frame, BITMAPINFOHEADER &header, std::uint32_t &size);
    std::uint8_t *handOut(std::vector<std::uint8_t> &&bytes);

    std::mutex m_lock; // guards every member below
    QString m_profile;
    std::uint32_t m_silentFlag = 0;
    bool m_shareWrite = false;
    bool m_interlacedFields = false;
    QString m_path;
    std::int32_t m_fileType = 0;
    QString m_indexPath;
    std::int32_t m_videoStream = -1;
    bool m_resize = false;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_keepAspect = true;
    std::int32_t m_mode = 0;

    bool m_open = false;
    VideoFrameReader m_reader;
    std::vector<ProjectClip> m_clips; // a project's clips end to end; empty for a media file
    bool m_isProject = false;
    int m_openClip = -1; // the project clip whose file the reader holds
    std::set<std::uint8_t *> m_buffers; // handed out, not yet returned
};

} // namespace thumbnails
