#include "shell/CSheartailAppView.h"

#include <QFileInfo>

#include <set>

// Lookups over the view's media-file list, the default names of tabs and projects, and the two
// files of a two-camera recording.

MediaLibraryItemInfo *CSheartailAppView::FindMediaFileByPath(const QString &path)
{
    for (MediaLibraryItemInfo &item : m_mediaLibraryItems)
        if (item.m_path.compare(path, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

MediaLibraryItemInfo *CSheartailAppView::FindMediaFileById(std::int32_t id)
{
    for (MediaLibraryItemInfo &item : m_mediaLibraryItems)
        if (item.GetItemId() == id)
            return &item;
    return nullptr;
}

std::int32_t CSheartailAppView::GetFreeMediaFileId() const
{
    std::set<std::int32_t> used;
    for (const MediaLibraryItemInfo &item : m_mediaLibraryItems)
        used.insert(item.GetItemId());
    std::int32_t id = 0;
    while (used.count(id))
        ++id;
    return id;
}

QString CSheartailAppView::FormatDefaultName(int counter) const
{
    return QStringLiteral("%1-%2.cwp")
        .arg(m_app.GetLocalizedString(QStringLiteral("spl_default_project"), QStringLiteral("Project")))
        .arg(counter);
}

QString CSheartailAppView::GetDefaultTabName()
{
    if (m_defaultNameCounter == -1)
        m_defaultNameCounter = 1;
    return FormatDefaultName(m_defaultNameCounter++);
}

QString CSheartailAppView::GetDefaultProjectFileName() const
{
    QString name = FormatDefaultName(m_defaultNameCounter);
    const int selected = m_projectTabs ? m_projectTabs->GetCurSelId() : -1;
    if (selected >= 0 && selected != m_playerTabId) {
        if (const auto it = m_tabProjectNames.find(selected); it != m_tabProjectNames.end())
            name = it->second;
    } else if (selected == m_playerTabId && !m_tabProjectNames.empty()) {
        name = m_tabProjectNames.begin()->second;
    }
    return name;
}

const MediaLibraryItemInfo *CSheartailAppView::PickCameraItem(const MediaLibraryItemInfo &item, int which)
{
    // Only the file name counts: a folder named CAM1 says nothing about the camera.
    const auto cameraOf = [](const MediaLibraryItemInfo &candidate) {
        const QString name = QFileInfo(candidate.m_path).fileName();
        return name.contains(QLatin1String("CAM1")) ? 1 : name.contains(QLatin1String("CAM2")) ? 2 : 0;
    };
    const MediaLibraryItemInfo *found = nullptr;
    for (const MediaLibraryItemInfo *candidate : {&item, static_cast<const MediaLibraryItemInfo *>(item.m_partner)}) {
        if (candidate && cameraOf(*candidate) != 0) {
            found = candidate;
            break;
        }
    }
    if (!found)
        return nullptr;
    if (cameraOf(*found) == which)
        return found;
    // The other camera is the found item's partner (the first item's when the partner was found).
    return found == &item ? item.m_partner : &item;
}

const MediaLibraryItemInfo *CSheartailAppView::FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const
{
    if (!item.m_probe.IsTwoCameraFileName() && !item.m_probe.HasSecondCameraFile())
        return nullptr;
    return PickCameraItem(item, which);
}
