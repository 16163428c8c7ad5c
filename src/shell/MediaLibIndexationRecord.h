#pragma once

#include "shell/CommandIds.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class QWidget;
class CMediaLibraryCtrlThumbnails;

// What the media library's waiter thread posts with WM_MEDIALIB_INDEXATION_FINISHED (wParam, made
// with new; the view's handler owns and frees it on every path). The data's own deleter frees it
// whatever its kind (an indexing mode): a project timeline, the ids of the items whose timeline
// files are matched, or the ids of the items to drop and their two values.
struct MediaLibIndexationRecord
{
    QWidget *mediaLibraryControl = nullptr;
    std::int32_t kind = IndexingMode::None;
    std::shared_ptr<void> data;
};

// The thread that waits for the control's indexing to end and posts the record; it lets the
// control go only after the thread ended. The thread reads closing and the control.
struct MediaLibIndexationWaiter
{
    std::thread thread;
    std::atomic<bool> closing{false};
    QPointer<CMediaLibraryCtrlThumbnails> control;
    MediaLibIndexationWaiter() = default;
    MediaLibIndexationWaiter(const MediaLibIndexationWaiter &) = delete;
    MediaLibIndexationWaiter &operator=(const MediaLibIndexationWaiter &) = delete;
    ~MediaLibIndexationWaiter();
};
