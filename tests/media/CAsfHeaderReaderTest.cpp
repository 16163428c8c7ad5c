/*
 * Builds small ASF headers byte by byte, with sizes and counts that may contradict the real
 * content, and checks what CAsfHeaderReader makes of them. A table drives the reader over
 * in-memory devices and compares the constructor's HRESULT, the IsAsf answer and the offset from
 * FindHeaderObject. These three can disagree on purpose: a damaged header may still be recognised
 * as ASF and still yield an object offset. A second test runs the same calls on a missing file and
 * on two media fixtures.
 */
#include "media/CAsfHeaderReader.h"

#include "TestBytes.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

using clipwright::test::bufferDevice;
using clipwright::test::le;

namespace {

// The explicit length keeps zero bytes that would end a C string.
std::string guidBytes(const platform::Guid &g)
{
    const auto b = g.toBytes();
    return std::string(reinterpret_cast<const char *>(b.data()), b.size());
}

// The declared size is independent of bodyBytes, so a row can lie about it. A truthful size is 24
// + bodyBytes, since the GUID takes 16 bytes and the size field 8.
std::string object(const platform::Guid &id, std::uint64_t size, std::size_t bodyBytes)
{
    return guidBytes(id) + le(size, 8) + std::string(bodyBytes, '\x5A');
}

const platform::Guid kOther = platform::Guid::fromString("{B7DC0791-A9B7-11CF-8EE6-00C00C205365}");

// A header object (given size and count) followed by the given objects.
std::string asfHeader(std::uint64_t size, std::uint32_t count, const std::string &objects,
                      const platform::Guid &id = CAsfHeaderReader::kHeaderObjectId)
{
    // The fixed part is 16 + 8 + 4 + 2 = 30 bytes, so the first child object starts at offset 30.
    return guidBytes(id) + le(size, 8) + le(count, 4) + "\x01\x02" + objects;
}

} // namespace

TEST(CAsfHeaderReader, HeaderWalkAndRefusedSizes)
{
    const std::string other = object(kOther, 40, 16);
    const std::string fpo = object(CAsfHeaderReader::kFilePropertiesObjectId, 104, 80);
    // With the 40-byte object first, the file properties object sits at 30 + 40 = 70; placed
    // first, it sits at 30. Running out of header space before the count is used up is accepted,
    // but a child size of 0 or 8 is refused, because a step below 24 would not clear the object's
    // own header. Sizes near 2^64 check that adding them to an offset does not wrap round: 30 +
    // (2^64 - 1) would become 29.
    const struct
    {
        const char *name;
        std::string bytes;
        HRESULT hr;
        bool isAsf;
        std::int64_t fpoOffset;
    } rows[] = {
        {"file properties after another object", asfHeader(30 + 40 + 104, 2, other + fpo), S_OK, true, 70},
        {"no file properties", asfHeader(30 + 40, 1, other), S_OK, true, 0},
        {"count beyond the header end", asfHeader(30 + 40, 0xFFFFFFFF, other + fpo), S_OK, true, 0},
        {"count larger than the objects that fit", asfHeader(30 + 40 + 10, 3, other + std::string(10, '\0')), S_OK,
         true, 0},
        {"not the header object", asfHeader(30 + 104, 1, fpo, kOther), E_FAIL, false, 70 - 40},
        {"shorter than the header object", asfHeader(30, 0, "").substr(0, 29), E_FAIL, false, 0},
        {"object size below 24", asfHeader(30 + 40 + 104, 2, object(kOther, 8, 16) + fpo), E_FAIL, true, 0},
        {"object size zero", asfHeader(30 + 40 + 104, 2, object(kOther, 0, 16) + fpo), E_FAIL, true, 0},
        {"object size past the header end", asfHeader(30 + 40 + 104, 2, object(kOther, 1ull << 62, 16) + fpo), E_FAIL,
         true, 0},
        {"object size of 2^64 - 1", asfHeader(~0ull, 2, object(kOther, ~0ull, 16) + fpo), E_FAIL, true, 0},
        {"header object size below 30", asfHeader(29, 2, other + fpo), E_FAIL, true, 0},
        {"huge file properties object",
         asfHeader(~0ull, 2, other + object(CAsfHeaderReader::kFilePropertiesObjectId, 1ull << 40, 80)), E_FAIL, true,
         70},
        {"file properties cut short", asfHeader(30 + 40 + 104, 2, other + fpo.substr(0, 60)), E_FAIL, true, 70},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Preset to a code that no row expects, so the constructor has to write its own result.
        HRESULT hr = E_UNEXPECTED;
        CAsfHeaderReader reader(bufferDevice(row.bytes), hr);
        EXPECT_EQ(hr, row.hr);
        // Starts as the wrong answer, so a call that leaves it untouched is caught.
        bool isAsf = !row.isAsf;
        // IsAsf needs the full 30 bytes to answer. With them it succeeds even when the constructor
        // reported E_FAIL.
        if (row.bytes.size() >= 30) {
            EXPECT_EQ(reader.IsAsf(isAsf), S_OK);
            EXPECT_EQ(isAsf, row.isAsf);
        } else {
            EXPECT_EQ(reader.IsAsf(isAsf), E_FAIL);
        }
        std::uint32_t size = 0;
        // Zero stands for not found, which is unambiguous because offset 0 belongs to the header
        // object itself.
        EXPECT_EQ(reader.FindHeaderObject(CAsfHeaderReader::kFilePropertiesObjectId, size), row.fpoOffset);
    }
}

TEST(CAsfHeaderReader, RecordsOpenErrorsAndGeneratedFile)
{
    HRESULT hr = S_OK;
    CAsfHeaderReader missing(clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/none.wmv"), hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    bool isAsf = true;
    EXPECT_EQ(missing.IsAsf(isAsf), E_FAIL);
    // The null check wins over the failed open: the result is E_POINTER, not the file error.
    EXPECT_EQ(missing.ReadHeaderObject(nullptr), E_POINTER);

    CAsfHeaderReader wmv(clipwright::test::TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), hr);
    EXPECT_EQ(hr, S_OK);
    AsfHeaderObject header;
    ASSERT_EQ(wmv.ReadHeaderObject(&header), S_OK);
    EXPECT_EQ(header.objectId, CAsfHeaderReader::kHeaderObjectId);
    EXPECT_GT(header.headerObjectCount, 1u);
    std::uint32_t size = 0;
    EXPECT_GT(wmv.FindHeaderObject(CAsfHeaderReader::kFilePropertiesObjectId, size), 0);
    EXPECT_EQ(size, 104u);
    EXPECT_EQ(wmv.IsAsf(isAsf), S_OK);
    EXPECT_TRUE(isAsf);

    CAsfHeaderReader mp3(clipwright::test::TestEnv::fixture(QStringLiteral("audio_id3.mp3")), hr);
    EXPECT_EQ(hr, E_FAIL);
    // A readable file that is not ASF gets a successful call with a false answer, while the
    // missing file above made the call itself fail.
    EXPECT_EQ(mp3.IsAsf(isAsf), S_OK);
    EXPECT_FALSE(isAsf);
}
