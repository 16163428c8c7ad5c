#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

namespace platform::ui {

// Which set of skin art is in use: the normal one or the larger tablet one (same ids).
enum class SkinMode { Normal, Tablet };

// Skin art by resource id: <root>/<normal|tablet>/<id>.svg (rendered at the size the file
// declares) or <id>.png; animations are <id>.gif. A tablet image falls back to the normal one.
// The root defaults to the "skin" folder beside the program. Images are cached. GUI thread.
class Resources
{
public:
    static void SetRoot(const QString &folder);
    static QString Root();
    static void SetMode(SkinMode mode);
    static SkinMode Mode();

    // The bitmap of an id for the current mode: Format_ARGB32 (straight alpha) when the art has
    // transparent pixels, Format_RGB32 when it is fully opaque; null when the id has no art.
    // Vector art is rendered at PixelRatio() times its declared size and carries that ratio
    // (its logical size is the declared one). Cached per mode, ratio and id.
    static QImage LoadBitmap(int id);
    // The same for a given mode, whichever is current.
    static QImage LoadBitmap(int id, SkinMode mode);
    // The logical size LoadBitmap's image of the id has, read from the art's declared size without
    // rendering it where it can be (vector art that declares a whole-pixel size and parses, and is
    // not being rendered ahead already); empty when the id has no art or its art does not parse or
    // render.
    static QSize LogicalSizeOf(int id);
    // Starts reading the declared size of the id's vector art for the current mode on a worker of
    // the global pool, for a LogicalSizeOf soon after (which reads it itself when no worker has
    // begun yet). Does nothing where LogicalSizeOf would not read it.
    static void PrefetchSize(int id);
    // Starts rendering the art of the id for the mode on a worker thread of the global pool, so
    // that the first LoadBitmap of it takes the finished image (or renders it itself when no
    // worker has begun yet) instead of rendering it then. The image is the one LoadBitmap would
    // render. Does nothing for art already cached or on its way, or for an id without art.
    static void Prefetch(int id, SkinMode mode);
    // Column `index` of `count` equal columns of the art of an id for a mode: the pixels
    // CutStrip(LoadBitmap(id, mode), count)[index] holds, at the same ratio, with only that column
    // rendered where the art is vector art. Rendered alone, its format follows its own pixels as
    // LoadBitmap's does (Format_RGB32 when they are all opaque); cut from the whole art when that
    // is cached already, it keeps the whole's format. Cached per mode, ratio, id and column; null
    // when the id has no art or the column is empty.
    static QImage LoadStripFrame(int id, SkinMode mode, int index, int count);
    // Starts rendering such a column on a worker, as Prefetch does for whole art.
    static void PrefetchStripFrame(int id, SkinMode mode, int index, int count);
    // The application's device pixel ratio rounded up to a whole number (1 without a GUI).
    static int PixelRatio();
    static QIcon LoadIcon(int id);
    // A cursor from the art; the hot spot defaults to the image's centre.
    static QCursor LoadCursor(int id, QPoint hotSpot = QPoint(-1, -1));
    // The art file of an id in one set, without falling back; empty when there is none.
    static QString FileOf(int id, SkinMode mode, const QStringList &suffixes = {});
    static void ClearCache();
};

inline QImage LoadBitmap(int id)
{
    return Resources::LoadBitmap(id);
}

// An animated image by id (<id>.gif) with its frames and delays, stepped by a GUI-thread timer.
class AnimatedImage : public QObject
{
public:
    AnimatedImage() = default;
    ~AnimatedImage() override;

    bool LoadResource(int id);
    bool LoadFile(const QString &path);
    bool IsLoaded() const { return !m_frames.empty(); }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    QImage Frame(int index) const;
    // Delay after a frame in milliseconds (at least 10).
    int DelayMs(int index) const;
    QSize Size() const;

    // Calls onFrame with each frame in turn, looping; does nothing for fewer than two frames.
    void Start(std::function<void(const QImage &, int index)> onFrame);
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    void Stop();
    int CurrentFrame() const { return m_index; }

private:
    void step();

    std::vector<QImage> m_frames;
    std::vector<int> m_delays;
    std::function<void(const QImage &, int)> m_onFrame;
    QTimer *m_timer = nullptr;
    int m_index = 0;
    bool m_paused = false;
};

} // namespace platform::ui
