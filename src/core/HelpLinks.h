#pragma once

#include <QString>

// The addresses of the program's help pages, which lie in the folder "help" beside the program and
// open as local files. Any thread.

// The page about a preview that does not work, in the interface language's version when the
// program has one (Russian, German, Chinese, Japanese, Italian, Spanish), else in English.
QString GetPreviewFaqUrl();
// The user guide, chosen by the interface language as the preview page is.
QString GetUserGuideUrl();
// Always empty: the cannot-render message adds its campaign to this address.
QString GetCantRenderHelpUrl();
// The upgrade-policy page; the campaign name does not change it.
QString GetUpgradePolicyUrl(const QString &campaign);
