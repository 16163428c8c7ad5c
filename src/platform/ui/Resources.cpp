#include "platform/ui/Resources.h"

#include "platform/ui/Painting.h"

#include "platform/base/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QRunnable>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::ui {

namespace {

// A render handed to a worker. Whoever moves it out of Queued renders it: a worker, or the GUI
// thread when it needs the image before any worker began.
struct PendingRender
{
    enum class Stage { Queued, Rendering, Done };
    std::mutex lock;
    std::condition_variable done;
    Stage stage = Stage::Queued; // guarded by lock
    QImage image;                // guarded by lock, set with Done
    QSize size;                  // guarded by lock, set with Done (a size read)
};

// What a pooled task hands back: a rendered image or a size read.
struct TaskResult
{
    QImage image;
    QSize size;
};

struct State
{
    QString root;
    SkinMode mode = SkinMode::Normal;
    QHash<QString, QImage> cache; // key: "mode/ratio/id"
    QHash<QString, std::shared_ptr<PendingRender>> pending; // same keys; not yet in the cache
    QHash<QString, QSize> declaredSizes;                    // by art file
    QHash<QString, std::shared_ptr<PendingRender>> pendingSizes; // by art file; not yet in declaredSizes
};

State &state()
{
    static State s;
    return s;
}

QString setName(SkinMode mode)
{
    return mode == SkinMode::Tablet ? QStringLiteral("tablet") : QStringLiteral("normal");
}

// What of an art file is rendered: column `index` of `count` equal columns, or (count 0) the whole.
struct ArtPart
{
    int index = 0;
    int count = 0;
};

// Column `part` of art whose logical width is `width`, in logical pixels; empty when it has none.
QRect columnOf(int width, int height, ArtPart part)
{
    const int w = width / part.count;
    if (w <= 0 || part.index < 0 || part.index >= part.count)
        return {};
    return QRect(part.index * w, 0, w, height);
}

// Vector art is rendered at its declared size times the ratio and carries that ratio, so that
// it is drawn at its declared logical size with every device pixel of its own. A column is
// rendered alone: the whole art is drawn shifted by whole device pixels onto the column's image, so
// that each of its pixels is the one the whole rendering has there.
QImage render(const QString &file, int ratio, ArtPart part = {})
{
    QImage image;
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            return {};
        const QSize size = renderer.defaultSize();
        if (size.isEmpty())
            return {};
        QRect area(QPoint(0, 0), size);
        if (part.count > 0)
            area = columnOf(size.width(), size.height(), part);
        if (area.isEmpty())
            return {};
        image = QImage(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(-area.left() * ratio, -area.top() * ratio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
        painter.end();
        image.setDevicePixelRatio(ratio);
    } else {
        image = QImage(file);
        if (image.isNull())
            return {};
        if (part.count > 0) {
            const QSize size = LogicalSize(image);
            const QRect area = columnOf(size.width(), size.height(), part);
            if (area.isEmpty())
                return {};
            image = CutBitmapColumns(image, area.left(), area.width());
        }
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < argb.height() && opaque; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        opaque = std::all_of(row, row + argb.width(), [](QRgb p) { return qAlpha(p) == 255; });
    }
    QImage result = opaque ? argb.convertToFormat(QImage::Format_RGB32) : argb;
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

// Renders an art file (or reads its size) for a record on a pooled thread; the pool deletes it after
// run. The work touches no state of Resources: the task holds only its own record.
class RenderTask final : public QRunnable
{
public:
    RenderTask(std::shared_ptr<PendingRender> pending, std::function<TaskResult()> work)
        : m_pending(std::move(pending)), m_work(std::move(work))
    {}

    void run() override
    {
        platform::TakeOver(this);
        {
            const std::lock_guard lock(m_pending->lock);
            if (m_pending->stage != PendingRender::Stage::Queued)
                return;
            m_pending->stage = PendingRender::Stage::Rendering;
        }
        TaskResult result = m_work();
        {
            const std::lock_guard lock(m_pending->lock);
            m_pending->image = std::move(result.image);
            m_pending->size = result.size;
            m_pending->stage = PendingRender::Stage::Done;
        }
        m_pending->done.notify_all();
    }

private:
    const std::shared_ptr<PendingRender> m_pending;
    const std::function<TaskResult()> m_work;
};

void startTask(std::shared_ptr<PendingRender> pending, std::function<TaskResult()> work)
{
    auto *task = new RenderTask(std::move(pending), std::move(work));
    // The pool hands the task over under locks of its own, which the thread sanitizer cannot see.
    platform::HandOver(task);
    QThreadPool::globalInstance()->start(task);
}

// The result of a record a worker has in hand (waited for), or none when the caller took the
// record over before any worker began it and is to do the work itself.
std::optional<TaskResult> takeOver(PendingRender &pending)
{
    std::unique_lock lock(pending.lock);
    if (pending.stage == PendingRender::Stage::Queued) {
        pending.stage = PendingRender::Stage::Rendering; // the worker that comes later skips it
        return std::nullopt;
    }
    // Small work, so the bound is only against a stuck worker.
    if (!pending.done.wait_for(lock, std::chrono::seconds(10),
                               [&pending] { return pending.stage == PendingRender::Stage::Done; }))
        return std::nullopt;
    return TaskResult{pending.image, pending.size};
}

// The width and height of the root element when both are whole pixel numbers (the size the
// renderer takes for such a file) and the whole file is well-formed XML (what the renderer needs
// to take it at all); empty otherwise. Reads the file without building or rendering anything.
QSize declaredSvgSize(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&in);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (!reader.isStartElement() || reader.name() != QLatin1String("svg"))
        return {};
    const QXmlStreamAttributes attributes = reader.attributes();
    bool wide = false;
    bool high = false;
    const int width = attributes.value(QLatin1String("width")).toInt(&wide);
    const int height = attributes.value(QLatin1String("height")).toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0)
        return {};
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? QSize() : QSize(width, height);
}

QString cacheKey(SkinMode mode, int ratio, int id)
{
    return QStringLiteral("%1/%2/%3").arg(static_cast<int>(mode)).arg(ratio).arg(id);
}

QString cacheKey(SkinMode mode, int ratio, int id, ArtPart part)
{
    return cacheKey(mode, ratio, id) + QStringLiteral("#%1/%2").arg(part.index).arg(part.count);
}

// The art file of an id in a mode: a tablet id without art of its own takes the normal one.
QString artFile(int id, SkinMode mode)
{
    QString file = Resources::FileOf(id, mode);
    if (file.isEmpty() && mode == SkinMode::Tablet)
        file = Resources::FileOf(id, SkinMode::Normal);
    return file;
}

// Hands the rendering of an id's art (or a part of it) to a worker, unless it is cached or on its
// way already or the id has no art.
void startRender(const QString &key, int id, SkinMode mode, int ratio, ArtPart part)
{
    State &s = state();
    if (s.cache.contains(key) || s.pending.contains(key))
        return;
    const QString file = artFile(id, mode);
    if (file.isEmpty())
        return;
    auto pending = std::make_shared<PendingRender>();
    s.pending.insert(key, pending);
    startTask(std::move(pending), [file, ratio, part] { return TaskResult{render(file, ratio, part), {}}; });
}

// The cached image of a key, else the one a worker renders for it (taken over when no worker has
// begun it), else one rendered here; cached when not null.
QImage takeOrRender(const QString &key, int id, SkinMode mode, int ratio, ArtPart part)
{
    State &s = state();
    const auto it = s.cache.constFind(key);
    if (it != s.cache.constEnd())
        return *it;
    QImage image;
    bool rendered = false;
    if (const std::shared_ptr<PendingRender> pending = s.pending.take(key)) {
        if (std::optional<TaskResult> result = takeOver(*pending)) {
            image = std::move(result->image);
            rendered = true;
        }
    }
    if (!rendered) {
        const QString file = artFile(id, mode);
        image = file.isEmpty() ? QImage() : render(file, ratio, part);
    }
    if (!image.isNull())
        s.cache.insert(key, image);
    return image;
}

} // namespace

void Resources::SetRoot(const QString &folder)
{
    state().root = folder;
    ClearCache();
}

QString Resources::Root()
{
    if (state().root.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/skin");
    return state().root;
}

void Resources::SetMode(SkinMode mode)
{
    state().mode = mode;
}

SkinMode Resources::Mode()
{
    return state().mode;
}

QString Resources::FileOf(int id, SkinMode mode, const QStringList &suffixes)
{
    const QStringList tried = suffixes.isEmpty() ? QStringList{QStringLiteral("svg"), QStringLiteral("png")} : suffixes;
    const QDir dir(Root() + QLatin1Char('/') + setName(mode));
    for (const QString &suffix : tried) {
        const QString path = dir.filePath(QString::number(id) + QLatin1Char('.') + suffix);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

int Resources::PixelRatio()
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return std::max(1, static_cast<int>(std::ceil(dpr - 1e-6)));
}

QImage Resources::LoadBitmap(int id)
{
    return LoadBitmap(id, state().mode);
}

void Resources::Prefetch(int id, SkinMode mode)
{
    const int ratio = PixelRatio();
    startRender(cacheKey(mode, ratio, id), id, mode, ratio, {});
}

QImage Resources::LoadBitmap(int id, SkinMode mode)
{
    const int ratio = PixelRatio();
    return takeOrRender(cacheKey(mode, ratio, id), id, mode, ratio, {});
}

void Resources::PrefetchStripFrame(int id, SkinMode mode, int index, int count)
{
    const int ratio = PixelRatio();
    if (count <= 0 || state().cache.contains(cacheKey(mode, ratio, id)))
        return;
    const ArtPart part{index, count};
    startRender(cacheKey(mode, ratio, id, part), id, mode, ratio, part);
}

QImage Resources::LoadStripFrame(int id, SkinMode mode, int index, int count)
{
    if (count <= 0)
        return {};
    State &s = state();
    const int ratio = PixelRatio();
    const ArtPart part{index, count};
    const QString key = cacheKey(mode, ratio, id, part);
    if (const auto it = s.cache.constFind(key); it != s.cache.constEnd())
        return *it;
    if (const auto whole = s.cache.constFind(cacheKey(mode, ratio, id)); whole != s.cache.constEnd()) {
        const QSize size = LogicalSize(*whole);
        const QRect area = columnOf(size.width(), size.height(), part);
        return area.isEmpty() ? QImage() : CutBitmapColumns(*whole, area.left(), area.width());
    }
    return takeOrRender(key, id, mode, ratio, part);
}

QSize Resources::LogicalSizeOf(int id)
{
    State &s = state();
    const QString key = cacheKey(s.mode, PixelRatio(), id);
    if (const auto it = s.cache.constFind(key); it != s.cache.constEnd())
        return LogicalSize(*it);
    // Art already on its way is taken rather than read a second time for its size.
    if (s.pending.contains(key))
        return LogicalSize(LoadBitmap(id));
    if (const QString file = artFile(id, s.mode); file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        // Several controls share art: its file is read for its size once (on a worker when asked
        // for ahead).
        auto declared = s.declaredSizes.constFind(file);
        if (declared == s.declaredSizes.constEnd()) {
            std::optional<TaskResult> ahead;
            if (const std::shared_ptr<PendingRender> pending = s.pendingSizes.take(file))
                ahead = takeOver(*pending);
            declared = s.declaredSizes.insert(file, ahead ? ahead->size : declaredSvgSize(file));
        }
        if (!declared->isEmpty())
            return *declared;
    }
    return LogicalSize(LoadBitmap(id));
}

void Resources::PrefetchSize(int id)
{
    State &s = state();
    if (s.cache.contains(cacheKey(s.mode, PixelRatio(), id)))
        return;
    const QString file = artFile(id, s.mode);
    if (!file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) || s.declaredSizes.contains(file) ||
        s.pendingSizes.contains(file))
        return;
    auto pending = std::make_shared<PendingRender>();
    s.pendingSizes.insert(file, pending);
    startTask(std::move(pending), [file] { return TaskResult{{}, declaredSvgSize(file)}; });
}

QIcon Resources::LoadIcon(int id)
{
    const QImage image = LoadBitmap(id);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QCursor Resources::LoadCursor(int id, QPoint hotSpot)
{
    const QImage image = LoadBitmap(id);
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    if (hotSpot.x() < 0 || hotSpot.y() < 0)
        hotSpot = QPoint(LogicalSize(image).width() / 2, LogicalSize(image).height() / 2);
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

void Resources::ClearCache()
{
    // Renders still under way finish into records nobody holds any more.
    state().cache.clear();
    state().pending.clear();
    state().declaredSizes.clear();
    state().pendingSizes.clear();
}

AnimatedImage::~AnimatedImage() = default;

bool AnimatedImage::LoadResource(int id)
{
    QString file = Resources::FileOf(id, Resources::Mode(), {QStringLiteral("gif")});
    if (file.isEmpty())
        file = Resources::FileOf(id, SkinMode::Normal, {QStringLiteral("gif")});
    return !file.isEmpty() && LoadFile(file);
}

bool AnimatedImage::LoadFile(const QString &path)
{
    Stop();
    m_frames.clear();
    m_delays.clear();
    QImageReader reader(path);
    while (reader.canRead()) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        m_frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        m_delays.push_back(std::max(10, reader.nextImageDelay()));
        if (reader.imageCount() > 0 && static_cast<int>(m_frames.size()) >= reader.imageCount())
            break;
    }
    return !m_frames.empty();
}

QImage AnimatedImage::Frame(int index) const
{
    if (index < 0 || index >= FrameCount())
        return {};
    return m_frames[static_cast<std::size_t>(index)];
}

int AnimatedImage::DelayMs(int index) const
{
    if (index < 0 || index >= FrameCount())
        return 0;
    return m_delays[static_cast<std::size_t>(index)];
}

QSize AnimatedImage::Size() const
{
    return m_frames.empty() ? QSize() : m_frames.front().size();
}

void AnimatedImage::Start(std::function<void(const QImage &, int)> onFrame)
{
    if (FrameCount() < 2 || m_timer)
        return;
    m_onFrame = std::move(onFrame);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { step(); });
    m_index = 0;
    if (m_onFrame)
        m_onFrame(m_frames[0], 0);
    if (!m_paused)
        m_timer->start(DelayMs(0));
}

void AnimatedImage::step()
{
    if (m_paused || FrameCount() < 2)
        return;
    m_index = (m_index + 1) % FrameCount();
    if (m_onFrame)
        m_onFrame(m_frames[static_cast<std::size_t>(m_index)], m_index);
    if (m_timer && !m_paused)
        m_timer->start(DelayMs(m_index));
}

void AnimatedImage::SetPaused(bool paused)
{
    if (FrameCount() < 2 || m_paused == paused)
        return;
    m_paused = paused;
    if (m_timer) {
        if (paused)
            m_timer->stop();
        else
            m_timer->start(DelayMs(m_index));
    }
}

void AnimatedImage::Stop()
{
    delete m_timer;
    m_timer = nullptr;
    m_index = 0;
}

} // namespace platform::ui
