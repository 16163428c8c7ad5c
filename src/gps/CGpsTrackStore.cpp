/*
 * Empties the GPS store on request and when it is destroyed.
 */
#include "gps/CGpsTrackStore.h"

CGpsTrackStore::~CGpsTrackStore()
{
    Clear();
}

void CGpsTrackStore::Clear()
{
    m_trackIndexes.clear();
    m_tracks.clear();
    m_segments.clear();
    m_currentTrack.clear();
    m_loaded = 0;
}
