#pragma once

class CURActionAddFileToSlider;
class CURActionClearAllMarkers;
class CURActionIntervalAudioSilence;
class CURActionIntervalKeepCut;
class CURActionIntervalsInvert;
class CURActionKeyFrameCheckBox;
class CURActionMarkerAdd;
class CURActionMarkerMove;
class CURActionMarkersRemove;
struct TimelineState;

// What the undo actions need of the editing view: the snapshot of the timeline and one apply
// method per action class. The actions change nothing themselves; each apply method reads the
// action's direction (0 Do, 1 Undo) and its recorded fields and drives the timeline control.
// Implemented by the main view. GUI thread.
class IEditingView
{
public:
    // Empties the record and fills it from the timeline control; null does nothing.
    virtual void SaveTimelineState(TimelineState *state) = 0;

    virtual void ApplyAddFileToSlider(CURActionAddFileToSlider &action) = 0;
    virtual void ApplyClearAllMarkers(CURActionClearAllMarkers &action) = 0;
    virtual void ApplyIntervalAudioSilence(CURActionIntervalAudioSilence &action) = 0;
    virtual void ApplyIntervalKeepCut(CURActionIntervalKeepCut &action) = 0;
    virtual void ApplyIntervalsInvert(CURActionIntervalsInvert &action) = 0;
    virtual void ApplyKeyFrameCheckBox(CURActionKeyFrameCheckBox &action) = 0;
    virtual void ApplyMarkerAdd(CURActionMarkerAdd &action) = 0;
    virtual void ApplyMarkerMove(CURActionMarkerMove &action) = 0;
    virtual void ApplyMarkersRemove(CURActionMarkersRemove &action) = 0;

protected:
    ~IEditingView() = default;
};
