#pragma once

#include "mediaindex/MediaIndex.h"

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"

#include <QString>

#include <cstdint>

// The index reader component: opens an ".mlmix" or ".mpaidx" file and answers the media it names
// and its stream indexes. Created by class id through the component loader; any thread, one
// caller at a time per object.

inline const CLSID CLSID_MIxReader = GUID::fromString("{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}");
inline const IID IID_IMIxReader2 = GUID::fromString("{77902765-A6AC-42E1-ABDC-8A13FB849BC6}");
inline const IID IID_IMIxStreamIndex = GUID::fromString("{E0B525D4-1677-4735-9D28-DCC237B8993D}");

// The seek points of one stream of an open index.
class IMIxStreamIndex : public platform::IUnknown
{
public:
    // mediaindex::kVideoIndexType for video, mediaindex::kAudioIndexType for audio.
    virtual HRESULT GetType(QString *type) = 0;
    // The container's number of the stream.
    virtual HRESULT GetStreamId(std::int32_t *id) = 0;
    virtual HRESULT GetEntryCount(std::int32_t *count) = 0;
    // Entry by number in decode order; E_INVALIDARG out of range.
    virtual HRESULT GetEntry(std::int32_t number, mediaindex::SeekEntry *entry) = 0;
    // The key entry at or before a time (100-ns units from the start of the file), else the first
    // key entry; S_FALSE with no entry when the stream has none.
    virtual HRESULT FindKeyEntry(std::int64_t time, mediaindex::SeekEntry *entry) = 0;
};

class IMIxReader2 : public platform::IUnknown
{
public:
    // Opens an index file; VFW_E_INVALID_FILE_FORMAT when it is none.
    virtual HRESULT Open(const char16_t *path) = 0;
    // The media file the open index names (absolute); E_UNEXPECTED when nothing is open.
    virtual HRESULT GetSourcePath(QString *path) = 0;
    virtual HRESULT GetStreamIndexCount(std::int32_t *count) = 0;
    // A new reference to stream index `number`; E_INVALIDARG out of range.
    virtual HRESULT GetStreamIndex(std::int32_t number, IMIxStreamIndex **index) = 0;
};
