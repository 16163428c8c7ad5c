/*
 * Connects the marker editor with the view, so that the editor can work without touching the
 * view's controls itself. Questions about the slider, the source, the player and the options are
 * answered from the view's current state. Results travel back the same way: into the time fields,
 * the selection label, the command states and the project's modified flag. The only state held
 * here is the reference to the view, and switches are stored in the view's options as 0 or 1.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PlaybackPanel.h"

#include "editing/MarkerEditor.h"
#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CUndoRedoManager.h"

#include "platform/ui/Menu.h"

#include <QStringList>

// What the marker editor asks of the view.
class CSheartailAppView::MarkerEditorHost final : public editing::IMarkerEditorHost
{
public:
    // The view must outlive this host, which holds it by reference only.
    explicit MarkerEditorHost(CSheartailAppView &view) : v(view) {}

    ISliderControl *Slider() const override { return v.TimelineControl(); }
    // An empty path is the one sign of a missing source; nothing checks here whether the file can
    // be opened.
    bool HasSource() const override { return !v.source().path.isEmpty(); }
    CUndoRedoManager *UndoManager(int tab) override { return &v.m_tabsPanel->undoManager(tab); }
    void OnProjectChanged() override
    {
        // Both steps run for every reported change, so an edit made of several parts should report
        // once, at its end, or the backup is written several times.
        v.WriteProjectBackup();
        v.setProjectModified(true);
    }
    void OnUndoHistoryChanged() override { v.RefreshHistoryList(); }
    // The menus read the history of the current tab itself.
    void EnableUndoRedoItems(bool, bool) override { v.refreshCommandStates(); }
    QStringList TimelineClipPaths() const override;
    void OnTimelineFilesStep(CURActionAddFileToSlider &action) override { v.ApplyTimelineFilesStep(action); }
    bool IsCollapseCutOutIntervals() const override { return v.m_options.m_CollapseCutOutIntervals != 0; }
    void SetCollapseCutOutIntervals(bool on) override { v.m_options.m_CollapseCutOutIntervals = on ? 1 : 0; }
    // The key-frame switches are options; their items' check marks show them.
    bool IsMenuItemChecked(unsigned command) const override
    {
        if (command == CURActionKeyFrameCheckBox::kSliderKeyFramePositioning)
            return v.IsKeyFrameSnapOn(0);
        if (command == CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning)
            return v.IsKeyFrameSnapOn(1);
        // A command other than the two key-frame switches reads as unchecked.
        return false;
    }
    void SetMenuItemChecked(unsigned command, bool checked) override
    {
        if (command == CURActionKeyFrameCheckBox::kSliderKeyFramePositioning)
            v.m_options.m_UseKeyFramesOnSlider = checked ? 1 : 0;
        if (command == CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning)
            v.m_options.m_UseKeyFramesOnMarkers = checked ? 1 : 0;
        // The options have to be written before this refresh, because the check marks are drawn
        // from them. An unknown command changes no option but still refreshes.
        v.refreshCommandStates();
    }
    bool IsPlayerPlaying() const override { return v.IsEditingPlayerPlaying(); }
    void PausePlayer() override { v.PauseEditingPlayer(); }
    void RunPlayer() override { v.RunEditingPlayer(); }
    void SeekPlayer(std::int64_t sourceTime) override { v.SeekEditingPlayer(sourceTime); }
    bool PlayerHasVideo() const override { return v.EditingPlayerHasVideo(); }
    bool IsEditingPlaybackRunning() const override { return v.m_playbackPanel->isEditingPlayback(); }
    int CorrectTime(std::int64_t &time, bool roundTo10ms) override { return v.CorrectTime(time, roundTo10ms); }
    platform::graph::IModuleConfig *SliderConfig() const override { return v.m_sliderConfig.get(); }
    std::int64_t SourceLength() const override { return v.source().length; }
    void UpdateSelectionFields(bool pairChanged) override { v.UpdateSelectionFields(pairChanged); }
    void UpdateSelectionLabel() override { v.UpdateSelectionLabel(); }
    void UpdateMarkerTimeFields() override { v.UpdateMarkerTimeFields(); }
    void UpdateRemoveMarkersState() override { v.UpdateRemoveMarkersState(); }
    void ShowPosition(std::int64_t time) override
    {
        // The field is set without force. The repaint below is only queued by Qt, so several
        // position changes in a row can end in one paint.
        v.SetPositionTimeField(time, false);
        if (QWidget *widget = v.m_slider.GetWidget())
            widget->update();
    }
    void ShowMarkerField(bool begin, std::int64_t time, int readOnly) override
    {
        controls::CSkinEditFramesEx *field = begin ? v.m_controls.m_editBegin.get() : v.m_controls.m_editEnd.get();
        if (!field)
            return;
        // The argument has three meanings: a negative value leaves the field's state alone, 0
        // makes it editable, and a positive value locks it. With -1 only the time changes.
        if (readOnly >= 0)
            field->SetReadOnly(readOnly != 0);
        if (begin)
            v.SetBeginTimeField(time, false);
        else
            v.SetEndTimeField(time, false);
    }
    void ShowMarkerKind(std::int32_t kind) override
    {
        // The panel call takes no argument, so the new kind must already be in the options when
        // the text is shown.
        v.m_options.m_SwitchMarkersType = kind;
        v.controlTextsPanel().showMarkerKindText();
    }

private:
    CSheartailAppView &v;
};
