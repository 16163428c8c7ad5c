/*
 * Turns lists of shots into cached pictures on a worker thread. request() drops what is cached,
 * puts the rest in m_pending and starts or wakes run(), which takes one shot at a time, has
 * shoot() make the picture and stores it in m_cache. It then posts m_onReady to the GUI thread,
 * where picture() can fetch the result. The lock is not held while the library works, so callers
 * never wait for a decoder to get at the cache.
 */
#include "ThumbStrip.h"

#include "components/thumbnails/ThumbNailModule.h"
#include "platform/base/PostCall.h"

#include <QLoggingCategory>

#include <malloc.h>

#include <chrono>
#include <cstring>

// Off unless asked for (QT_LOGGING_RULES): a script waits for the strip to have its pictures.
Q_LOGGING_CATEGORY(lcThumbStrip, "clipwright.slider.thumbs", QtInfoMsg)

namespace slider {

namespace {

TNHandle handleOf(void *instance)
{
    return static_cast<TNHandle>(instance);
}

// Pictures kept at most; the oldest keys go first when the cache is full.
constexpr std::size_t kCacheLimit = 2000;

} // namespace

ThumbStrip::ThumbStrip(QObject *context, std::function<void()> onReady, const QString &moduleFolder)
    : m_context(context), m_onReady(std::move(onReady)), m_module(std::make_unique<const ThumbNailModule>(moduleFolder))
{
}

// The worker uses the members, so it has to end before they are destroyed; destroying a
// std::thread that is still joinable would also terminate the program.
ThumbStrip::~ThumbStrip()
{
    stop();
}

bool ThumbStrip::IsAvailable() const
{
    return m_module->IsLoaded();
}

// The size is part of the key, so a changed slot size leads to new pictures. The time, file type
// and index path are not: two shots that differ only in those share one picture.
QString ThumbStrip::keyOf(const Shot &shot)
{
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(shot.path)
        .arg(shot.stream)
        .arg(shot.frame)
        .arg(shot.width)
        .arg(shot.height);
}

void ThumbStrip::request(std::vector<Shot> shots)
{
    if (!IsAvailable())
        return;
    {
        std::lock_guard lock(m_lock);
        std::vector<Shot> wanted;
        for (Shot &shot : shots)
            if (m_cache.find(keyOf(shot)) == m_cache.end())
                wanted.push_back(std::move(shot));
        // Replaces the list even when nothing new is wanted, which cancels older requests. A shot
        // already being made still finishes and is cached.
        m_pending = std::move(wanted);
        // Lets a request after stop() start a fresh worker.
        m_quit = false;
        if (m_pending.empty())
            return;
    }
    // True before the first request and again once stop() has joined the old thread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void ThumbStrip::stop()
{
    {
        std::lock_guard lock(m_lock);
        // Set under the lock so that a worker about to wait cannot miss it. A shot in progress is
        // completed first, so the join may take as long as one picture.
        m_quit = true;
        m_pending.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

QImage ThumbStrip::picture(const Shot &shot) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_cache.find(keyOf(shot));
    return it == m_cache.end() ? QImage() : it->second;
}

bool ThumbStrip::waitIdle(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            // After a picture m_working stays true until run() comes round again, and with nothing
            // pending run() closes the instance before clearing it.
            if (m_pending.empty() && !m_working)
                return true;
        }
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Worker thread only. Clearing the path and stream makes the next shoot() set up the new instance
// from scratch.
void ThumbStrip::closeInstance()
{
    if (m_instance)
        (void)m_module->TNReleaseInstance(handleOf(m_instance));
    m_instance = nullptr;
    m_openPath.clear();
    m_openStream = -2;
}

QImage ThumbStrip::shoot(const Shot &shot)
{
    if (!m_instance)
        m_instance = m_module->TNCreateNewInstance();
    if (!m_instance)
        return QImage();
    const TNHandle h = handleOf(m_instance);
    // The graph is rebuilt only when file, stream or size changes, so further frames of one file
    // reuse the open decoder.
    if (shot.path != m_openPath || shot.stream != m_openStream || shot.width != m_openWidth ||
        shot.height != m_openHeight) {
        (void)m_module->TNDestroyScreenShootGraph(h);
        (void)m_module->TNSetFileName(h, shot.path.toUtf8().constData(), shot.fileType);
        (void)m_module->TNSetIndexFileName(h, shot.indexPath.toUtf8().constData());
        (void)m_module->TNSetActiveVStream(h, shot.stream);
        (void)m_module->TNUseInternalResize(h, 1, shot.width, shot.height, 1);
        (void)m_module->TNSetMode(h, kTNModeBitmap);
        m_openPath = shot.path;
        m_openStream = shot.stream;
        m_openWidth = shot.width;
        m_openHeight = shot.height;
        if (FAILED(m_module->TNRestoreScreenShootGraph(h)))
            return QImage();
    }
    BITMAPINFOHEADER header{};
    std::uint32_t size = 0;
    std::uint8_t *pixels = m_module->TNScreenShot(h, shot.time, &header, &size);
    if (!pixels)
        return QImage();
    // Gets its own copy of the pixels, because the library's buffer is freed before this returns.
    QImage image;
    const int w = header.biWidth;
    const int hgt = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Checks that the buffer holds all rows before copying: 110 by 80 needs 35'200 bytes.
    // Otherwise the image stays null and the buffer is still freed.
    if (w > 0 && hgt > 0 && size >= static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(hgt) * 4u) {
        // 32-bit BGRA rows, top-down: the layout of QImage::Format_RGB32 on little-endian machines.
        image = QImage(w, hgt, QImage::Format_RGB32);
        for (int y = 0; y < hgt; ++y)
            std::memcpy(image.scanLine(y), pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                        static_cast<std::size_t>(w) * 4);
    }
    (void)m_module->TNFreeImageBuffer(h, pixels);
    return image;
}

void ThumbStrip::run()
{
    for (;;) {
        Shot shot;
        {
            std::unique_lock lock(m_lock);
            if (m_pending.empty() && !m_quit && m_instance) {
                // The work is done: the decoder, its full-size pictures and the file are let go
                // until the next request, which opens them again.
                lock.unlock();
                closeInstance();
                // What the decoder's threads freed stays in allocator arenas of their own, where no
                // other thread takes from: it goes back to the system.
                malloc_trim(0);
                continue;
            }
            m_working = false;
            // The condition is tested before sleeping, so a request made while the lock was free
            // is not lost.
            m_wake.wait(lock, [this] { return m_quit || !m_pending.empty(); });
            if (m_quit)
                break;
            shot = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            // The shot may have been in the making when the list was filtered, or be listed twice.
            if (m_cache.find(keyOf(shot)) != m_cache.end())
                continue;
            m_working = true;
        }
        QImage image = shoot(shot);
        ++m_shots;
        bool idle = false;
        {
            std::lock_guard lock(m_lock);
            // Makes room before adding, so the limit holds. The entry dropped is the first in key
            // order, which sorts by the path's text.
            if (m_cache.size() >= kCacheLimit)
                m_cache.erase(m_cache.begin());
            // A picture that failed is kept as a null image so that it is not asked again.
            m_cache[keyOf(shot)] = image;
            idle = m_pending.empty();
        }
        if (idle)
            qCDebug(lcThumbStrip, "thumbnails ready: %d shot", m_shots.load());
        // The callback is copied into the posted call, which therefore does not touch this object
        // if it is gone by then.
        if (m_context)
            platform::PostToGuiThread(m_context.data(), [ready = m_onReady] {
                if (ready)
                    ready();
            });
    }
    closeInstance();
    std::lock_guard lock(m_lock);
    m_working = false;
}

} // namespace slider
