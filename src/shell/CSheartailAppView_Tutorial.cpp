#include "shell/CSheartailAppView_TutorialHost.h"

#include "about/CTutorialWizardDlg.h"

#include "core/CLogger.h"
#include "core/Globals.h"

void CSheartailAppView::ShowTutorialWizard()
{
    if (m_options.m_ShowTutorial1 == 0)
        return;
    RunTutorialWizard();
}

void CSheartailAppView::RunTutorialWizard()
{
    // The wizard adds its four pages itself; every setting is stored when its check box is
    // clicked, so the result is not used.
    TutorialHost host(*this);
    CTutorialWizardDlg wizard(&host, GetWidget());
    (void)wizard.DoModal();
}
