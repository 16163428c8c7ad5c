/*
 * Runs the typed registry writer and reader against each other on one key below HKEY_CURRENT_USER.
 * What the writer stores must come back through the reader with the same type and size, and a
 * missing or unsuitable value must give the caller's default. Where a test needs an exact type and
 * byte count, it stores the value through the registry functions instead. The remaining tests
 * cover buffer sizes, subkeys, recursive deletion and objects that were not opened.
 */
#include "core/RegSettings.h"

#include "SettingsTestSupport.h"

#include <cstring>

namespace reg = platform::registry;
using settings_test::HiveFixture;

namespace {

class RegSettingsTest : public HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        // The writer's path starts with a backslash and the reader's does not; both must lead to
        // the same key, or no value would come back.
        ASSERT_TRUE(m_writer.open_reg(QStringLiteral("\\Software\\Clipwright\\Test"), reg::HKEY_CURRENT_USER));
        ASSERT_TRUE(m_reader.open_reg(QStringLiteral("Software\\Clipwright\\Test"), reg::HKEY_CURRENT_USER));
    }

    // Stores exactly the given type and bytes. A failed assertion in here leaves only this helper,
    // so the calling test goes on.
    void setRaw(const char *name, std::uint32_t type, const void *data, std::uint32_t size)
    {
        ASSERT_EQ(reg::setValue(m_writer_key(), QLatin1String(name), type, data, size), ERROR_SUCCESS);
    }
    // Opens a further handle on each call and notes it in m_opened for TearDown to close. It uses
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    reg::HKEY m_writer_key()
    {
        reg::HKEY k;
        EXPECT_EQ(reg::openKey(reg::HKEY_CURRENT_USER, QStringLiteral("Software\\Clipwright\\Test"), &k),
                  ERROR_SUCCESS);
        m_opened.push_back(k);
        return k;
    }
    void TearDown() override
    {
        for (reg::HKEY k : m_opened)
            reg::closeKey(k);
    }

    reg_save_t m_writer{reg::kNullKey, reg::HKEY_CURRENT_USER};
    reg_load_t m_reader{reg::kNullKey, reg::HKEY_CURRENT_USER};
    std::vector<reg::HKEY> m_opened;
};

} // namespace

// The defaults passed to the reader differ from the stored values, so a result shows whether the
// value or the default was used.
TEST_F(RegSettingsTest, ValuesRoundTripWithTheirTypes)
{
    ASSERT_TRUE(m_writer.write_string(QStringLiteral("Text"), QStringLiteral(u"Grüße")));
    ASSERT_TRUE(m_writer.write_string(QStringLiteral("Empty"), QString()));
    ASSERT_TRUE(m_writer.write_double(QStringLiteral("Double"), 1.5));
    ASSERT_TRUE(m_writer.write_int64(QStringLiteral("Int64"), -1234567890123LL));
    ASSERT_TRUE(m_writer.write_int(QStringLiteral("Int"), -7));
    const char16_t terminated[] = u"abc";
    setRaw("Terminated", reg::REG_SZ, terminated, sizeof terminated); // 8 bytes, zero included
    setRaw("Expand", reg::REG_EXPAND_SZ, terminated, 6);
    setRaw("Bin4", reg::REG_BINARY, "\x01\x00\x00\x00", 4);

    // Stored as "Text" and read as "text": value names ignore case.
    EXPECT_EQ(m_reader.read_string(QStringLiteral("text"), QStringLiteral("d")), u"Grüße");
    // Five UTF-16 units of two bytes each make 10.
    EXPECT_EQ(m_reader.get_value_size(QStringLiteral("Text")), 10); // UTF-16 units, no terminator
    EXPECT_EQ(m_reader.get_value_size(QStringLiteral("Empty")), 0);
    // An empty string exists with size 0, but read_string treats it like a missing one and gives
    // the default.
    EXPECT_EQ(m_reader.read_string(QStringLiteral("Empty"), QStringLiteral("d")), u"d");
    EXPECT_EQ(m_reader.read_string(QStringLiteral("Terminated"), QStringLiteral("d")), u"abc");
    EXPECT_EQ(m_reader.read_string(QStringLiteral("Expand"), QStringLiteral("d")), u"d");
    EXPECT_EQ(m_reader.read_double(QStringLiteral("Double"), 0), 1.5);
    EXPECT_EQ(m_reader.get_value_size(QStringLiteral("Double")), 8);
    EXPECT_EQ(m_reader.read_int64(QStringLiteral("Int64"), 0), -1234567890123LL);
    EXPECT_EQ(m_reader.read_int(QStringLiteral("Int"), std::int32_t(0)), -7);
    EXPECT_EQ(m_reader.read_dword(QStringLiteral("Bin4"), 99u), 99u);  // binary is not a DWORD
    EXPECT_EQ(m_reader.read_double(QStringLiteral("Bin4"), 2.0), 2.0); // shorter than 8 bytes
    EXPECT_EQ(m_reader.read_string(QStringLiteral("Int"), QStringLiteral("d")), u"d");
    std::uint32_t bytes = 0, size = 4;
    // read_binary goes by size and not by type, so it accepts a DWORD. The bits of -7 are
    // 0xFFFFFFF9.
    EXPECT_TRUE(m_reader.read_binary(QStringLiteral("Int"), &bytes, &size)); // a DWORD's 4 bytes
    EXPECT_EQ(bytes, 0xFFFFFFF9u);
    EXPECT_EQ(m_reader.read_dword(QStringLiteral("Missing"), 5u), 5u);
    // -1 tells a missing value from an empty one, which has size 0.
    EXPECT_EQ(m_reader.get_value_size(QStringLiteral("Missing")), -1);
}

// With room for 4 bytes and a value of 8, the call must fail, report the 8 bytes needed through
// count and copy nothing, not even the part that would fit.
TEST_F(RegSettingsTest, SmallBufferIsNotOverrun)
{
    ASSERT_TRUE(m_writer.write_int64(QStringLiteral("Eight"), 0x0102030405060708LL));
    unsigned char buffer[8];
    // No byte of the stored value is 0xAA, so any copied byte would show.
    std::memset(buffer, 0xAA, sizeof buffer);
    std::uint32_t count = 4;
    EXPECT_FALSE(m_reader.read_binary(QStringLiteral("Eight"), buffer, &count));
    EXPECT_EQ(count, 8u);
    for (unsigned char b : buffer)
        EXPECT_EQ(b, 0xAA);
}

TEST_F(RegSettingsTest, SubKeysAndRecursiveDelete)
{
    for (const char *sub : {"Tree\\A\\A1", "Tree\\A\\A2\\deep", "Tree\\B", "Other"}) {
        reg_save_t w(reg::kNullKey, reg::HKEY_CURRENT_USER);
        ASSERT_TRUE(
            w.open_reg(QStringLiteral("Software\\Clipwright\\Test\\") + QLatin1String(sub), reg::HKEY_CURRENT_USER));
        ASSERT_TRUE(w.write_dword(QStringLiteral("v"), 1));
    }
    // Re-opening with no root uses the remembered one.
    ASSERT_TRUE(m_reader.open_reg(QStringLiteral("Software\\Clipwright\\Test"), reg::kNullKey));
    // Only direct children count: Tree and Other, not the keys nested below Tree.
    EXPECT_EQ(m_reader.get_subkey_count(), 2);
    // Other comes first although Tree was created before it, so the index does not follow the
    // order of creation.
    EXPECT_EQ(m_reader.get_subkey_name(0), u"Other");
    EXPECT_EQ(m_reader.get_subkey_name(5), QString());

    ASSERT_TRUE(m_reader.open_reg(QStringLiteral("Software\\Clipwright\\Test"), reg::HKEY_CURRENT_USER));
    // The name matches without regard to case and the whole branch goes with it; deleting a key
    // that does not exist changes nothing.
    m_writer.delete_key(QStringLiteral("tree"));
    m_writer.delete_key(QStringLiteral("NoSuchKey"));
    EXPECT_EQ(m_reader.get_subkey_count(), 1);
    EXPECT_EQ(m_reader.get_subkey_name(0), u"Other");
    // The deletion must have reached the hive file by now, not just the keys in memory.
    EXPECT_FALSE(settings_test::readFile(m_user).contains("Tree"));

    // Without open_reg, reading gives zero or the default and writing fails.
    reg_load_t closed(reg::kNullKey, reg::HKEY_CURRENT_USER);
    EXPECT_EQ(closed.get_subkey_count(), 0);
    EXPECT_EQ(closed.read_dword(QStringLiteral("v"), 3u), 3u);
    reg_save_t closedWriter(reg::kNullKey, reg::HKEY_CURRENT_USER);
    EXPECT_FALSE(closedWriter.write_dword(QStringLiteral("v"), 1));
    EXPECT_FALSE(m_writer.open_reg(QStringLiteral("x"), reg::kNullKey)); // re-open needs a root
}
