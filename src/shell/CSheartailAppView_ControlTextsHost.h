#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/IControlTextsPanelHost.h"
#include "shell/panels/SavePanel.h"

// The control-texts panel's road into the view.
class CSheartailAppView::ControlTextsHost final : public shell::IControlTextsPanelHost
{
public:
    explicit ControlTextsHost(CSheartailAppView &view) : m_view(view) {}
    controls::CSliderAddFilesWindow *sliderAddFiles() const override { return m_view.m_sliderAddFiles.data(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    QString outputFileName() const override { return m_view.m_save->GetOutputNaming().fileName; }
    int layoutUnit() const override { return m_view.GetLayoutUnit(); }
    void layoutInfoLabels() override { m_view.LayoutInfoLabels(); }

private:
    // Declared first: the panel reads the view's options and controls from its making on.
    CSheartailAppView &m_view;

public:
    // GUI thread; made with the host, which it talks back through.
    shell::ControlTextsPanel panel{*this, m_view.m_options, m_view.m_controls};
};
