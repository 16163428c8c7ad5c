#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"

// The view's steps that have nothing to do in this build.

void CSheartailAppView::UpdatePreviewArea() {}

// ---- the player's questions ----
void CSheartailAppView::ForwardTimelinePosition(REFERENCE_TIME) {}
