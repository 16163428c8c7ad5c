#pragma once

#include "dialogs/DialogIds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Painting.h"

#include <QString>

class QWidget;

// What the shared dialogs ask of the main view. The view implements it and installs itself in
// g_pMainView; until it exists the pointer is null and the dialogs use the defaults below. GUI thread.
class IMainView
{
public:
    virtual ~IMainView() = default;

    // The view's window (the owner that a dragged dialog keeps centred on).
    virtual QWidget *GetViewWindow() const = 0;
    // The text colours of the colour settings: 0 message, 1 highlight, 2 disabled.
    virtual COLORREF GetTextColor(int index) const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual bool IsTabletMode() const = 0;

    // The Output Files page: both setters write the preferences through.
    virtual void SetUseOutputMask(bool use) = 0;
    virtual void SetBrowseOutputAfterSave(bool browse) = 0;
    virtual QString GetOutputMask() const = 0;
    virtual bool IsOutputMaskEnabled() const = 0;
    // Asks the user whether a mask without "[n" numbering may be used; false on refusal.
    virtual bool ConfirmOutputMask() = 0;
    // Shows the preferences window on the Output Files page modally over owner.
    virtual void ShowOutputMaskPage(QWidget *owner) = 0;
    // The base name of numbered output fragments, and the name built from the output mask.
    virtual QString BuildOutputBaseName() const = 0;
    virtual QString MakeMaskedOutputName() const = 0;

    // The save dialog's stream selection; false from HasStreamSelection when it does not exist.
    virtual bool HasStreamSelection() const = 0;
    virtual void SetItemId(int fileTypeIndex) = 0;
    virtual void ShowStreamsOfItem(const void *streamChoice, int flag) = 0;
    virtual void SetAllStreamsSelected(bool selected) = 0;
    // True when the user's selection needs a particular output type.
    virtual bool OnlySideFileSubtitlesEdited() const = 0;
    virtual void ShowStreamSelectionDialog(QWidget *owner, const QString &caption) = 0;
};

extern IMainView *g_pMainView;

namespace dialogs {

// The view's text colours, or their defaults while there is no view.
constexpr COLORREF kDefaultMessageColor = RGB(230, 230, 230);
constexpr COLORREF kDefaultHighlightColor = RGB(251, 164, 50);
constexpr COLORREF kDefaultDisabledColor = RGB(126, 126, 126);
COLORREF ViewTextColor(int index);

} // namespace dialogs

// The localised caption of a time display mode (0 time, 1 time and frames, 2 tens of ms), or its
// pattern with mask; empty for other modes.
QString GetTimeModeCaption(int mode, bool mask);
