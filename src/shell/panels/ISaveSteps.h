#pragma once

#include <QString>

class CXmlTextBuffer;
class ISliderControl;
class MediaLibraryItemInfo;
namespace editing {
struct OutputFilterTable;
} // namespace editing

namespace shell {

// The view's steps the saves go through, each a virtual of the view that a subclass may replace:
// the saving panel asks through here, so that an override takes effect (the filter string, the
// output-name step and the MPEG probe come back to the saving panel itself when not replaced).
// GUI thread.
class ISaveSteps
{
public:
    // The control made by the first update; null before.
    virtual ISliderControl *TimelineControl() const = 0;
    virtual bool PauseBeforeRun() = 0;
    // The save dialog's filter string with its table of output types.
    virtual QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag) = 0;
    // The output-name step as building or updating a batch task calls it.
    virtual bool SetOutputFileName(QString &name) = 0;
    virtual void ShowNoTimeIntervalWarning() = 0;
    // Whether a library item is MPEG video or MPEG audio by its probe.
    virtual bool IsMpegItem(const MediaLibraryItemInfo &item) const = 0;
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) = 0;

protected:
    ~ISaveSteps() = default;
};

} // namespace shell
