/*
 * Draws one tile of the media library and keeps its pictures, camera badges and index job in step
 * with its item. Thumbnail times are first put in the control's cache with null images; a later
 * store fills in a picture and asks for a repaint, and Paint rereads the cache when the flags tell
 * it to. An attached index task is polled by a watcher thread, which leaves its outcome under the
 * tile lock for TakeIndexingResult to apply on the GUI thread. The watcher needs that lock to
 * finish, so it must be joined with the lock free, before the task is replaced or the tile goes.
 */
#include "medialib/MLCThumbnailsItem.h"

#include "media/ProbeIds.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "controls/CSkinCheckButton.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"

#include "platform/ui/Painting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr COLORREF kControlBackground = 0x313131;
// COLORREF holds its channels as 0x00BBGGRR, so this is red 0x34, green 0x5E, blue 0xBE: a blue,
// not an orange.
constexpr COLORREF kProgressColour = 0xBE5E34;

QColor colour(COLORREF c)
{
    return platform::ui::ColorFromRef(c);
}

// Adds to (or takes from) each channel without carrying into the next one.
COLORREF addToChannels(COLORREF c, int delta)
{
    // Clamping each channel keeps it in 0 to 255: 0x39 plus 5 gives 0x3E, while 0xF5 plus 20 stops
    // at 0xFF.
    const auto channel = [delta](int value) { return static_cast<std::uint8_t>(std::clamp(value + delta, 0, 255)); };
    return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

QFont nameFont(bool tablet)
{
    QFont font(QStringLiteral("Arial"));
    // The tablet size is twice the normal one, matching the factor s = 2 that Paint and AddRect
    // apply to their offsets.
    font.setPixelSize(tablet ? 24 : 12);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

MLCThumbnailsItem::MLCThumbnailsItem(medialib::IThumbnailsTileHost *control, QWidget *badgeParent,
                                     const QString &path)
    : m_control(control), m_path(path)
{
    // A tile without a control gets no badges, which is why the other methods test the badge
    // pointers before use.
    if (!control)
        return;
    const QString tip = GetLocalizedString(QStringLiteral("spl_stream_selection_ed_stream_editing"),
                                           QStringLiteral("Enable/disable stream for editing"));
    for (auto [slot, bitmap] : {std::pair{&m_badge1, 610}, std::pair{&m_badge2, 611}}) {
        auto *badge = new controls::CSkinCheckButton(badgeParent);
        badge->Create(QString(), QRect(), 0, false);
        badge->SetBitmap(bitmap, true);
        badge->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
        badge->SetTooltipText(tip);
        badge->SetBkColor(kControlBackground);
        badge->Enable(false);
        *slot = badge;
    }
}

MLCThumbnailsItem::~MLCThumbnailsItem()
{
    // The watcher takes the tile lock to finish: it is asked to stop and waited for unlocked.
    m_stopRequest = true;
    // The control and this object must both outlive the watcher, which calls m_control and writes
    // members up to its last statement.
    joinWatcher();
    // A watcher that ended just now may have queued the tile again.
    if (m_control)
        m_control->DropThumbnailRequests(this);
    delete m_badge1.data();
    delete m_badge2.data();
    std::lock_guard lock(m_tileLock);
    m_task.reset();
}

// The item is only pointed to and is not deleted here. The checks are set before the badges are
// shown, so that they do not appear with the previous item's state. A null item adds no thumbnail
// times, leaves the checks as they were and hides the badges.
void MLCThumbnailsItem::SetItemInfo(MediaLibraryItemInfo *item)
{
    m_item = item;
    RefreshThumbnailTimes();
    UpdateCameraButtons();
    ShowCameraBadges();
}

// A piece index already in the list replaces that rectangle; another value, such as -1 or the
// current size, appends one. The badges follow the first piece, so they are placed anew on each
// call.
void MLCThumbnailsItem::AddRect(const QRect &rect, int piece)
{
    if (piece >= 0 && piece < static_cast<int>(m_rects.size()))
        m_rects[static_cast<std::size_t>(piece)] = rect;
    else
        m_rects.push_back(rect);
    if (!m_control || m_rects.empty() || !m_badge1 || !m_badge2)
        return;
    // The badges sit at the header's right end, 13 pixels apart; narrow tiles fold them away.
    const QRect r = m_rects.front();
    // The rectangles are in unscrolled coordinates while the badges are child widgets, so the
    // scroll position is taken off here and Paint adds it back.
    const int v = m_control->GetScrollPos();
    // The offsets grow with the tablet scale, so that the badges keep clear of the duration.
    const int s = m_control->IsTabletMode() ? 2 : 1;
    const int bw = m_badge2->FrameWidth() > 0 ? m_badge2->FrameWidth() : 22;
    const int bh = m_badge2->FrameHeight() > 0 ? m_badge2->FrameHeight() : 14;
    const int top = r.top() - v + 7 * s;
    // QRect::right() is the last pixel inside, hence the + 1. At scale 1 a tile from 0 that is 200
    // wide gives 139, which leaves 61 pixels for the duration; badge 2, 22 wide, then starts at
    // 117 and badge 1 at 82.
    const int right2 = r.width() < 155 * s ? r.right() + 1 - 2 * s : r.right() + 1 - 61 * s;
    QRect badge2(right2 - bw, top, bw, bh);
    // Folding sets the width to 0 but keeps a position, since badge 1 is placed from badge 2 and
    // the name in Paint ends at badge 1. With badges 22 wide, badge 2 folds below 105 and badge 1
    // below 83.
    if (r.width() < 105)
        badge2 = QRect(right2, top, 0, bh);
    QRect badge1(badge2.left() - 13 * s - bw, top, bw, bh);
    if (r.width() < 105 - bw)
        badge1 = QRect(badge2.left() - 13 * s, top, 0, bh);
    // Geometry is set only when it differs, so repeated layout passes do not move the widgets for
    // nothing.
    if (m_badge2->geometry() != badge2)
        m_badge2->setGeometry(badge2);
    if (m_badge1->geometry() != badge1)
        m_badge1->setGeometry(badge1);
}

void MLCThumbnailsItem::ClearRects()
{
    m_rects.clear();
}

void MLCThumbnailsItem::SetWidth(int width)
{
    // The upper limit is nine thumbnail steps of 110 pixels, the most that ThumbnailCountForWidth
    // returns. The comparison uses the clamped value, so going from 1000 to 1200 marks nothing
    // dirty.
    const int clamped = std::clamp(width, 40, 990);
    if (clamped != m_width)
        m_dirty = true;
    m_width = clamped;
}

std::int64_t MLCThumbnailsItem::GetDuration() const
{
    // The unit is 100 ns, as the formatters' divisors show; a tile without an item counts as 0
    // long.
    return m_item ? m_item->m_probe.GetDuration() : 0;
}

std::int64_t MLCThumbnailsItem::GetFileSize() const
{
    return m_item ? m_item->m_fileSize : 0;
}

int MLCThumbnailsItem::GetFileType() const
{
    return m_item ? m_item->m_probe.GetFileType() : media::FileType::Unknown;
}

bool MLCThumbnailsItem::HasVideo() const
{
    return m_item && !m_item->m_probe.GetVideoSubtype().isNull();
}

bool MLCThumbnailsItem::IsSelected() const
{
    if (!m_item)
        return false;
    // An item and its partner act as one selection: either one being set is enough here, and
    // SetSelected writes both so that they do not drift apart.
    return m_item->m_state != 0 || (m_item->m_partner && m_item->m_partner->m_state != 0);
}

void MLCThumbnailsItem::SetSelected(bool on)
{
    if (!m_item)
        return;
    m_item->m_state = on ? 1 : 0;
    if (m_item->m_partner)
        m_item->m_partner->m_state = on ? 1 : 0;
}

// ---- thumbnails ----

int MLCThumbnailsItem::ThumbnailCountForWidth(int width)
{
    const int clamped = std::clamp(width, 40, 990);
    // Rounds up, so a partly visible thumbnail counts too: width 110 gives 1, 111 gives 2 and 990
    // gives 9.
    return std::clamp((clamped + 109) / 110, 1, 9);
}

int MLCThumbnailsItem::GetThumbnailCount() const
{
    return ThumbnailCountForWidth(m_width);
}

// Yields nine times, at 10 to 90 percent of the duration. If the first two key frames lie less
// than a tenth of the duration apart, key frames at those percentages of the list are used: with
// 50 of them, the indices are 5, 10 up to 45. The index stays below the list size because the
// percentage stops at 90. A zero duration gives nine zeros.
void MLCThumbnailsItem::ThumbnailTimesFor(std::int64_t duration, const std::vector<std::int64_t> &keyFrames,
                                          std::vector<std::int64_t> &out)
{
    out.clear();
    const bool denseKeys = keyFrames.size() > 1 && keyFrames[1] - keyFrames[0] < duration / 10;
    for (int p = 10; p <= 90; p += 10) {
        if (denseKeys)
            out.push_back(keyFrames[keyFrames.size() * static_cast<std::size_t>(p) / 100]);
        else
            out.push_back(static_cast<std::int64_t>(static_cast<double>(p) / 100.0 * static_cast<double>(duration)));
    }
}

void MLCThumbnailsItem::GetThumbnailTimes(std::vector<std::int64_t> &out) const
{
    out.clear();
    if (!m_item)
        return;
    // The probe keeps no key-frame list, so the times are the plain percentages of the duration.
    ThumbnailTimesFor(GetDuration(), {}, out);
}

medialib::ThumbnailKey MLCThumbnailsItem::GetCacheKey() const
{
    // A missing control or a negative stream number counts as stream 0. Storing and looking up
    // both build their key here, so they must keep agreeing.
    const int stream = m_control ? m_control->GetThumbnailStream() : 0;
    return {m_path, std::max(stream, 0)};
}

void MLCThumbnailsItem::RefreshThumbnailTimes()
{
    if (!m_control)
        return;
    std::vector<std::int64_t> times;
    GetThumbnailTimes(times);
    medialib::ThumbnailCache &cache = m_control->GetThumbnailCache();
    const medialib::ThumbnailKey key = GetCacheKey();
    // A null image records a time whose picture is still to come. The test keeps a picture already
    // loaded from being put again as null when the times are refreshed.
    for (const std::int64_t time : times)
        if (!cache.HasThumbnailTime(key, time))
            cache.PutThumbnail(key, time, QImage());
}

void MLCThumbnailsItem::LoadShownThumbnails(int n, std::vector<medialib::ThumbnailEntry> &out)
{
    // Cleared before the cache is read, so that a picture stored meanwhile sets it again and the
    // next paint picks it up.
    m_reload = false;
    out.clear();
    if (m_control)
        m_control->GetThumbnailCache().GetThumbnails(GetCacheKey(), n, out);
}

// Asks the cache with the same key and count as the paint does, so the times returned are those of
// the thumbnails the current width shows.
void MLCThumbnailsItem::FetchThumbnailTimes(std::vector<std::int64_t> &out)
{
    out.clear();
    std::vector<medialib::ThumbnailEntry> entries;
    if (m_control)
        m_control->GetThumbnailCache().GetThumbnails(GetCacheKey(), GetThumbnailCount(), entries);
    for (const medialib::ThumbnailEntry &entry : entries)
        out.push_back(entry.first);
}

void MLCThumbnailsItem::StoreThumbnail(std::int64_t time, const QImage &image)
{
    if (!m_control)
        return;
    m_control->GetThumbnailCache().PutThumbnail(GetCacheKey(), time, image);
    // Both flags are needed: m_dirty makes Paint look at its pictures, and m_reload makes it
    // reread them although their number has not changed.
    m_reload = true;
    m_dirty = true;
    m_control->RequestRepaint();
}

bool MLCThumbnailsItem::HasThumbnail(std::int64_t time) const
{
    return m_control && m_control->GetThumbnailCache().HasThumbnailBitmap(GetCacheKey(), time);
}

// The pictures on display stay until the next paint replaces them; ResetThumbnails drops them at
// once.
void MLCThumbnailsItem::MarkThumbnailsDirty()
{
    m_reload = true;
    m_dirty = true;
}

void MLCThumbnailsItem::ResetThumbnails()
{
    m_shown.clear();
    m_reload = true;
    m_dirty = true;
}

// ---- indexing ----

void MLCThumbnailsItem::AttachIndexingTask(IMediaLibIndexingTask *task)
{
    // A watcher of an earlier job ends first (it cancels that job).
    if (m_watcherRunning) {
        m_stopRequest = true;
        joinWatcher();
        // Without this the new watcher would see the old request and cancel its own job.
        m_stopRequest = false;
    } else {
        // A watcher that has ended is still joinable, and assigning a new thread over a joinable
        // std::thread terminates the program.
        joinWatcher();
    }
    std::lock_guard lock(m_tileLock);
    m_task = platform::ComPtr<IMediaLibIndexingTask>(task);
    if (!task)
        return;
    // Flag and event are set up before the thread starts, otherwise they could overwrite what a
    // quickly ending watcher has already written. The lock is still held, so the watcher's first
    // step waits until m_watcher is assigned.
    m_watcherRunning = true;
    m_watcherEnded.reset();
    m_watcher = std::thread([this] { WatchIndexing(); });
}

bool MLCThumbnailsItem::HasIndexingTask()
{
    std::lock_guard lock(m_tileLock);
    return m_task != nullptr;
}

// Returns -1 when there is no watcher to wait for, 1 when it ended within the time and 0 when the
// time ran out. The wait itself is outside the lock, which the watcher needs to end. A watcher
// reported as ended still has to be joined.
int MLCThumbnailsItem::WaitWatcher(std::uint32_t ms)
{
    {
        std::lock_guard lock(m_tileLock);
        if (!m_watcher.joinable())
            return -1;
    }
    return m_watcherEnded.wait(ms) ? 1 : 0;
}

// Returns true once for each flagged end of a job, whether it succeeded or failed; a further call
// finds the flag taken and returns false.
bool MLCThumbnailsItem::TakeIndexingResult()
{
    std::optional<CMediaTypeChecker> probe;
    {
        std::lock_guard lock(m_tileLock);
        if (!std::exchange(m_indexingEnded, false))
            return false;
        probe = std::exchange(m_pendingProbe, std::nullopt);
    }
    // There is no new probe after a failed job or a failed probing; the item then keeps its old
    // one, yet the thumbnails are still requested.
    if (probe && m_item)
        m_item->m_probe = std::move(*probe);
    RefreshThumbnailTimes();
    if (m_control)
        m_control->RequestThumbnails(this);
    return true;
}

// The thread object is moved out under the lock and joined outside it. This also leaves m_watcher
// empty, so a second call returns at once.
void MLCThumbnailsItem::joinWatcher()
{
    std::thread watcher;
    {
        std::lock_guard lock(m_tileLock);
        watcher = std::move(m_watcher);
    }
    if (watcher.joinable())
        watcher.join();
}

// Polls the task about every 50 ms until it has ended or a stop is asked for. Done and Failed are
// tested before the stop request, so a job that has already finished still gets its index path
// stored or cleared.
void MLCThumbnailsItem::WatchIndexing()
{
    for (;;) {
        platform::ComPtr<IMediaLibIndexingTask> task;
        {
            std::lock_guard lock(m_tileLock);
            // The local reference keeps the task alive while it is queried without the lock.
            task = m_task;
        }
        int state = medialib::TaskState::Queued;
        if (task)
            (void)task->GetState(&state);
        if (!task) {
            break;
        } else if (state == medialib::TaskState::Done) {
            // The item takes the new index and is probed again with it; the probe runs unlocked.
            const QString index = task->GetIndexFileName();
            CMediaTypeChecker probe;
            HRESULT hr = E_FAIL;
            if (m_item) {
                // Probing works on a copy, so the GUI thread can go on reading the item's own
                // probe during the slow file access.
                probe = m_item->m_probe;
                probe.ProbeFile(m_item->m_path, &index, m_item->m_probe.GetFileType(), &hr,
                                kProbeStreams | kProbeMp4DataBlock);
            }
            std::lock_guard lock(m_tileLock);
            if (m_item) {
                m_item->SetIndexPath(index);
                // The item's probe belongs to the GUI thread: it takes this one there.
                if (SUCCEEDED(hr))
                    m_pendingProbe = std::move(probe);
            }
            // Paint takes a non-null task as a sign of indexing, so dropping it brings the
            // thumbnails and the duration back.
            m_task.reset();
            break;
        } else if (state == medialib::TaskState::Failed) {
            std::lock_guard lock(m_tileLock);
            if (m_item)
                m_item->SetIndexPath(QString());
            m_task.reset();
            break;
        } else if (m_stopRequest || state == medialib::TaskState::Dropped) {
            std::lock_guard lock(m_tileLock);
            if (m_item)
                m_item->SetIndexPath(QString());
            (void)task->Cancel();
            m_task.reset();
            break;
        }
        if (m_control)
            m_control->RequestRepaint();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A stopped watcher flags no result, so TakeIndexingResult returns false for the call
    // requested below.
    if (!m_stopRequest) {
        std::lock_guard lock(m_tileLock);
        m_indexingEnded = true;
    }
    // The control's queued call takes the result on the GUI thread and repaints.
    if (m_control)
        m_control->RequestIndexingResults();
    // The flag is cleared before the event is set, so whoever wakes from WaitWatcher already sees
    // the watcher as not running.
    m_watcherRunning = false;
    m_watcherEnded.set();
}

// ---- badges ----

void MLCThumbnailsItem::UpdateCameraButtons()
{
    if (!m_item || !m_badge1 || !m_badge2)
        return;
    const QString partner = m_item->m_partner ? m_item->m_partner->m_path : QString();
    for (auto [badge, mark] : {std::pair{m_badge1.data(), QStringLiteral("CAM1")}, std::pair{m_badge2.data(), QStringLiteral("CAM2")}}) {
        // The marks are matched with case in either path: a CAM1 file with a CAM2 partner checks
        // both badges, while a CAM1 file alone checks only the first.
        const bool on = m_item->m_path.contains(mark) || partner.contains(mark);
        if ((badge->GetCheck() == BST_CHECKED) != on) {
            badge->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
            badge->update();
        }
    }
}

void MLCThumbnailsItem::ShowCameraBadges()
{
    // A partner alone is enough to show the badges, even if neither path holds a mark; both then
    // appear unchecked.
    m_badgesShown = m_item && (m_item->m_path.contains(QLatin1String("CAM1")) ||
                               m_item->m_path.contains(QLatin1String("CAM2")) || m_item->m_partner);
    if (m_badge1)
        m_badge1->setVisible(m_badgesShown);
    if (m_badge2)
        m_badge2->setVisible(m_badgesShown);
}

// Badge 1 is the first; another number means the second. A missing badge counts as unchecked.
bool MLCThumbnailsItem::IsBadgeChecked(int badge) const
{
    const controls::CSkinCheckButton *button = badge == 1 ? m_badge1.data() : m_badge2.data();
    return button && button->GetCheck() == BST_CHECKED;
}

// ---- text ----

QString MLCThumbnailsItem::FormatDurationHms(std::int64_t duration)
{
    // Turns 100 ns units into milliseconds, with negative values as 0. For 36610000000 this gives
    // 3661000 ms, so 1 hour and 61 seconds within it: "01:01:01".
    const std::uint64_t ms = static_cast<std::uint64_t>(std::max<std::int64_t>(duration, 0)) / 10000;
    const unsigned hours = static_cast<unsigned>(ms / 3600000);
    const unsigned inHour = static_cast<unsigned>(ms / 1000 % 3600);
    return QString::asprintf("%.2u:%.2u:%.2u", hours, inHour / 60, inHour % 60);
}

QString MLCThumbnailsItem::FormatDurationMs(std::int64_t duration)
{
    // Minutes are not carried into hours: 3661 seconds become "61:01". Fractions of a second are
    // cut off.
    const unsigned seconds = static_cast<unsigned>(std::max<std::int64_t>(duration, 0) / 10000000);
    return QString::asprintf("%u:%.2u", seconds / 60, seconds % 60);
}

// Fits a name into a width by cutting from its end. The extension survives only in widths above
// 155, and an empty string comes back when not even "a..." would fit.
QString MLCThumbnailsItem::ShortenName(const QString &text, const QString &extension, int width,
                                       const QFontMetrics &metrics)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const bool wide = width > 155;
    const QString shortest = wide ? QStringLiteral("a...") + extension : QStringLiteral("a...");
    if (width <= metrics.horizontalAdvance(shortest))
        return QString();
    const int e = wide ? static_cast<int>(extension.size()) : 0;
    QString result = text;
    // Four characters before the extension (or the end) give way to "...".
    const int at = static_cast<int>(result.size()) - e - 4;
    if (at < 0)
        return result; // shorter than what would be removed: drawn as it is, clipped
    // With "holiday_clip.mp4" and the extension ".mp4", e is 4 and at is 16 - 4 - 4 = 8: "clip"
    // gives way and "holiday_....mp4" is left.
    result.remove(at, 4);
    result.insert(at, QStringLiteral("..."));
    while (metrics.horizontalAdvance(result) > width) {
        const int before = static_cast<int>(result.size()) - e - 4;
        if (before < 0)
            break; // nothing is left before the "..."
        // This is the character just in front of the "...": in the 15 characters of
        // "holiday_....mp4" it is 15 - 4 - 4 = 7, the underscore.
        result.remove(before, 1);
    }
    return result;
}

void MLCThumbnailsItem::DrawName(QPainter &dc, const QRect &rect, COLORREF textColour, const QString &text, bool tablet)
{
    const QFont font = nameFont(tablet);
    dc.setFont(font);
    dc.setPen(colour(textColour));
    // Measured with the same font that draws, otherwise the shortened name could overrun its
    // rectangle.
    const QString shown = ShortenName(text, GetFileExtension(text), rect.width(), QFontMetrics(font));
    if (!shown.isEmpty())
        dc.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- painting ----

bool MLCThumbnailsItem::isTablet() const
{
    return m_control && m_control->IsTabletMode();
}

// Treats the pieces of a tile as one long bar: at 90 percent, pieces of 300 and 100 pixels fill
// 360, so the first wholly and 60 of the second. It fills the full height of a piece; Paint sets a
// clip to limit it to the header or the strip.
void MLCThumbnailsItem::DrawIndexingProgress(QPainter &dc, int percent)
{
    int total = 0;
    for (const QRect &r : m_rects)
        total += r.width();
    int left = static_cast<int>(std::floor(percent / 100.0 * total));
    for (const QRect &r : m_rects) {
        if (left <= 0)
            break;
        const int w = std::min(left, r.width());
        dc.fillRect(QRect(r.left(), r.top(), w, r.height()), colour(kProgressColour));
        left -= w;
    }
}

void MLCThumbnailsItem::DrawDurationLabel(QPainter &dc, const QString &text, COLORREF border)
{
    if (m_rects.empty())
        return;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(9);
    dc.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const QRect &last = m_rects.back();
    // A last piece too narrow for the text and its 4 pixel margin gets no label rather than a cut
    // one.
    if (last.width() < textWidth + 4)
        return;
    const QRect box(last.right() + 1 - 4 - textWidth, last.bottom() + 1 - 10, textWidth, 10);
    dc.fillRect(box, colour(border));
    dc.setPen(Qt::white);
    dc.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void MLCThumbnailsItem::Paint(QPainter &dc)
{
    // Held for the whole paint, so the watcher cannot drop the task between the test for it and
    // the progress query.
    std::lock_guard lock(m_tileLock);
    if (m_rects.empty() || !m_control)
        return;
    const int s = isTablet() ? 2 : 1;
    const QRect R = m_rects.front();
    const bool listMode = m_control->IsListMode();
    const bool indexing = m_task != nullptr;
    int progress = 0;
    if (indexing)
        (void)m_task->GetProgress(&progress);
    const bool selected = IsSelected();

    // Header.
    QRect band = R;
    // The strip's 80 pixels are taken off the bottom: at scale 1 a tile 108 high keeps a header of
    // 28, which is where the strip starts.
    if (!listMode)
        band.setBottom(band.bottom() - 80);
    COLORREF header = 0x313131;
    if (selected)
        header = 0x1D1D1D;
    else if (m_control->LibraryIndexOfTile(this) % 2 == 0)
        header = 0x393939;
    // The hover shade is added to whichever base was chosen, so a selected or striped tile still
    // reacts to the mouse.
    if (m_hot)
        header = addToChannels(header, 5);
    dc.fillRect(band, colour(header));
    if (indexing) {
        dc.save();
        dc.setClipRect(band);
        DrawIndexingProgress(dc, progress);
        dc.restore();
        dc.setPen(colour(0x313131));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(band.adjusted(0, 0, -1, -1));
    }

    // Name and duration.
    const int d = R.width() >= 156 ? 55 * s : 0;
    int nameRight = R.right() + 1 - 4 * s - d;
    // Adding the scroll position undoes the subtraction in AddRect, so the name ends 2 pixels
    // before badge 1.
    if (m_badgesShown && m_badge1)
        nameRight = m_badge1->geometry().left() + m_control->GetScrollPos() - 2;
    const bool bright = m_marked || selected || m_noMarks;
    const COLORREF nameColour = indexing ? 0x808080 : (bright ? 0xFFFFFF : 0x808080);
    DrawName(dc, QRect(R.left() + 8, band.top(), std::max(nameRight - (R.left() + 8), 0), band.height()), nameColour,
             GetFileNamePart(m_path, false), s == 2);
    if (!indexing && d != 0)
        DrawName(dc, QRect(R.right() + 1 - 55 * s, band.top(), 55 * s - 3, band.height()),
                 (m_marked || selected) ? 0xFFFFFF : 0x808080, FormatDurationHms(GetDuration()), s == 2);
    // The badges are separate widgets and have to be told the header's shade to blend with it.
    if (m_badge1)
        m_badge1->SetBkColor(header);
    if (m_badge2)
        m_badge2->SetBkColor(header);

    // Leaving here keeps m_dirty set, so the pictures are refreshed once the view leaves list
    // mode.
    if (listMode)
        return;

    // The strip.
    if (m_dirty || m_shown.empty()) {
        m_dirty = false;
        // A width change within the same step, such as 200 to 215, still needs 2 thumbnails and
        // rereads nothing unless a reload was asked for.
        if (static_cast<int>(m_shown.size()) != GetThumbnailCount() || m_reload)
            LoadShownThumbnails(GetThumbnailCount(), m_shown);
    }
    const QRect strip(R.left(), R.top() + 28 * s, R.width(), R.bottom() + 1 - (R.top() + 28 * s));
    const COLORREF border = indexing ? 0x434545 : 0x151A1B;
    dc.fillRect(strip, colour(indexing ? 0x2F3031 : 0x151A1B));
    const bool video = HasVideo();
    if (!indexing) {
        dc.save();
        dc.setClipRect(R);
        // Without video the placeholder is repeated as often as the width asks for; with video a
        // picture not yet loaded leaves the strip's background visible.
        const int slotCount = video ? static_cast<int>(m_shown.size()) : GetThumbnailCount();
        for (int i = 0; i < slotCount; ++i) {
            const int x = R.left() + 110 * i;
            if (x >= R.right() + 1)
                break;
            const QImage &image = video ? m_shown[static_cast<std::size_t>(i)].second : m_control->GetPlaceholderBitmap();
            if (!image.isNull())
                dc.drawImage(QPoint(x, strip.top()), image);
        }
        dc.restore();
    } else {
        dc.save();
        dc.setClipRect(strip);
        DrawIndexingProgress(dc, progress);
        dc.restore();
    }
    if (video) {
        // The film-strip border: four rails and the sprocket holes.
        QPen rail(colour(border), 3);
        // Qt pens have square caps by default, which would lengthen each line by half the pen's
        // width at both ends.
        rail.setCapStyle(Qt::FlatCap);
        dc.setPen(rail);
        for (const int y : {strip.top() + 1, strip.top() + 9, R.bottom() + 1 - 10, R.bottom() + 1 - 2})
            dc.drawLine(R.left() + 2, y, R.right() + 1 - 2, y);
        QPen hole(colour(border), 5);
        hole.setCapStyle(Qt::FlatCap);
        dc.setPen(hole);
        // Upright bars 5 wide at every 10 pixels are drawn in the border colour; the gaps between
        // them look like the holes.
        for (int x = R.left() + 2; x < R.right() + 1 - 2; x += 10) {
            dc.drawLine(x, strip.top() + 2, x, strip.top() + 8);
            dc.drawLine(x, R.bottom() + 1 - 9, x, R.bottom() + 1 - 3);
        }
    }
    if (!indexing)
        DrawDurationLabel(dc, FormatDurationMs(GetDuration()), border);

    // A rounded frame around the strip, its corners blended into the background.
    COLORREF frame = indexing ? 0x434545 : (selected ? 0x995E46 : 0x818181);
    if (m_hot && !indexing)
        frame = addToChannels(frame, 20);
    dc.setPen(QPen(colour(frame), 1));
    dc.setBrush(Qt::NoBrush);
    dc.setRenderHint(QPainter::Antialiasing, false);
    // A one pixel outline reaches one pixel past the rectangle's right and bottom, hence the -1
    // that keeps it inside the strip.
    dc.drawRoundedRect(QRectF(strip).adjusted(0, 0, -1, -1), 3, 3);
    // The darker shade softens the step to the background: 0x818181 becomes 0x595959.
    const COLORREF corner = indexing ? frame : addToChannels(frame, -40);
    const int l = strip.left(), t = strip.top(), r = strip.right(), b = strip.bottom();
    for (const QPoint p : {QPoint(l, t), QPoint(r, t), QPoint(l, b), QPoint(r, b)}) {
        dc.setPen(colour(kControlBackground));
        dc.drawPoint(p);
    }
    dc.setPen(colour(corner));
    for (const int sx : {1, -1})
        for (const int sy : {1, -1}) {
            // The signs mirror one set of offsets into the four corners: for the right one, offset
            // (1, 0) lands at r - 1.
            const int cx = sx > 0 ? l : r, cy = sy > 0 ? t : b;
            for (const QPoint off : {QPoint(1, 0), QPoint(0, 1), QPoint(2, 1), QPoint(1, 2)})
                dc.drawPoint(cx + sx * off.x(), cy + sy * off.y());
        }
}
