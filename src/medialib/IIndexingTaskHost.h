#pragma once

#include "contracts/EditEngineApi.h"

#include <QString>

#include <functional>

namespace medialib {

// Starts one index job: the media file, the task's callback, the profile text, the wished index
// path (in) and the one used (out), the engine (out), the MPEG-audio flag. The program's is
// MPEG2Helper::CreateIndex.
using IndexJobStarter = std::function<HRESULT(const QString &mediaPath, IEditEngineControlCB *callback,
                                              const QString &profile, QString *indexPath,
                                              platform::ComPtr<IEditEngineControl> *engine, bool mpegAudio)>;

// What an index task asks of the queue that runs it: how to start its job, and to be told when
// it ends; the task reaches it only while it is queued there. Any thread.
class IIndexingTaskHost
{
public:
    virtual const IndexJobStarter &GetStarter() const = 0;
    virtual void OnTaskFinished(int id) = 0;

protected:
    ~IIndexingTaskHost() = default;
};

} // namespace medialib
