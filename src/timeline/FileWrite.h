#pragma once

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

namespace timeline {

// Replaces the file at `path` with `bytes` without ever leaving a partial file there: the bytes go
// to a new file beside it, which is flushed and then renamed over the old one. Any failure leaves
// the old file as it was and removes the new one. A link at `path` is followed (the file it names
// is replaced, the link stays), and the new file keeps the old one's permissions. Results: S_OK;
// the errno's HRESULT when the new file cannot be created or renamed; E_FAIL when the bytes could
// not all be written.
[[nodiscard]] HRESULT writeFileReplacing(const QString &path, const QByteArray &bytes);

} // namespace timeline
