/*
 * Moves the split settings between a SplitSettings value and one element of the preferences file.
 * Loading reads each attribute as text, turns it into a number that cannot overflow, brings
 * several of them into range and ends with Normalize. Saving writes the fields back as decimal
 * text and stamps the version on the parent element.
 */
#include "tasks/SplitSettings.h"

#include "core/CXmlConfigFile.h"

namespace tasks {

namespace {

const QString kElementPath = QStringLiteral("preferences/split_into_fragments");

// Decimal text as the preferences file holds it: leading blanks, a sign and the leading digits;
// anything else (empty text included) gives 0.
std::int64_t leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tested before the multiplication, so value never overflows. With 922337203685477580 read
        // so far, a 7 still fits and gives INT64_MAX, while an 8 ends the loop with the limit for
        // the sign.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Values outside the int range stop at its ends: "3000000000" gives 2147483647.
int leadingInt(const QString &text)
{
    const std::int64_t value = leadingNumber(text);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

} // namespace

void SplitSettings::Normalize()
{
    if (type < ByDuration || type > IntoParts)
        type = ByDuration;
    if (parts < 2)
        parts = 2;
}

bool LoadSplitSettings(const QString &path, SplitSettings &settings)
{
    CXmlConfigFile file;
    if (path.isEmpty() || !file.Load(path, false))
        return false;
    const platform::xml::Node node = file.SelectNode(kElementPath, false);
    if (node.isNull())
        return false;
    const auto attribute = [&](const char *name) { return file.GetAttribute(node, QString::fromLatin1(name)); };

    // Empty text reads as 0, and a negative number is raised to 0, so the default duration does
    // not survive a load that finds no number.
    settings.duration = std::max<std::int64_t>(leadingNumber(attribute("cur_time")), 0);
    settings.size = std::max<std::int64_t>(leadingNumber(attribute("cur_size")), 0);
    const int unit = leadingInt(attribute("cur_size_unit"));
    // Zero is a real unit (GB), so only a negative value falls back to MB.
    settings.sizeUnit = unit < 0 ? 1 : unit;
    settings.parts = std::max(leadingInt(attribute("cur_parts")), 2);
    // 0 keeps the current type; a value no editor offers is taken as by duration.
    const int type = leadingInt(attribute("cur_type"));
    if (type != SplitSettings::ByDuration)
        settings.type = type;
    // Empty text is told apart from "0" here: it keeps the caller's value.
    const QString whole = attribute("split_whole_file");
    if (!whole.isEmpty())
        settings.splitWholeFile = leadingInt(whole);
    const QString visible = attribute("fileListVisible");
    // The list is shown unless the file holds an explicit 0; empty or negative text counts as 1.
    settings.fileListVisible = visible.isEmpty() || leadingInt(visible) < 0 ? 1 : leadingInt(visible);
    settings.lastFolder = attribute("LastAddFolderPath");
    // Catches what the lines above let through, such as a type of 7, which becomes by duration.
    settings.Normalize();
    return true;
}

bool SaveSplitSettings(const QString &path, const SplitSettings &settings, const QString &version)
{
    CXmlConfigFile file;
    // A missing file starts empty; a damaged one is refused and stays as it is.
    if (path.isEmpty() || !file.Load(path, true))
        return false;
    const platform::xml::Node node = file.SelectNode(kElementPath, true);
    if (node.isNull())
        return false;
    const auto set = [&](const char *name, const QString &value) {
        return file.SetAttribute(node, QString::fromLatin1(name), value);
    };
    // The call stands left of "&& ok" throughout, so a failed attribute does not keep the later
    // ones from being written.
    bool ok = set("cur_time", QString::number(settings.duration));
    ok = set("cur_size", QString::number(settings.size)) && ok;
    ok = set("cur_size_unit", QString::number(settings.sizeUnit)) && ok;
    ok = set("cur_parts", QString::number(settings.parts)) && ok;
    ok = set("cur_type", QString::number(settings.type)) && ok;
    ok = set("split_whole_file", QString::number(settings.splitWholeFile)) && ok;
    ok = set("fileListVisible", QString::number(settings.fileListVisible)) && ok;
    ok = set("LastAddFolderPath", settings.lastFolder) && ok;
    const platform::xml::Node preferences = file.SelectNode(QStringLiteral("preferences"), false);
    if (!preferences.isNull())
        ok = file.SetAttribute(preferences, QStringLiteral("version"), version) && ok;
    // Save comes first for the same reason: the file is written even if an attribute failed, but
    // the result is then false.
    return file.Save() && ok;
}

} // namespace tasks
