#pragma once

#include "shell/OutputNaming.h"
#include "timeline/TimelineRecords.h"

#include <QString>

namespace shell {

// What the editing tabs and the tools ask of the saving side: the edit as timelines (a tab's stored
// text, a second instance's project) and the output's name. GUI thread.
class IEditTimelines
{
public:
    virtual bool BuildTimelinesFromEditor(KVN_TimeLines &root) = 0;
    // The project as Save Project writes it, without its byte-order mark; empty when nothing was
    // written.
    virtual QString GetProjectText() = 0;
    // The last name, the counter and the save modes of the outputs.
    virtual const OutputNaming &GetOutputNaming() const = 0;

protected:
    ~IEditTimelines() = default;
};

} // namespace shell
