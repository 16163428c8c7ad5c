/*
 * Stands in for both interfaces the source loader calls, so one object is passed for each. Five of
 * its calls add a short name to `steps`, in the order they arrive, and a test compares that list
 * with the sequence it expects. The other calls return fixed answers or do nothing, leaving no
 * trace in `steps`.
 */
#pragma once

#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/panels/ISourceLoaderSteps.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// The source loader's host for tests that build the loader without the view: the editing set-up
// fails unless told otherwise, and the load's steps are written down by name.
class SourceLoaderHostDouble final : public shell::ISourceLoaderPanelHost, public shell::ISourceLoaderSteps
{
public:
    bool IsEditingPlayerStopped(CMpegPlayerAdv &) override { return true; }
    QString ComponentsKey() override { return {}; }
    void ResetOutputStreamMode() override { steps.emplace_back("reset output"); }
    void CloseCurrentSource() override { steps.emplace_back("close"); }
    bool PrepareAsfSource(QString &) override { return true; }
    bool InitClipwright(const QString &path) override
    {
        steps.emplace_back("set up");
        // Runs after the step is noted and before the result is returned, so a test can change the
        // loader's state in the middle of a set-up that then fails.
        if (onSetUp)
            onSetUp(path);
        return setUpSucceeds;
    }
    void ShowSourceInWindows(const QString &) override { steps.emplace_back("windows"); }
    void InitFACapability() override {}
    void ShowLoadedSource(bool) override { steps.emplace_back("loaded"); }
    bool RebuildEditingPlayer() override { return false; }
    void InitSourceLength() override {}
    void FollowReloadedSource(const QString &, std::int64_t, bool) override {}
    void RestoreVolume(bool) override {}
    QString EditedProjectPath() override { return {}; }
    editing::EditedStreamChange DescribeStreamChange(int kind, int newIndex) override
    {
        // Hands back the kind and index it was asked about; the other fields keep their defaults.
        editing::EditedStreamChange change;
        change.kind = kind;
        change.newIndex = newIndex;
        return change;
    }
    void ChangeTimelineVideoStream(int, bool, const std::function<void()> &) override {}
    void ShowChangedStream(int, int) override {}

    bool setUpSucceeds = false;
    std::function<void(const QString &)> onSetUp;
    std::vector<std::string> steps;
};
