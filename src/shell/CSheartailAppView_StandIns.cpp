#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"

// The view's steps and handlers whose own parts come later: each does nothing, or the least that
// keeps the window usable, until that part replaces it.

void CSheartailAppView::UpdatePreviewArea() {}
void CSheartailAppView::RebuildEditingGraph() {}
void CSheartailAppView::ApplyCompareMode() {}
void CSheartailAppView::OnIndexMpegFilesInFolder() {}

// ---- start-up steps of later parts ----
void CSheartailAppView::ShowTutorialWizard() {}

// ---- the shared dialogs' questions: the preferences come later ----
void CSheartailAppView::SetUseOutputMask(bool) {}
void CSheartailAppView::SetBrowseOutputAfterSave(bool) {}
QString CSheartailAppView::GetOutputMask() const
{
    return QString();
}
bool CSheartailAppView::IsOutputMaskEnabled() const
{
    return false;
}
bool CSheartailAppView::ConfirmOutputMask()
{
    return true;
}
void CSheartailAppView::ShowOutputMaskPage(QWidget *) {}
QString CSheartailAppView::MakeMaskedOutputName() const
{
    return QString();
}

// ---- the player's questions ----
void CSheartailAppView::ForwardTimelinePosition(REFERENCE_TIME) {}

void CSheartailAppView::ShowNoTimeIntervalWarning()
{
    g_Logger << u"There is no time interval has been set\r\n";
}
