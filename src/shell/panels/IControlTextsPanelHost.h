#pragma once

#include <QString>

class ISliderControl;
namespace controls {
class CSliderAddFilesWindow;
} // namespace controls

namespace shell {

// What the control-texts panel asks of the main view: the few values the texts show; the controls
// the texts go to it is given when made. GUI thread.
class IControlTextsPanelHost
{
public:
    // The timeline's drop window; null while there is none.
    virtual controls::CSliderAddFilesWindow *sliderAddFiles() const = 0;
    // The timeline control; null before it is made.
    virtual ISliderControl *timelineControl() const = 0;
    // The output name the output label shows; empty while there is none.
    virtual QString outputFileName() const = 0;
    // Pixels per layout unit at the screen's scale.
    virtual int layoutUnit() const = 0;
    // The labels' context menu and font size by language.
    virtual void layoutInfoLabels() = 0;

protected:
    ~IControlTextsPanelHost() = default;
};

} // namespace shell
