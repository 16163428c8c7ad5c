#pragma once

#include "mediaindex/MediaIndexApi.h"

#include <memory>
#include <mutex>

// The index reader: the whole index file is read by Open and shared with the stream index objects
// it hands out, which stay valid after a later Open. Any thread.
class CMIxReader : public platform::RefCounted<IMIxReader2>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override;

    HRESULT Open(const char16_t *path) override;
    HRESULT GetSourcePath(QString *path) override;
    HRESULT GetStreamIndexCount(std::int32_t *count) override;
    HRESULT GetStreamIndex(std::int32_t number, IMIxStreamIndex **index) override;

private:
    std::mutex m_lock; // guards m_index
    std::shared_ptr<const mediaindex::MediaIndexFile> m_index;
};
