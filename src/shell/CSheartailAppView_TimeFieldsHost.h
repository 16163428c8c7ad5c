/*
 * Declares the adapter through which the time-fields panel reaches the view without depending on
 * the whole class. Being nested, it can use the view's private members, and it holds nothing but a
 * reference to it.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ITimeFieldsPanelHost.h"

// What the time fields panel needs of the view.
class CSheartailAppView::TimeFieldsHost final : public shell::ITimeFieldsPanelHost
{
public:
    explicit TimeFieldsHost(CSheartailAppView &view) : m_view(view) {}
    ISliderControl *TimelineControl() const override;
    platform::graph::IModuleConfig *SliderConfig() const override;
    bool HasSourcePath() const override;
    std::int64_t SourceLength() const override;
    // The time is both input and output; -1 means there was no editing player and the time is
    // unchanged.
    int SnapToEditingPlayerGrid(std::int64_t &time) override;
    bool EditingPlayerHasMedia() const override;
    void SeekEditingPlayer(std::int64_t time) override;
    bool IsKeyFrameSnapOn(int which) const override;
    void SetTimelineKeyFrameSnap(std::int32_t value) override;
    controls::CSkinEditFramesEx *PositionField() const override;
    controls::CSkinEditFramesEx *BeginField() const override;
    controls::CSkinEditFramesEx *EndField() const override;
    std::pair<std::int32_t, std::int32_t> CurrentMarkerPair() override;
    void SetCurrentMarkerPair(std::int32_t begin, std::int32_t end) override;
    void SetMovedMarker(std::int32_t marker) override;
    void ResetMarkerSelection() override;
    void UpdateSelectionLabel() override;
    void PushUndoAction(std::unique_ptr<IActionBase> action) override;

private:
    // Not owned: the view has to outlive this host.
    CSheartailAppView &m_view;
};
