#pragma once

#include "shell/ViewTools.h"

#include <QString>

#include <cstdint>

namespace shell {

class IToolsPanelHost;
struct ControlOptions;
struct ToolOptions;

// The tool and help commands: screenshots, showing files in the file manager, a second instance,
// the log switches, the calculator, the history list, the preview filters, the user guide and
// Exit Program. GUI thread.
class ToolsPanel
{
public:
    // The options are the view's sections screenshots follow (their folder and names, the message
    // after saving, interlaced fields).
    ToolsPanel(IToolsPanelHost &host, const ToolOptions &tools, const ControlOptions &controls)
        : m_host(host), m_tools(tools), m_controls(controls)
    {}
    ToolsPanel(const ToolsPanel &) = delete;
    ToolsPanel &operator=(const ToolsPanel &) = delete;

    void screenshot();
    // "user_pictures_dir", "use_output_dir" or a folder; with a trailing "/".
    QString screenshotFolder() const;
    void showLastScreenshot();
    void showOutputFile();
    void showInputFile();
    void openInNewInstance();
    // 1 the source file, otherwise the last output file.
    void openFileInNewInstance(int which);
    void enableLogs();
    void browseLogs();
    void clearLogs();
    void timeCalculator();
    // The calculator closed itself.
    void closeCalculator();
    void historyList();
    void showPreviewFilters();
    void userGuide();
    void exitProgram();
    // The input or output label's menu command.
    void fieldPathCommand(std::uintptr_t window, std::intptr_t command);
    // The screenshot counter, the last screenshot and the end of the process.
    ViewTools &state() { return m_state; }

private:
    QString nextScreenshotPath();
    bool startSecondInstance(const QString &file);
    void setLogging(bool on);

    IToolsPanelHost &m_host;
    const ToolOptions &m_tools;
    const ControlOptions &m_controls;
    // GUI thread.
    ViewTools m_state;
};

} // namespace shell
