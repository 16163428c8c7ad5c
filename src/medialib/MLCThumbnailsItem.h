#pragma once

#include "medialib/IMediaLibIndexingTask.h"
#include "medialib/IThumbnailsTileHost.h"
#include "medialib/ThumbnailCache.h"

#include "controls/CBitmapPainter.h"
#include "media/CMediaTypeChecker.h"

#include "platform/base/Sync.h"
#include "platform/base/Unknown.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Painting.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class MediaLibraryItemInfo;
class QFontMetrics;
class QPainter;
class QWidget;

namespace controls {
class CSkinCheckButton;
}

// One tile of the media library: the row of one file with its name, duration, camera badges and,
// in thumbnails mode, a strip of frame thumbnails; while its file is indexed it holds the job and
// a watcher thread. GUI thread, except the calls the thumbnail worker, the scheduler and the
// watcher make (path, video, job, times, thumbnails), which are safe on any thread. The tile lock
// guards the job, the watcher and painting; it is taken before the item's own lock.
class MLCThumbnailsItem : public controls::CBitmapPainter, public medialib::IIndexingSubject
{
public:
    // The camera badges are children of `badgeParent`, the control's widget.
    MLCThumbnailsItem(medialib::IThumbnailsTileHost *control, QWidget *badgeParent, const QString &path);
    virtual ~MLCThumbnailsItem();
    MLCThumbnailsItem(const MLCThumbnailsItem &) = delete;
    MLCThumbnailsItem &operator=(const MLCThumbnailsItem &) = delete;

    void SetItemInfo(MediaLibraryItemInfo *item);
    MediaLibraryItemInfo *GetItemInfo() const override { return m_item; }

    void AddRect(const QRect &rect, int piece);
    void ClearRects();
    const std::vector<QRect> &GetRects() const { return m_rects; }
    int GetWidth() const { return m_width; }
    void SetWidth(int width);
    const QString &GetPath() const { return m_path; }
    std::int64_t GetDuration() const;
    std::int64_t GetFileSize() const;
    int GetFileType() const;
    bool HasVideo() const;
    bool IsSelected() const;
    void SetSelected(bool on);
    bool IsHot() const { return m_hot; }
    void SetHot(bool on) { m_hot = on; }
    bool IsMarked() const { return m_marked; }
    void SetMarked(bool on) { m_marked = on; }
    void SetNoMarks(bool on) { m_noMarks = on; }

    // ---- thumbnails ----
    static QSize GetThumbnailSize() { return QSize(110, 80); }
    // Slots of the tile's width: width / 110 rounded up, 1..9.
    int GetThumbnailCount() const;
    static int ThumbnailCountForWidth(int width);
    // The nine times at 10..90 % of the duration, or key frames when they are dense enough.
    void GetThumbnailTimes(std::vector<std::int64_t> &out) const;
    static void ThumbnailTimesFor(std::int64_t duration, const std::vector<std::int64_t> &keyFrames,
                                  std::vector<std::int64_t> &out);
    void RefreshThumbnailTimes();
    void FetchThumbnailTimes(std::vector<std::int64_t> &out);
    void LoadShownThumbnails(int n, std::vector<medialib::ThumbnailEntry> &out);
    void StoreThumbnail(std::int64_t time, const QImage &image);
    bool HasThumbnail(std::int64_t time) const;
    void MarkThumbnailsDirty();
    void ResetThumbnails();
    medialib::ThumbnailKey GetCacheKey() const;

    // ---- indexing ----
    void AttachIndexingTask(IMediaLibIndexingTask *task);
    bool HasIndexingTask();
    // 1 the watcher ended within ms, 0 it still runs, -1 there is none.
    int WaitWatcher(std::uint32_t ms);
    // GUI thread: after the watcher ended, the item takes the probe made with the new index and
    // the tile asks for its thumbnails; false when the watcher had not ended since the last call.
    bool TakeIndexingResult();

    // ---- badges and painting ----
    void UpdateCameraButtons();
    void ShowCameraBadges();
    bool AreBadgesShown() const { return m_badgesShown; }
    bool IsBadgeChecked(int badge) const;
    void Paint(QPainter &dc);
    // The text as DrawName shows it in width pixels: whole, shortened around "...", or empty when
    // not even the shortest form fits. Never removes characters before the start of the text.
    static QString ShortenName(const QString &text, const QString &extension, int width, const QFontMetrics &metrics);
    static void DrawName(QPainter &dc, const QRect &rect, COLORREF colour, const QString &text, bool tablet);
    static QString FormatDurationHms(std::int64_t duration);
    static QString FormatDurationMs(std::int64_t duration);

private:
    void WatchIndexing();
    void finishWatch(bool keepIndex, bool cancel);
    void joinWatcher();
    void DrawDurationLabel(QPainter &dc, const QString &text, COLORREF border);
    void DrawIndexingProgress(QPainter &dc, int percent);
    bool isTablet() const;

    medialib::IThumbnailsTileHost *m_control;
    const QString m_path;
    std::vector<QRect> m_rects;
    bool m_hot = false;
    std::atomic<int> m_width{165}; // read by the thumbnail worker
    std::atomic<bool> m_dirty{false};
    std::atomic<bool> m_reload{false};
    std::vector<medialib::ThumbnailEntry> m_shown; // GUI thread
    MediaLibraryItemInfo *m_item = nullptr;
    bool m_marked = false;
    bool m_noMarks = true;
    bool m_badgesShown = false;

    std::recursive_mutex m_tileLock; // guards m_task, m_watcher and painting
    platform::ComPtr<IMediaLibIndexingTask> m_task;
    std::optional<CMediaTypeChecker> m_pendingProbe; // the watcher's, for the GUI thread to take
    bool m_indexingEnded = false;                     // the watcher ended unasked, not yet taken
    std::thread m_watcher;
    std::atomic<bool> m_watcherRunning{false};
    platform::Event m_watcherEnded{platform::Event::Reset::Manual, true};
    std::atomic<bool> m_stopRequest{false};
    QPointer<controls::CSkinCheckButton> m_badge1, m_badge2;
};
