#pragma once

#include <cstdint>
#include <memory>

class QWidget;
class CSheartailAppView;

// What the media library's waiter thread posts with WM_MEDIALIB_INDEXATION_FINISHED (wParam, made
// with new; the view's handler owns and frees it on every path). The data's own deleter frees it
// whatever its kind: 2 a project timeline, 3 the timeline files to match, 4 the ids of the items to
// drop and their two values.
struct MediaLibIndexationRecord
{
    CSheartailAppView *view = nullptr;
    QWidget *mediaLibraryControl = nullptr;
    std::int32_t kind = 0;
    std::shared_ptr<void> data;
};
