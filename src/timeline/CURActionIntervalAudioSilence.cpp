#include "timeline/CURActionIntervalAudioSilence.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

void CURActionIntervalAudioSilence::apply(std::uint8_t direction)
{
    m_direction = direction;
    if (IEditingView *view = undo::editingViewOf(m_pWnd))
        view->ApplyIntervalAudioSilence(*this);
}

void CURActionIntervalAudioSilence::Do()
{
    apply(0);
}

void CURActionIntervalAudioSilence::Undo()
{
    apply(1);
}

void CURActionIntervalAudioSilence::GetName(QString &name) const
{
    name = (m_intervalFlags & 1) ? undo::nameWithDefault("spl_act_set_audio_silence_off", "Set audio silence off")
                                 : undo::nameWithDefault("spl_act_set_audio_silence", "Set audio silence");
}
