#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"

// The view's steps and handlers whose own parts come later: each does nothing, or the least that
// keeps the window usable, until that part replaces it.

void CSheartailAppView::UpdatePreviewArea() {}


// ---- the player's questions ----
void CSheartailAppView::ForwardTimelinePosition(REFERENCE_TIME) {}
