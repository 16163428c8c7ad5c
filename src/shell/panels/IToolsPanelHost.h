#pragma once

#include "shell/CommandTable.h"

#include <QString>

#include <cstdint>
#include <vector>

class CPlayerAdvBase;
class ISliderControl;
class QWidget;
namespace dialogs {
class CDialogCalc;
class CDialogHistoryList;
} // namespace dialogs

namespace shell {

// What the tools panel asks of the main view: the options the tools change, the players, the
// clips of the edit, the tool windows and the run and tray that Exit Program ends; the source, the
// output name, the edit as timelines, the stream dialog, the tabs' histories and the file labels it
// is given when made. GUI thread.
class IToolsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // What the menus show (the calculator's item among it), and a change of it.
    virtual const CommandContext &commandContext() const = 0;
    virtual void changeCommandState(const CommandStateChange &change) = 0;

    // Screenshots: the players and what is chosen. The user asked not to be told again of a saved
    // screenshot: the option is cleared and saved.
    virtual void stopScreenshotMessages() = 0;
    virtual CPlayerAdvBase *editingPlayer() const = 0;
    virtual CPlayerAdvBase *previewPlayer() const = 0;
    virtual ISliderControl *timelineControl() const = 0;
    // The video stream a screenshot takes: the camera of a two-camera item, else the preview's.
    virtual int screenshotVideoStream() = 0;
    virtual void writeProjectBackup() = 0;
    virtual void finishOperation() = 0;

    virtual void applyLoggingToComponents() = 0;
    // The calculator, made on first use (null when it cannot be made), and the history list.
    virtual dialogs::CDialogCalc *calculator(bool create) = 0;
    virtual dialogs::CDialogHistoryList *historyList() const = 0;

    // Exit Program: the batch manager's log, the running job stopped within a bound, the tray.
    virtual void addBatchLogLine(const QString &line) = 0;
    virtual void stopRunningJob(std::uint32_t waitMs) = 0;
    virtual void leaveTray(const QString &caption, const QString &balloon) = 0;

protected:
    ~IToolsPanelHost() = default;
};

} // namespace shell
