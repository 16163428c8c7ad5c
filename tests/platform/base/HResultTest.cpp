/*
 * Checks the success and failure tests on result codes, the mapping of Win32 and errno values onto
 * them, and their hex and text forms.
 */
#include "platform/base/HResult.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(HResult, CodesAndErrnoMapping)
{
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // ERROR_DISK_FULL is 112, or 0x70, which ends up in the low word below 0x8007.
    EXPECT_EQ(static_cast<quint32>(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), 0x80070070u);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);

    // EXDEV is expected to come back as plain E_FAIL, and 0 as success.
    const struct
    {
        int error;
        quint32 expected;
    } rows[] = {
        {ENOSPC, 0x80070070}, {ENOENT, 0x80070002}, {EACCES, 0x80070005},
        {ENOMEM, 0x8007000E}, {EINVAL, 0x80070057}, {0, 0},
        {EXDEV, 0x80004005},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.error);
        EXPECT_EQ(static_cast<quint32>(platform::hresultFromErrno(row.error)), row.expected);
    }
    EXPECT_EQ(platform::hresultHex(E_FAIL), QStringLiteral("0x80004005"));
    EXPECT_EQ(platform::hresultText(makeHResult(0x80041234)), QStringLiteral("Unknown error 0x80041234"));
    EXPECT_FALSE(platform::hresultText(E_DISK_FULL).startsWith(QStringLiteral("Unknown")));
}
