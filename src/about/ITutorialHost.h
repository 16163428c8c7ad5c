#pragma once

#include "platform/ui/Painting.h"

#include <QString>

#include <optional>

// What the tutorial asks of the main view. The settings that live on the View and Control
// preference pages go through the view, which fills the page from its settings, sets the value and
// takes the page over (storing it). A page the view cannot find gives nullopt or false. GUI thread.
class ITutorialHost
{
public:
    // The view's localised text for the key, or the default.
    virtual QString GetText(const QString &key, const QString &defaultText) = 0;
    // The first of the view's text colours.
    virtual COLORREF GetMainTextColor() = 0;

    // The kind of new markers: 0 cut, 1 keep.
    virtual int GetMarkerKind() = 0;
    virtual void SetMarkerKind(int kind) = 0;
    virtual void SaveSettings() = 0;

    // "Show tutorial wizard" of the View page.
    virtual std::optional<bool> GetShowTutorial() = 0;
    virtual bool SetShowTutorial(bool show) = 0;
    // "Collapse intervals marked as cut out" of the View page.
    virtual std::optional<bool> GetCollapseCutOutIntervals() = 0;
    virtual bool SetCollapseCutOutIntervals(bool collapse) = 0;
    // "Synchronize media library list with files on timeline" of the Control page.
    virtual std::optional<bool> GetSyncMedialibraryAndTimeline() = 0;
    virtual bool SetSyncMedialibraryAndTimeline(bool sync) = 0;

protected:
    ~ITutorialHost() = default;
};
