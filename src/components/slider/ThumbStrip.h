#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThumbNailModule;

namespace slider {

// The control's thumbnail worker: one thread with one instance of the thumbnail library shoots
// the pictures the strip asks for, newest request list first, and keeps them by file, stream and
// frame. A new request list replaces the pending one (slots scrolled or zoomed away are dropped).
// Once the list is done, and on stopping, the instance is released, so that no decoder or file stays
// open while nothing is asked. Calls from the GUI thread; picture() from any.
class ThumbStrip
{
public:
    struct Shot
    {
        QString path;
        QString indexPath;
        std::int32_t fileType = 0;
        std::int32_t stream = -1;
        std::int64_t time = 0;  // file time of the frame
        std::int64_t frame = 0; // the frame's number, for the cache
        int width = 110;
        int height = 80;
    };

    // moduleFolder: where KVN_ThumbNail.so lies (with a trailing "/"), empty for the program's.
    ThumbStrip(QObject *context, std::function<void()> onReady, const QString &moduleFolder = QString());
    ~ThumbStrip();
    ThumbStrip(const ThumbStrip &) = delete;
    ThumbStrip &operator=(const ThumbStrip &) = delete;

    bool IsAvailable() const;
    // Replaces the pending shots; those already cached are not shot again.
    void request(std::vector<Shot> shots);
    void stop();
    // The cached picture of a shot, null while unknown.
    QImage picture(const Shot &shot) const;
    int shotCount() const { return m_shots.load(); }
    // Waits until every request is shot and the instance released.
    bool waitIdle(int timeoutMs);

private:
    static QString keyOf(const Shot &shot);
    void run();
    QImage shoot(const Shot &shot);
    void closeInstance();

    QPointer<QObject> m_context;
    std::function<void()> m_onReady;
    // Loads the library at its first question or call (IsAvailable() on the GUI thread, before any
    // worker runs).
    const std::unique_ptr<const ThumbNailModule> m_module;

    std::thread m_thread;
    mutable std::mutex m_lock; // guards m_pending, m_cache, m_quit and m_working
    std::condition_variable m_wake;
    std::vector<Shot> m_pending;
    std::map<QString, QImage> m_cache;
    bool m_quit = false;
    bool m_working = false;
    std::atomic<int> m_shots{0};

    // Worker thread only.
    void *m_instance = nullptr;
    QString m_openPath;
    std::int32_t m_openStream = -2;
    int m_openWidth = 0;
    int m_openHeight = 0;
};

} // namespace slider
