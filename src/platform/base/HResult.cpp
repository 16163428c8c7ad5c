/*
 * Turns errno values into Windows-style result codes, and result codes into text for people and
 * logs. hresultFromErrno folds several errno values into one code, so the original errno cannot
 * always be told from the result. hresultText looks a code up in a fixed table and falls back on
 * hresultHex, so a code without a row still shows its number. Nothing here keeps mutable state.
 */
#include "HResult.h"

#include <cerrno>

namespace platform {

// Expects the positive errno value: a negated one matches no case and comes out as E_FAIL. Every
// input but 0 gives a failure code.
HRESULT hresultFromErrno(int error)
{
    switch (error) {
    case 0:
        return S_OK;
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
        // The same value as HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 0x80070005, so a test for
        // either form matches.
        return E_ACCESSDENIED;
    case EROFS:
        return HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
    // No space, quota used up and file too large all become 0x80070070, so the text speaks of a
    // full disk even when a quota or a size limit was hit.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return E_DISK_FULL;
    case ENOMEM:
        return E_OUTOFMEMORY;
    case EEXIST:
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case EINVAL:
        return E_INVALIDARG;
    case EMFILE:
    case ENFILE:
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    case EBADF:
        return E_HANDLE;
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ENOTEMPTY:
        return HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY);
    // ERROR_DIRECTORY is 267, or 0x10B, so this gives 0x8007010B, which hresultText reads as an
    // invalid directory name.
    case EISDIR:
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    case EBUSY:
    case ETXTBSY:
        return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    case EPIPE:
        return HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    case ETIMEDOUT:
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    case ECANCELED:
        return HRESULT_FROM_WIN32(ERROR_OPERATION_ABORTED);
    // On Linux EOPNOTSUPP has the same number, so it lands here too, and a second case label for
    // it would not compile.
    case ENOTSUP:
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    default:
        return E_FAIL;
    }
}

QString hresultText(HRESULT hr)
{
    struct Row
    {
        HRESULT code;
        const char *text;
    };
    // Not every code in HResult.h has a row; VFW_E_NO_CLOCK, for one, has none. Each code should
    // appear once, since the search stops at the first match, and the texts must stay within
    // Latin-1 because they are decoded as such.
    static constexpr Row rows[] = {
        {S_OK, "The operation completed successfully."},
        {S_FALSE, "The operation completed with a false result."},
        {E_NOTIMPL, "Not implemented."},
        {E_NOINTERFACE, "No such interface supported."},
        {E_POINTER, "Invalid pointer."},
        {E_ABORT, "Operation aborted."},
        {E_FAIL, "Unspecified error."},
        {E_UNEXPECTED, "Catastrophic failure."},
        {E_ACCESSDENIED, "Access is denied."},
        {E_HANDLE, "The handle is invalid."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {REGDB_E_CLASSNOTREG, "Class not registered."},
        {CLASS_E_CLASSNOTAVAILABLE, "The class is not available."},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
        {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "Too many open files."},
        {HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT), "The media is write protected."},
        {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), "The file is in use by another process."},
        {HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), "The file exists."},
        {E_DISK_FULL, "There is not enough space on the disk."},
        {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "The file name is too long."},
        {HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY), "The directory is not empty."},
        {HRESULT_FROM_WIN32(ERROR_DIRECTORY), "The directory name is invalid."},
        {HRESULT_FROM_WIN32(ERROR_TIMEOUT), "This operation returned because the timeout period expired."},
        {HRESULT_FROM_WIN32(ERROR_OPERATION_ABORTED), "The operation has been aborted."},
        {HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), "The request is not supported."},
        {HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), "The pipe has been ended."},
        {VFW_E_INVALIDMEDIATYPE, "The specified media type is invalid."},
        {VFW_E_ALREADY_CONNECTED, "The operation could not be performed because the pins are already connected."},
        {VFW_E_NO_ACCEPTABLE_TYPES, "No acceptable types were found."},
        {VFW_E_NOT_CONNECTED, "The operation could not be performed because the pins are not connected."},
        {VFW_E_NOT_FOUND, "An object or name was not found."},
        {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
        {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
        {VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state."},
        {VFW_E_TYPE_NOT_ACCEPTED, "This media type is not accepted."},
        {VFW_E_TIMEOUT, "The operation timed out."},
        {VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."},
        {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
        {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."},
        {VFW_E_FILE_TOO_SHORT, "A file appeared to be incomplete."},
        {VFW_E_NO_DECOMPRESSOR, "Cannot play back the file: the format is not supported."},
        {VFW_E_NOT_IN_GRAPH, "Cannot perform the requested function on an object that is not in the filter graph."},
        {VFW_E_UNSUPPORTED_STREAM, "The stream is not supported."},
        {VFW_S_PARTIAL_RENDER, "Some of the streams in this movie are in an unsupported format."},
        {VFW_S_STATE_INTERMEDIATE, "The state transition has not completed."},
    };
    for (const Row &row : rows) {
        if (row.code == hr)
            return QString::fromLatin1(row.text);
    }
    // For example VFW_E_NO_CLOCK gives "Unknown error 0x80040213".
    return QStringLiteral("Unknown error %1").arg(hresultHex(hr));
}

QString hresultHex(HRESULT hr)
{
    // The unsigned cast keeps a negative code to its own 32 bits, and the zero padding makes
    // S_FALSE "0x00000001". toUpper raises the digits but also the prefix, so 0x8007000e becomes
    // 0X8007000E and the last step restores the small x. X is not a hex digit, so only the prefix
    // can match.
    return QStringLiteral("0x%1")
        .arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

} // namespace platform
