/*
 * Connects the view with its time-fields panel in both directions. The view's time methods hand
 * their arguments to the panel, and the nested host class answers the panel's requests by reading
 * or calling the view. A request can therefore go from the view into the panel and back through
 * the host to the view, as the frame-grid snap does. The host keeps no copies, so an answer
 * reflects the view at the moment of the call. Methods taking a time by reference may change the
 * caller's value.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/CSheartailAppView_TimeFieldsHost.h"

#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimeFieldsPanel.h"

#include "timelineedit/IActionBase.h"

// The time fields' forwarders and the host the time-fields panel calls back through.

void CSheartailAppView::SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig> config)
{
    // The new configuration is in place before the frame counts are dropped, so a count made
    // afterwards through the host's SliderConfig() already reads the new one.
    m_sliderConfig = std::move(config);
    m_timeFields->ForgetFrameCounts();
}

void CSheartailAppView::SetSourcePath(const QString &path)
{
    // The same order as for the configuration: frame counts belong to a source, so they are
    // dropped once the path has changed.
    m_sourceLoader->SetPath(path);
    m_timeFields->ForgetFrameCounts();
}

std::int64_t CSheartailAppView::PositionToTime(std::int64_t position) const
{
    return m_timeFields->PositionToTime(position);
}

std::int64_t CSheartailAppView::GetMovieDurationPosition() const
{
    return m_timeFields->MovieDurationPosition();
}

std::int64_t CSheartailAppView::GetLastKeyFramePosition() const
{
    return m_timeFields->LastKeyFramePosition();
}

HRESULT CSheartailAppView::GetFrameInSecond(std::int64_t &position, int &index) const
{
    return m_timeFields->FrameInSecond(position, index);
}

// The second argument picks the overload. An int variable selects the one above, which may also
// change the caller's time; an int pointer selects this one, which takes the time by value.
HRESULT CSheartailAppView::GetFrameInSecond(std::int64_t time, int *frame)
{
    return m_timeFields->FrameCountInSecond(time, frame);
}

std::int64_t CSheartailAppView::GetFieldSecond(std::int64_t time)
{
    return m_timeFields->FieldSecond(time);
}

HRESULT CSheartailAppView::GetFrameTime(std::int64_t time, int frame, std::int64_t *result)
{
    return m_timeFields->FrameTime(time, frame, result);
}

// Returns -1 and leaves the time untouched when there is no editing player. Otherwise it returns
// the player's own result.
int CSheartailAppView::SnapToEditingPlayerGrid(std::int64_t &time)
{
    CMpegPlayerAdv *player = GetEditingPlayerAdv();
    if (!player)
        return -1;
    // The player wants a pointer to REFERENCE_TIME, which need not be the same type as
    // std::int64_t on each platform, so the value goes through a local copy.
    REFERENCE_TIME aligned = time;
    const int moved = player->AlignTimeToAviFrame(&aligned);
    // The copy is written back whatever the player returned, so a caller that needs the old time
    // has to keep it.
    time = aligned;
    return moved;
}

int CSheartailAppView::CorrectTime(std::int64_t &time, bool roundTo10ms)
{
    return m_timeFields->CorrectTime(time, roundTo10ms);
}

int CSheartailAppView::GetMarkerBitmapId(std::int32_t index, bool selected) const
{
    return m_timeFields->MarkerBitmapId(index, selected);
}

void CSheartailAppView::ApplyPositionField(int snap)
{
    // The field is applied first and the marker editor follows the cursor afterwards, so it sees
    // the position the field left. The begin and end fields have no such second step.
    m_timeFields->ApplyPositionField(snap);
    m_markerEditor->FollowCursor();
}

void CSheartailAppView::ApplyBeginField(int snap)
{
    m_timeFields->ApplyBeginField(snap);
}

void CSheartailAppView::ApplyEndField(int snap)
{
    m_timeFields->ApplyEndField(snap);
}

// ---- the panel's host ----

ISliderControl *CSheartailAppView::TimeFieldsHost::TimelineControl() const
{
    return m_view.TimelineControl();
}

platform::graph::IModuleConfig *CSheartailAppView::TimeFieldsHost::SliderConfig() const
{
    // A borrowed pointer: the view keeps the reference, and SetSliderConfig may replace the
    // object. Fetch it again rather than storing it.
    return m_view.m_sliderConfig.get();
}

bool CSheartailAppView::TimeFieldsHost::HasSourcePath() const
{
    // Tells that a path is set, not that the source has finished loading; the view tracks that in
    // a separate loaded flag.
    return !m_view.source().path.isEmpty();
}

std::int64_t CSheartailAppView::TimeFieldsHost::SourceLength() const
{
    return m_view.source().length;
}

int CSheartailAppView::TimeFieldsHost::SnapToEditingPlayerGrid(std::int64_t &time)
{
    // The explicit m_view makes this the view's method of the same name, not a call to itself.
    return m_view.SnapToEditingPlayerGrid(time);
}

bool CSheartailAppView::TimeFieldsHost::EditingPlayerHasMedia() const
{
    return m_view.EditingPlayerHasMedia();
}

void CSheartailAppView::TimeFieldsHost::SeekEditingPlayer(std::int64_t time)
{
    m_view.SeekEditingPlayer(time);
}

bool CSheartailAppView::TimeFieldsHost::IsKeyFrameSnapOn(int which) const
{
    return m_view.IsKeyFrameSnapOn(which);
}

// The view's method returns a result that this interface has no place for, so it is dropped.
void CSheartailAppView::TimeFieldsHost::SetTimelineKeyFrameSnap(std::int32_t value)
{
    (void)m_view.SetTimelineKeyFrameSnap(value);
}

// The three field getters lend raw pointers to controls the view owns; a control that does not
// exist comes back as null.
controls::CSkinEditFramesEx *CSheartailAppView::TimeFieldsHost::PositionField() const
{
    return m_view.m_controls.m_editPosition.get();
}

controls::CSkinEditFramesEx *CSheartailAppView::TimeFieldsHost::BeginField() const
{
    return m_view.m_controls.m_editBegin.get();
}

controls::CSkinEditFramesEx *CSheartailAppView::TimeFieldsHost::EndField() const
{
    return m_view.m_controls.m_editEnd.get();
}

std::pair<std::int32_t, std::int32_t> CSheartailAppView::TimeFieldsHost::CurrentMarkerPair()
{
    // Both marker numbers are copied out, so changing the returned pair does not touch the editor.
    // SetCurrentMarkerPair is the way back.
    const editing::MarkerEditor &editor = *m_view.m_markerEditor;
    return {editor.m_pair[0], editor.m_pair[1]};
}

void CSheartailAppView::TimeFieldsHost::SetCurrentMarkerPair(std::int32_t begin, std::int32_t end)
{
    m_view.m_markerEditor->SetCurrentPair(begin, end);
}

void CSheartailAppView::TimeFieldsHost::SetMovedMarker(std::int32_t marker)
{
    // A plain write to the editor's member: unlike setting the pair, it runs no editor method.
    m_view.m_markerEditor->m_movedMarker = marker;
}

void CSheartailAppView::TimeFieldsHost::ResetMarkerSelection()
{
    m_view.ResetMarkerSelection();
}

void CSheartailAppView::TimeFieldsHost::UpdateSelectionLabel()
{
    m_view.UpdateSelectionLabel();
}

// Ownership of the action passes on with the call, so the caller must not use it afterwards.
// Whether the view accepted it is not reported.
void CSheartailAppView::TimeFieldsHost::PushUndoAction(std::unique_ptr<IActionBase> action)
{
    (void)m_view.PushUndoAction(std::move(action));
}
