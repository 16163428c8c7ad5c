#pragma once

#include "platform/base/HResult.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QListWidget>

#include <memory>

namespace platform::ui {
class Menu;
}

namespace controls {

// A run log: one line per event, stamped with the local time and tagged with its level (1 error,
// 2 starting, 3 finished, 4 warning, any other plain). While a log file is chosen every new line is
// also appended to it (UTF-8). Its context menu saves, starts or stops the log file, copies, asks
// the owner to hide the log, and clears it. The owner (the parent's window) hears
// WM_LOGWINDOW_CMD, posted: (1, 0) a log file was chosen, (0, 0) it was given up, (0, 1) hide the
// log. GUI thread only.
class CSkinLogView : public QListWidget, public platform::ui::Window
{
public:
    explicit CSkinLogView(QWidget *parent = nullptr);
    ~CSkinLogView() override;

    [[nodiscard]] HRESULT AddLine(const QString &text, int level);
    void Clear();
    // Asks for a log file; S_OK when one was chosen, E_FAIL when cancelled. The file is neither
    // created nor emptied: later lines are appended to what it holds.
    [[nodiscard]] HRESULT StartLogFile();
    void StopLogFile();
    void OnWriteLogFile();
    // Writes the whole log to a file the user chooses (replacing it); S_OK when written.
    [[nodiscard]] HRESULT OnSaveLogAs();
    void CopyToClipboard();
    void OnHideLog();
    // Localises the menu texts again (after a change of language).
    void InitMenu();

    QString GetLogFilePath() const { return m_logFile; }
    platform::ui::Menu *GetContextMenu() const;
    QStringList GetLines() const;
    // The widest line's width in pixels, as the horizontal extent counts it.
    int GetWidestLine() const { return m_widest; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class Delegate;
    void PostOwner(WPARAM wParam, LPARAM lParam);
    void AppendToLogFile(const QString &line);
    bool OnCommand(UINT id);

    QString m_logFile;
    std::shared_ptr<platform::ui::Menu> m_menu;
    int m_widest = 0;
    bool m_openFailureLogged = false;
};

// The stamp of a log line: year (no leading zeros), month and day joined by ".", a blank, hour,
// minute and second joined by ":"; two digits each but the year.
QString FormatLogTime(const QDateTime &time = QDateTime::currentDateTime());

} // namespace controls
