/*
 * Lets the media library commands panel act on the view through two interfaces at once, one for
 * the panel's host and one for the command steps. Being nested in the view, it can reach members
 * that outside classes cannot. Nearly every override forwards at once and returns the view's
 * answer, and the object keeps no state besides its reference to the view.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ILibraryCommandSteps.h"
#include "shell/panels/IMediaLibraryCommandsPanelHost.h"

#include "editing/EditingRun.h"

#include <memory>
#include <utility>
#include <vector>

// The media library commands panel's road into the view, and the view's step it takes.
class CSheartailAppView::MediaLibraryCommandsHost final : public shell::IMediaLibraryCommandsPanelHost,
                                                          public shell::ILibraryCommandSteps
{
public:
    explicit MediaLibraryCommandsHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    void stopConfirmingRemovingUsedFiles() override
    {
        // Zero turns the question off. Saving at once makes the choice last beyond this session.
        m_view.m_options.m_ConfirmDeleteFileFromTimeline = 0;
        m_view.SaveSettings();
    }
    // The view's own steps (those a test view overrides among them).
    void dropAllItemsToTimeline() override { m_view.DropAllMediaLibraryItemsToTimeline(); }
    void showFileInExplorer(const QString &path) override { m_view.ShowFileInExplorer(path); }
    bool askSaveEditBeforeClosing() override { return m_view.AskSaveProjectChanges(); }
    void closeEditForEmptyLibrary() override;
    void removeFilesFromTabTimelines(const QStringList &paths) override { m_view.RemoveFilesFromTabTimelines(paths); }
    bool removeLibraryFilesFromTab(int tab, const QStringList &paths,
                                   std::shared_ptr<IRemovedLibraryItems> items) override
    {
        // The shared items are moved on, so this object keeps no share in them after the call.
        return m_view.RemoveLibraryFilesFromTab(tab, paths, std::move(items));
    }
    bool isOnLibrarySplitter(QPoint viewPoint) const override
    {
        // The point is already in the view's own coordinates. IsOnMediaLibrarySplitter runs the
        // same two tests after mapping a global point.
        return m_view.HitTestMediaLibraryWidthSplitter(viewPoint) ||
               m_view.HitTestMediaLibraryHeightSplitter(viewPoint);
    }
    void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        (void)m_view.SendMessage(message, wParam, lParam);
    }
    QString componentsRegistryPath() override { return m_view.GetComponentsRegistryPath(); }
    void startIndexJob(const QString &jobPath, int fileCount) override
    {
        (void)m_view.Run().StartIndexJob(jobPath, fileCount);
    }
    // The view's own steps (those a test view overrides among them).
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    bool isEditingPlaybackRunning() const override { return m_view.IsEditingPlaybackRunning(); }
    std::int32_t previewStreamIndex(int kind) const override { return m_view.GetPreviewStreamIndex(kind); }
    std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) override
    {
        return m_view.AddItemsToTimelineTabs(groups);
    }
    void recalcLayout() override { m_view.RecalcLayout(); }
    void startEmptyTimelineForCurrentTab() override { m_view.StartEmptyTimelineForCurrentTab(); }
    bool loadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position) override
    {
        return m_view.LoadDroppedProject(path, markers, position);
    }
    // Both flags are on: the user is asked about unsaved changes, and an accepted file joins the
    // recent files unless kNoHistory is set.
    void loadFile(const QString &path) override { m_view.LoadFile(path, true, true); }
    // The answer is remembered by the view, so a caller has to drop it with forgetReplacingAnswer
    // when the replacing is over, as LoadFile does through its scope guard.
    bool askSaveBeforeReplacing() override { return m_view.AskSaveBeforeReplacing(); }
    void forgetReplacingAnswer() override { m_view.ForgetReplacingAnswer(); }

private:
    // Not owned; the view must live longer than this object.
    CSheartailAppView &m_view;
};
