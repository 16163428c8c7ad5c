#pragma once

// The media-library item moved down to the media library, below the view.
#include "medialib/MediaLibraryItemInfo.h"
