#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// The process-wide table of registered window message names: one id from 0xC000 up per name
// (compared without case), handed out in the order the names are first asked for; 0 for an empty
// name or once the ids run out. Any thread. The UI layer's RegisterWindowMessage answers from it.
std::uint32_t registerMessageName(const QString &name);

} // namespace platform
