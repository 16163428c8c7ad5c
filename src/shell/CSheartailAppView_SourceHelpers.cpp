/*
 * Carries stored option values into the timeline control, the editing player and the command
 * state, and puts a project's saved markers back on the timeline. The functions copy the options
 * as they are at the time of the call, so a later change of an option shows only after another
 * call. Where the control, player or view widget is absent, the work that needs it is left out.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "editing/SourceHelpers.h"

#include "platform/base/Variant.h"

const std::vector<int> &CSheartailAppView::QuerySilenceCapableStreams()
{
    return m_sourceLoader->QuerySilenceCapableStreams(GetComponentsRegistryPath());
}

void CSheartailAppView::ApplyTimelineControlOption()
{
    ISliderControl *control = TimelineControl();
    const platform::ComPtr<platform::graph::IModuleConfig> config = control ? control->GetConfig() : nullptr;
    // A missing control and a control without a config both end here; the option is not lost, as
    // it stays in m_options for the next call.
    if (!config)
        return;
    const platform::Variant on(m_options.m_NavigateToInterlacedFields != 0);
    (void)config->SetValue(&slider::Config::InterlacedFieldSteps, &on);
}

void CSheartailAppView::ApplySubtitleSettingsToPlayer(bool reseek)
{
    CMpegPlayerAdv *player = editingPlayerOwner().get();
    if (!player)
        return;
    editing::SubtitleLook look;
    look.overridePlacement = m_options.m_OverrideSubsPlacement != 0;
    look.placement = QPoint(m_options.m_SubsX, m_options.m_SubsY);
    look.overrideFont = m_options.m_OverrideSubsFont != 0;
    look.color = static_cast<std::uint32_t>(m_options.m_SubsColor);
    look.font = m_options.m_SubsFont;
    (void)editing::ApplySubtitleLook(player->get(), look);
    const ISliderControl *control = TimelineControl();
    // The control counts in timeline time and the player in source time, hence the conversion
    // before seeking to the spot where the cursor already stands.
    if (reseek && control && source().loaded && source().probe.HasSubtitles())
        SeekEditingPlayer(control->ToSourceTime(control->GetPosition()));
}

void CSheartailAppView::RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &markers)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    const std::int64_t length = control->GetLength();
    for (const KVN_TimeLineMarker &saved : markers) {
        if (saved.time == 0) {
            // The control's own marker at the start gives way to the saved one.
            SliderMarkerInfo first;
            if (SUCCEEDED(control->GetMarker(0, first)) && first.sourceTime == 0)
                (void)control->RemoveMarker(first.timelineTime);
        }
        // A marker must lie before the end: with a length of 1000, 999 is kept and 1000 is
        // dropped.
        if (saved.time >= length)
            continue;
        SliderMarkerInfo info;
        // The record goes in one unit behind the last marker, 41 after 40, so list order is kept;
        // the saved time itself travels in sourceTime.
        info.timelineTime = control->GetLastMarkerTime() + 1;
        info.sourceTime = saved.time;
        info.previousTime = -1;
        info.extraTime = -1;
        info.selected = 0;
        info.kindFlag = 1;
        // The state is bit 1 of the flags: flags 2 and 3 give 1, flags 1 and 4 give 0.
        info.state = static_cast<std::int32_t>((saved.flags >> 1) & 1u);
        info.flags = saved.flags;
        info.reserved = 0;
        (void)control->AddMarkerRecord(info);
    }
}

void CSheartailAppView::DisableChildWindowsForIndexing()
{
    changeCommandState([](shell::CommandContext &c) { c.menusBlocked = true; });
    m_windowsBlockedByIndexing.clear();
    QWidget *view = GetWidget();
    if (!view)
        return;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The state is noted before the child is disabled, so a child that was already disabled
        // can be told from one blocked here.
        m_windowsBlockedByIndexing.emplace_back(child, child->isEnabled());
        if (child->isEnabled())
            child->setEnabled(false);
    }
}

void CSheartailAppView::UpdatePanelsLayout()
{
    // The map and sensor panels follow the layout (they stay hidden without a GPS track).
    RecalcLayout();
    if (GetWidget())
        GetWidget()->update();
}

void CSheartailAppView::ApplyAccuracyMode()
{
    if (source().path.isEmpty()) {
        changeCommandState(
            [on = m_options.m_DefaultTrimmAccuracyMode == 1](shell::CommandContext &c) { c.frameAccuracyOn = on; });
        return;
    }
    // With a source, mode 1 asks the capability check of the edit's set-up again; mode 0 turns
    // smart mode off.
    if (m_options.m_DefaultTrimmAccuracyMode == 0)
        changeCommandState([](shell::CommandContext &c) { c.frameAccuracyOn = false; });
}

void CSheartailAppView::ApplyTimeDisplaySetting()
{
    if (m_options.m_DisableVideoFrameAlignment != 0) {
        // Mode 0 is not remembered: a second call with alignment still off would otherwise
        // overwrite the saved mode with 0.
        if (m_options.m_timeMode != 0) {
            m_timeModeBeforeNoAlignment = m_options.m_timeMode;
            SwitchTimeFormat(0);
            m_options.m_timeMode = 0;
        }
        return;
    }
    const int remembered = m_timeModeBeforeNoAlignment;
    // A negative value means nothing is remembered, and mode 3 is not brought back. With 2
    // remembered and 0 current, the format returns to 2.
    if (remembered >= 0 && remembered != 3 && remembered != m_options.m_timeMode) {
        SwitchTimeFormat(remembered);
        m_options.m_timeMode = remembered;
    }
}
