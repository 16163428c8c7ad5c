#pragma once

#include <QString>
#include <QStringList>

#include <map>

struct KVN_TimeLine;

namespace shell {

// What the projects panel asks of the editing tabs: their ids, the timeline texts and project
// paths they keep, and the tabs a project opens or renames. GUI thread.
class IProjectTabs
{
public:
    virtual int GetActiveTabId() const = 0;
    virtual int GetPlayerTabId() const = 0;
    // Each editing tab's project path or default name, by tab id.
    virtual const std::map<int, QString> &GetTabProjectNames() const = 0;
    virtual QString GetTabTimelineText(int tab) const = 0;
    virtual std::map<int, QString> GetTabTimelineTexts() const = 0;
    virtual void SetTabTimelineText(int tab, const QString &text) = 0;
    // The tab no longer holds the library items of these files.
    virtual void ForgetTabFiles(int tab, const QStringList &paths) = 0;
    virtual void ResetProjectTabs() = 0;
    // A new tab after the Player tab, made the edited one: every library item, the project's text
    // and path (its caption the path's file name), the timeline's stream choices. Nothing without
    // the tab strip.
    virtual void AddProjectTab(const QString &projectName, const QString &text, const KVN_TimeLine &timeline) = 0;
    // The tab's caption and stored path become the written file's.
    virtual void RenameProjectTab(int tab, const QString &path) = 0;
    // The temporary project every tab loads through, made on first use; empty when none can be had.
    virtual QString GetTempProjectPath() = 0;

protected:
    ~IProjectTabs() = default;
};

} // namespace shell
