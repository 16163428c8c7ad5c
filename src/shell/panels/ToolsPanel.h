#pragma once

#include "shell/ViewTools.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace shell {

class IEditTimelines;
class ITabHistory;
class IToolsPanelHost;
class SourceLoaderPanel;
class StreamSelectionPanel;
struct ControlOptions;
struct InfoPanelControls;
struct ToolOptions;
struct TransportControls;

// The tool and help commands: screenshots, showing files in the file manager, a second instance,
// the log switches, the calculator, the history list, the preview filters, the user guide and
// Exit Program. GUI thread.
class ToolsPanel
{
public:
    // The options are the view's sections screenshots follow (their folder and names, the message
    // after saving, interlaced fields); info and transport the areas whose file labels and
    // screenshot button the tools use; the source loader, the saving panel (the output name, the
    // edit as timelines), the stream selection and the tabs (the active history) the panels whose
    // records they read.
    ToolsPanel(IToolsPanelHost &host, const ToolOptions &tools, const ControlOptions &controls,
               const InfoPanelControls &info, const TransportControls &transport, const SourceLoaderPanel &source,
               IEditTimelines &save, const StreamSelectionPanel &streams, ITabHistory &tabs)
        : m_host(host), m_tools(tools), m_controls(controls), m_info(info), m_transport(transport), m_source(source),
          m_save(save), m_streams(streams), m_tabs(tabs)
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
    const ViewTools &state() const { return m_state; }
    // A new source has no screenshot to browse to yet.
    void ForgetLastScreenshot() { m_state.lastScreenshotPath.clear(); }
    // What Exit Program ends the process with (by default it leaves the event loop).
    void SetProcessEnd(std::function<void(int)> end) { m_state.endProcess = std::move(end); }

private:
    QString nextScreenshotPath();
    bool startSecondInstance(const QString &file);
    void setLogging(bool on);

    IToolsPanelHost &m_host;
    const ToolOptions &m_tools;
    const ControlOptions &m_controls;
    const InfoPanelControls &m_info;
    const TransportControls &m_transport;
    const SourceLoaderPanel &m_source;
    IEditTimelines &m_save;
    const StreamSelectionPanel &m_streams;
    ITabHistory &m_tabs;
    // GUI thread.
    ViewTools m_state;
};

} // namespace shell
