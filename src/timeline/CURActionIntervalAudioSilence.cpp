/*
 * Do and Undo both go through the window to ApplyIntervalAudioSilence, with direction 0 or 1.
 */
#include "timeline/CURActionIntervalAudioSilence.h"

#include "timeline/UndoActionSupport.h"

void CURActionIntervalAudioSilence::Do()
{
    undo::applyThroughWindow(*this, 0, &IEditingView::ApplyIntervalAudioSilence);
}

void CURActionIntervalAudioSilence::Undo()
{
    undo::applyThroughWindow(*this, 1, &IEditingView::ApplyIntervalAudioSilence);
}

void CURActionIntervalAudioSilence::GetName(QString &name) const
{
    // The name states the change, not the old state: flags 1 give the off name, flags 0 or 2 the
    // other.
    name = (m_intervalFlags & 1) ? undo::nameWithDefault("spl_act_set_audio_silence_off", "Set audio silence off")
                                 : undo::nameWithDefault("spl_act_set_audio_silence", "Set audio silence");
}
