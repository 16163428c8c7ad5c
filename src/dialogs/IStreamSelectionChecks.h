#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include <QPoint>

#include <vector>

// What the rows of the stream lists ask of their dialog: the entries they show, the check rules a
// click runs and the edit-only menu. GUI thread only.
class IStreamSelectionChecks
{
public:
    static constexpr int kThumbnailWidth = 59;
    static constexpr int kThumbnailHeight = 43;

    virtual const std::vector<StreamMenuItem> &GetEntries() const = 0;
    virtual void SetEditCheck(int entry, int value, bool byUser) = 0;
    virtual void TogglePreviewCheck(int entry, bool byUser) = 0;
    virtual void SetProgramEdit(int program, int value, bool byUser) = 0;
    virtual void SetProgramPreview(int program, int value, bool byUser) = 0;
    virtual void ShowEditOnlyMenu(QPoint screenPos) = 0;

protected:
    ~IStreamSelectionChecks() = default;
};
