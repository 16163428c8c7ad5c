#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"

#include <QString>

#include <cstdint>

// One background index job of the media library as its tile and the progress panel see it.
inline const IID IID_IMediaLibIndexingTask = GUID::fromString("{F0AFFE6D-E6A6-4399-A2ED-248140C51F39}");

// Task states.
namespace medialib::TaskState {
constexpr int Queued = 0;
constexpr int Starting = 1;
constexpr int Running = 2;
constexpr int Failed = 3; // failed or cancelled
constexpr int Done = 4;
constexpr int Dropped = 5;
} // namespace medialib::TaskState

// Any thread: the state is read by the tile's watcher and the panel while the engine writes it.
class IMediaLibIndexingTask : public platform::IUnknown
{
public:
    virtual HRESULT GetState(int *state) = 0;
    // Leaves *percent unchanged while the task has no engine.
    virtual HRESULT GetProgress(int *percent) = 0;
    virtual QString GetIndexFileName() = 0;
    virtual HRESULT Cancel() = 0;
};

class MediaLibraryItemInfo;

namespace medialib {

// What a task reads of the tile that holds it: the item whose file it indexes.
class IIndexingSubject
{
public:
    virtual MediaLibraryItemInfo *GetItemInfo() const = 0;

protected:
    ~IIndexingSubject() = default;
};

} // namespace medialib
