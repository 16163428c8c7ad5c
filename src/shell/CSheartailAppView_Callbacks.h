#pragma once

#include "shell/CSheartailAppView.h"

#include "controls/CSliderAddFilesWindow.h"
#include "player/IMpegPlayerAdvCB.h"

#include <cstdint>

// The add-files overlay's road into the view: opening files into the media library, and drags of
// library items and files over the timeline.
class CSheartailAppView::SliderAddFilesView final : public controls::ISliderAddFilesView
{
public:
    explicit SliderAddFilesView(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetViewWidget() override { return m_view.GetWidget(); }
    void OpenFilesIntoMediaLibrary() override { m_view.OpenFilesIntoMediaLibrary(); }
    std::uint32_t OnDragEnter(const QMimeData &data, std::uint32_t, QPoint point) override
    {
        return m_view.OnTimelineDragOver(data, point);
    }
    std::uint32_t OnDragOver(const QMimeData &data, std::uint32_t, QPoint point) override
    {
        return m_view.OnTimelineDragOver(data, point);
    }
    std::uint32_t OnDrop(const QMimeData &data, std::uint32_t, QPoint point) override
    {
        return m_view.OnTimelineDrop(data, point);
    }
    void OnDragLeave() override { m_view.OnTimelineDragLeave(); }

private:
    CSheartailAppView &m_view;
};

// The players' callback object: events from the players' threads.
class CSheartailAppView::XPlayerCallback final : public IMpegPlayerAdvCB
{
public:
    explicit XPlayerCallback(CSheartailAppView &view) : m_view(view) {}
    HRESULT OnEvent(std::int32_t event) override { return m_view.OnPlayerEvent(event); }

private:
    CSheartailAppView &m_view;
};
