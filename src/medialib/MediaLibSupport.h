#pragma once

#include "core/CTimingProfiler.h"
#include "core/Globals.h"
#include "media/MPEG2Helper.h"

#include <QString>

namespace medialib {

// The index names the program itself makes for a media file. A path from elsewhere (a project, an
// old item) is none of them, and is never written or deleted by an indexing job.
inline bool IsOwnIndexName(const QString &mediaPath, const QString &indexPath)
{
    if (indexPath.isEmpty())
        return false;
    for (const bool inIndexFolder : {false, true})
        for (const bool withoutExtension : {false, true})
            for (const int kind : {kIndexKindMlmix, kIndexKindMpaidx})
                if (GetIndexFileName(mediaPath, inIndexFolder, withoutExtension, kind) == indexPath)
                    return true;
    return false;
}

// Times a step under a profiler label.
class ProfiledStep
{
public:
    explicit ProfiledStep(const char *name) : m_name(name) { g_TimingProfiler.Begin(m_name); }
    ~ProfiledStep() { g_TimingProfiler.End(m_name); }
    ProfiledStep(const ProfiledStep &) = delete;
    ProfiledStep &operator=(const ProfiledStep &) = delete;

private:
    const char *m_name;
};

} // namespace medialib
