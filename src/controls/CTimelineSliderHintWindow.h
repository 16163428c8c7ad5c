#pragma once

#include "platform/ui/Popups.h"

namespace controls {

// The translucent panel laid over the timeline while media-library items are dragged over it; the
// mouse passes through to the windows below. GUI thread.
class CTimelineSliderHintWindow : public platform::ui::LayeredPopup
{
public:
    explicit CTimelineSliderHintWindow(QWidget *owner);
    QImage Paint() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace controls
