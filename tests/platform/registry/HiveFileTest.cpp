/*
 * Checks the conversion between registry key trees and .reg text in both directions.
 * formatHiveText turns a set of root keys into text, and parseHiveText fills root keys supplied by
 * the caller and returns a report with a damage flag, the first bad line and a description. The
 * tests cover a round trip through both, text as a person might write it, damaged text whose good
 * parts must still arrive, and the machine.reg found beside the test program.
 */
#include "platform/registry/HiveText.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform::registry::detail;

namespace {

// Owns the two root keys a test parses into or formats from. The parser finds the root for a
// section by its name, so the names must be set beforehand. The vectors hold pointers into this
// object, which therefore has to outlive their use.
struct Roots
{
    RegKey cu;
    RegKey lm;
    Roots()
    {
        cu.name = QStringLiteral("HKEY_CURRENT_USER");
        lm.name = QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    std::vector<RegKey *> all() { return {&cu, &lm}; }
    std::vector<const RegKey *> constAll() const { return {&cu, &lm}; }
};

} // namespace

TEST(HiveText, EveryTypeSurvivesFormatAndParse)
{
    Roots in;
    RegKey *k = in.cu.addSubKey(QStringLiteral("Software"))->addSubKey(QStringLiteral("Odd \"name\" ] x"));
    // String data is raw UTF-16LE, here the three units a, quote and backslash without a
    // terminator. The explicit length of 6 is needed because the bytes contain zeros. Quote and
    // backslash have a meaning of their own in the text form, so they test the escaping.
    k->setValue(QStringLiteral("sz"), 1, QByteArray("a\0\"\0\\\0", 6));
    // The same kind of string with its terminator stored: it must come back as 4 bytes, not
    // shortened to 2.
    k->setValue(QStringLiteral("sz-terminated"), 1, QByteArray("a\0\0\0", 4));
    k->setValue(QStringLiteral("sz-newline"), 1, QByteArray("a\0\n\0", 4));
    // Three bytes are no whole number of UTF-16 units, and the dword below has one byte instead of
    // four. Data that does not fit its type must still keep type and length.
    k->setValue(QStringLiteral("sz-odd"), 1, QByteArray("abc", 3));
    k->setValue(QStringLiteral("dw"), 4, QByteArray("\x78\x56\x34\x12", 4));
    k->setValue(QStringLiteral("dw-short"), 4, QByteArray("\x01", 1));
    k->setValue(QStringLiteral("qw"), 11, QByteArray(8, '\x7f'));
    k->setValue(QStringLiteral("ex"), 2, QByteArray("%\0", 2));
    k->setValue(QStringLiteral("bin-empty"), 3, QByteArray());
    // An empty name stands for the key's default value.
    k->setValue(QString(), 1, QByteArray());
    in.lm.setValue(QStringLiteral("rootValue"), 4, QByteArray(4, '\0'));
    in.cu.addSubKey(QStringLiteral("Empty"));

    const QByteArray text = formatHiveText(in.constAll());
    Roots out;
    const ParseReport report = parseHiveText(text, out.all());
    ASSERT_FALSE(report.damaged) << report.problem.toStdString() << " line " << report.firstBadLine;
    // Formatting what was parsed must give the same bytes, which also covers the root value and
    // the key without values.
    EXPECT_EQ(formatHiveText(out.constAll()), text);
    // Looked up in other letter case on purpose: key names match regardless of case.
    const RegKey *back = out.cu.findSubKey(QStringLiteral("software"))->findSubKey(QStringLiteral("ODD \"NAME\" ] X"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->values.size(), k->values.size());
    // Comparing by index also requires that the values keep their order.
    for (size_t i = 0; i < k->values.size(); ++i) {
        SCOPED_TRACE(k->values[i].name.toStdString());
        EXPECT_EQ(back->values[i].name, k->values[i].name);
        EXPECT_EQ(back->values[i].type, k->values[i].type);
        EXPECT_EQ(back->values[i].data, k->values[i].data);
    }
    EXPECT_NE(out.cu.findSubKey(QStringLiteral("empty")), nullptr);
    EXPECT_EQ(out.lm.values.size(), 1u);
}

TEST(HiveText, ReadsHandEditedText)
{
    // Has what the formatter need not produce: a byte order mark, CRLF line ends, a comment and a
    // hex list continued on an indented line after a backslash. The list must join to 01 02 03 04.
    const QByteArray text = "\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n"
                            "; a comment\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\r\n"
                            "\"Version\"=\"1.0.0\"\r\n"
                            "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
                            "\"Caps\"=dword:0000ABCD\r\n";
    Roots r;
    const ParseReport report = parseHiveText(text, r.all());
    ASSERT_FALSE(report.damaged) << report.problem.toStdString();
    RegKey *k = r.lm.findSubKey(QStringLiteral("Software"))->findSubKey(QStringLiteral("Clipwright"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->findValue(QStringLiteral("blob"))->data, QByteArray("\x01\x02\x03\x04"));
    // A dword is written as a number but stored little-endian, so 0000ABCD becomes cd ab 00 00.
    EXPECT_EQ(k->findValue(QStringLiteral("caps"))->data, QByteArray("\xcd\xab\x00\x00", 4));
}

TEST(HiveText, DamageIsReportedAndTheRestKept)
{
    const struct
    {
        const char *text;
        int badLine;
    } rows[] = {
        {"REGEDIT9\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n", 1},
        {"Windows Registry Editor Version 5.00\n\"v\"=dword:1\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\A]\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n", 2},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n\"w\"=dword:123456789\n", 4},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n\"w\"=hex:1,2g\n", 4},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n\"w=\"x\"\n", 4},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        Roots r;
        const ParseReport report = parseHiveText(row.text, r.all());
        EXPECT_TRUE(report.damaged);
        EXPECT_EQ(report.firstBadLine, row.badLine);
        const RegKey *a = r.cu.findSubKey(QStringLiteral("A"));
        ASSERT_NE(a, nullptr);
        EXPECT_NE(const_cast<RegKey *>(a)->findValue(QStringLiteral("v")), nullptr);
    }
}

TEST(HiveText, TheBuiltMachineFileParses)
{
    QFile file(clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no machine.reg beside the program";
    RegKey lm, cr;
    lm.name = QStringLiteral("HKEY_LOCAL_MACHINE");
    cr.name = QStringLiteral("HKEY_CLASSES_ROOT");
    // Only these two roots are offered, so a section under any other root would be reported as
    // damage.
    const ParseReport report = parseHiveText(file.readAll(), {&lm, &cr});
    EXPECT_FALSE(report.damaged) << report.problem.toStdString() << " at line " << report.firstBadLine;
    const RegKey *product = lm.findSubKey(QStringLiteral("Software"));
    // Guards against a missing Software key, so that the assertion below fails instead of a null
    // pointer being followed.
    product = product ? product->findSubKey(QStringLiteral("Clipwright")) : nullptr;
    ASSERT_NE(product, nullptr);
    EXPECT_NE(const_cast<RegKey *>(product)->findValue(QStringLiteral("Version")), nullptr);
}
