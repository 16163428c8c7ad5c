#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

// Small helpers the view's slices and its panels share. GUI thread.

namespace shell {

// The probe's file type of a timelines project opened as the source.
inline constexpr std::int32_t kTimelineSourceType = 20;

// Shows or hides a control that may not be made yet.
inline void setShown(QWidget *widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

// The folder of a path with its trailing '/'; empty for a bare name.
inline QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

// The media-library item ids an indexation record carries as its data.
inline std::vector<std::int32_t> *idsOf(void *data)
{
    return static_cast<std::vector<std::int32_t> *>(data);
}

} // namespace shell
