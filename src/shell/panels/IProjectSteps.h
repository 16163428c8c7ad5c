#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

#include <vector>

class CXmlTextBuffer;
class ISliderControl;

namespace shell {

// The view's steps a project reads or writes through: virtual on the view, so that a subclass's
// replacement takes effect when the projects panel reaches them. GUI thread.
class IProjectSteps
{
public:
    virtual bool IsFrameAccuracyModeOn() const = 0;
    // Opens a project's files as the edited source; non-zero when loaded.
    virtual int LoadProjectSource(const QString &path) = 0;
    virtual void UpdateMediaLibraryPanel() = 0;
    virtual ISliderControl *TimelineControl() const = 0;
    virtual void ApplyProjectTimeline(const KVN_TimeLine &timeline) = 0;
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) = 0;
    virtual void WriteProjectBackup() = 0;
    virtual bool MeasureDroppedMediaFile(const QString &path, double &seconds) = 0;

protected:
    ~IProjectSteps() = default;
};

} // namespace shell
