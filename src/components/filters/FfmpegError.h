#pragma once

#include "platform/base/HResult.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFilters)

namespace filters {

// The one place where an FFmpeg error code becomes an HRESULT; the FFmpeg text is logged with
// `what` (the call that failed). AVERROR_EOF and EAGAIN are flow control: callers handle them
// before they get here.
[[nodiscard]] HRESULT hresultFromAverror(int error, const char *what);

} // namespace filters
