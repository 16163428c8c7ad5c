/*
 * Switches audio silence on or off for one timeline interval and takes the switch back. Both
 * directions go through apply, which reads the flags recorded before the step to decide which way
 * the switch went.
 */
#include "timelineedit/CURActionIntervalAudioSilence.h"

#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

void CURActionIntervalAudioSilence::Do()
{
    m_direction = 0;
    if (m_pControl)
        apply(true);
}

void CURActionIntervalAudioSilence::Undo()
{
    m_direction = 1;
    if (m_pControl)
        apply(false);
}

void CURActionIntervalAudioSilence::apply(bool forward)
{
    ISliderControl &control = *m_pControl;
    const std::int32_t n = m_intervalIndex;
    // With bit 0 set the step turned silence off, so Do writes false and Undo writes true.
    if (m_intervalFlags & 1) {
        (void)control.SetIntervalAudioSilence(n, !forward);
    } else if (forward) {
        (void)control.SetIntervalAudioSilence(n, true);
    } else {
        (void)control.SetIntervalAudioSilence(n, false);
        // Undoing a switch-on also writes back the recorded kept or cut-out state.
        if (m_kept)
            control.KeepInterval(n);
        else
            control.CutInterval(n);
        control.Refresh();
    }
}

void CURActionIntervalAudioSilence::GetName(QString &name) const
{
    name = (m_intervalFlags & 1) ? undo::nameWithDefault("spl_act_set_audio_silence_off", "Set audio silence off")
                                 : undo::nameWithDefault("spl_act_set_audio_silence", "Set audio silence");
}
