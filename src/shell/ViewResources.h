#pragma once

// Registers the main view's dialog template (101) and its menus: the media library's item menu
// (548), the save drop-down (485), the cut drop-down (535) and the marker-kind switch (556).
// Idempotent; GUI thread.
void RegisterMainViewResources();
