/*
 * Turns a result code of the ASF reader, tape and indexer into the fixed English sentence shown to
 * a user. Each known code has its own case; a code added to the header without one gets the
 * hexadecimal text at the end.
 */
#include "AsfCodes.h"

namespace asf {

QString AsfCodeText(std::uint32_t code)
{
    switch (code) {
    case kAsfOk:
        return QStringLiteral("Success");
    case kAsfCancelled:
        return QStringLiteral("Cancelled");
    case kAsfNotOpen:
        return QStringLiteral("The file cannot be opened as an ASF file");
    case kAsfDataCut:
        return QStringLiteral("The file ends before its data");
    case kAsfBadPacket:
        return QStringLiteral("The file holds a damaged data packet");
    case kAsfReadFailed:
        return QStringLiteral("The file cannot be read");
    case kAsfWriteFailed:
        return QStringLiteral("The file cannot be written");
    case kAsfDiskFull:
        return QStringLiteral("There is not enough space on the disk");
    case kAsfBadRange:
        return QStringLiteral("The time range is empty");
    case kAsfNothingReadable:
        return QStringLiteral("The file holds no readable media");
    case kAsfTargetIsSource:
        return QStringLiteral("The target is the source file itself");
    case kAsfNotAppendable:
        return QStringLiteral("The file has unknown data after its media");
    case kAsfBadIndex:
        return QStringLiteral("The file's index does not match its data");
    default:
        // Padded with zeros to eight hexadecimal digits, so that unknown codes keep one width:
        // 0x1F gives "Error 0x0000001f".
        return QStringLiteral("Error 0x%1").arg(code, 8, 16, QLatin1Char('0'));
    }
}

} // namespace asf
