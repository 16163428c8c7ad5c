/*
 * Finds the vendor and class id of a component in a profile text such as
 * "dec<type:avc;resolution:hd>_EL__enc<type:avc>_MC". An entry is a role word with attributes,
 * then "_" and a vendor code; "__" separates entries. Lookups search for the role word, turn an
 * attribute into a number and pick the class id from the vendor's rows. They share the cursor
 * m_position, which HasEntry leaves inside the entry it found, so that entry must be read before
 * the next search.
 */
#include "core/ProfileParser.h"

#include <QStringList>

namespace {

CLSID id(const char *text)
{
    return platform::Guid::fromString(text);
}

struct NameRow
{
    const char *clsid;
    const char16_t *name;
};

// The ids must be spelled as ClsidToText writes them, because GetComponentName looks them up as
// text. Ids without a row, such as those of the avi demultiplexers below, get an empty name.
constexpr NameRow kNames[] = {
    {"{CFD28198-115C-4606-BD64-27A7E0051D2A}", u"MainConcept MPEG-2 Video Encoder"},
    {"{00098205-76CC-497E-98A1-6EF10D0BF26C}", u"MainConcept MPEG-2 Video Encoder"},
    {"{136DCBF5-3874-4B70-AE3E-15997D6334F7}", u"Elecard MPEG Demultiplexer"},
    {"{0FD7F9F6-747D-46CF-AC0B-FA9DAE4F6299}", u"Elecard Multiplexer"},
    {"{51A2EBA2-3219-4E37-9170-EE9B85C7E349}", u"Elecard MPEG-2 Video Encoder"},
    {"{BC4EB321-771F-4E9F-AF67-37C631ECA106}", u"Elecard MPEG-2 Video Decoder"},
    {"{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}", u"Elecard MIxReader Class"},
    {"{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}", u"Elecard MpgFileIndexator Class"},
    {"{E09EDEC9-05E3-4AAA-9554-149F94C24780}", u"Elecard AVC Encoder HD"},
    {"{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}", u"Elecard AVC Decoder"},
    {"{9A79C4D0-84CC-46F3-824C-BC5793D5596C}", u"Elecard MP4 Demultiplexer"},
    {"{DF696702-D81B-4250-B08F-555660309849}", u"Elecard MP4 Multiplexer"},
    {"{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}", u"Korvane MP4 Demultiplexer"},
    {"{2816F675-7419-403E-81DF-5A8ACED2DA51}", u"Korvane MP4 Multiplexer"},
    {"{321A2C0D-60C1-4CAB-9432-5B97F528C95D}", u"Korvane FLV Demultiplexer"},
    {"{3628B659-0014-4833-B8D7-E8EBB863C91B}", u"Korvane FLV Multiplexer"},
    {"{BAD9D537-8D86-4AB0-BB7D-F7DEF9985F48}", u"Korvane MPEG-2 Multiplexer"},
};

// The vendor rows that need no resolution: (role, kind, value) -> class id.
struct VendorRow
{
    // value is a position in the kindValues list of the kind: 4 with Container means "flv".
    int role, kind, value;
    const char *clsid;
};

using R = ProfileParser;

constexpr VendorRow kElecardRows[] = {
    {R::Decoder, R::Codec, 0, "{BC4EB321-771F-4E9F-AF67-37C631ECA106}"},
    {R::Encoder, R::Codec, 0, "{51A2EBA2-3219-4E37-9170-EE9B85C7E349}"},
    {R::IndexReader, R::Container, 0, "{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}"},
    {R::IndexWriter, R::Container, 0, "{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}"},
    {R::Demultiplexer, R::Container, 0, "{136DCBF5-3874-4B70-AE3E-15997D6334F7}"},
    {R::Multiplexer, R::Container, 0, "{0FD7F9F6-747D-46CF-AC0B-FA9DAE4F6299}"},
    {R::Demultiplexer, R::Container, 1, "{9A79C4D0-84CC-46F3-824C-BC5793D5596C}"},
    {R::Multiplexer, R::Container, 1, "{DF696702-D81B-4250-B08F-555660309849}"},
};

// Only the encoder and the multiplexer differ from the ids in kElecardRows. There is no avc or mp4
// row, so those give an empty class id.
constexpr VendorRow kMainConceptRows[] = {
    {R::IndexReader, R::Container, 0, "{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}"},
    {R::IndexWriter, R::Container, 0, "{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}"},
    {R::Demultiplexer, R::Container, 0, "{136DCBF5-3874-4B70-AE3E-15997D6334F7}"},
    {R::Decoder, R::Codec, 0, "{BC4EB321-771F-4E9F-AF67-37C631ECA106}"},
    {R::Encoder, R::Codec, 0, "{00098205-76CC-497E-98A1-6EF10D0BF26C}"},
    {R::Multiplexer, R::Container, 0, "{CFD28198-115C-4606-BD64-27A7E0051D2A}"},
};

constexpr VendorRow kMakerRows[] = {
    {R::Multiplexer, R::Container, 0, "{BAD9D537-8D86-4AB0-BB7D-F7DEF9985F48}"},
    {R::Multiplexer, R::Container, 1, "{2816F675-7419-403E-81DF-5A8ACED2DA51}"},
    {R::Multiplexer, R::Container, 4, "{3628B659-0014-4833-B8D7-E8EBB863C91B}"},
    {R::Demultiplexer, R::Container, 1, "{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}"},
    {R::Demultiplexer, R::Container, 3, "{C589E763-6942-43AA-8C5B-C501492AF638}"},
    {R::Demultiplexer, R::Container, 4, "{321A2C0D-60C1-4CAB-9432-5B97F528C95D}"},
};

constexpr VendorRow kMicrosoftRows[] = {
    {R::Demultiplexer, R::Container, 3, "{1B544C20-FD0B-11CE-8C63-00AA0044B51E}"},
};

template <std::size_t N>
CLSID lookUp(const VendorRow (&rows)[N], int role, int kind, int value)
{
    for (const VendorRow &row : rows) {
        if (row.role == role && row.kind == kind && row.value == value)
            return id(row.clsid);
    }
    return CLSID{};
}

// The values of each attribute kind, numbered by position.
const QStringList &kindValues(int kind)
{
    // The vendor rows and the resolution tests in GetElecardCLSID refer to these positions, so
    // moving a value changes which class id it gets.
    static const QStringList codec{QStringLiteral("mpeg2"), QStringLiteral("avc")};
    static const QStringList container{QStringLiteral("mpeg2"), QStringLiteral("mp4"), QStringLiteral("mkv"),
                                       QStringLiteral("avi"), QStringLiteral("flv")};
    static const QStringList resolution{QStringLiteral("sd"), QStringLiteral("cif"), QStringLiteral("hd")};
    static const QStringList version{QStringLiteral("v0"), QStringLiteral("v1"), QStringLiteral("v2")};
    switch (kind) {
    case ProfileParser::Codec:
        return codec;
    case ProfileParser::Container:
        return container;
    case ProfileParser::Resolution:
        return resolution;
    default:
        return version;
    }
}

} // namespace

ProfileParser::ProfileParser(const QString &profileText) : m_profile(profileText)
{
    for (const NameRow &row : kNames)
        m_names[QString::fromLatin1(row.clsid)] = QString::fromUtf16(row.name);
}

ProfileParser::~ProfileParser() = default;

QString ProfileParser::GetRoleName(int role)
{
    static const char16_t *const kRoles[] = {u"dmx", u"mux", u"enc", u"dec", u"ixr", u"ixw"};
    if (role < 0 || role > 5)
        return QString();
    return QString::fromUtf16(kRoles[role]);
}

// Gives the position just behind the role word, not its start, so the next search from there moves
// on: "dec" at 20 gives 23. The match is a plain, case-sensitive text search.
int ProfileParser::FindRole(int role)
{
    const QString word = GetRoleName(role);
    if (word.isEmpty() || m_position < 0 || m_position > m_profile.size())
        return -1;
    const qsizetype at = m_profile.indexOf(word, m_position);
    if (at < 0)
        return -1;
    return static_cast<int>(at + word.size());
}

// Needs m_position behind a role word; the result is the attribute text up to the "_" before the
// vendor code, or empty when no "_" is left.
QString ProfileParser::GetEntryText()
{
    if (m_position < 0 || m_position > m_profile.size())
        return QString();
    const qsizetype end = m_profile.indexOf(u'_', m_position);
    if (end < 0)
        return QString();
    return m_profile.mid(m_position, end - m_position);
}

// "<type:avc;resolution:hd>" gives type = avc and resolution = hd. Adjacent separators yield no
// item, and text after the last separator still counts.
void ProfileParser::ParseAttributes(AttributeMap &map)
{
    const QString entry = GetEntryText();
    QString item;
    for (const QChar c : entry) {
        if (c == u'<' || c == u';' || c == u'>') {
            if (!item.isEmpty())
                AddAttribute(item, map);
            item.clear();
        } else {
            item.append(c);
        }
    }
    if (!item.isEmpty())
        AddAttribute(item, map);
}

void ProfileParser::AddAttribute(const QString &item, AttributeMap &map)
{
    const qsizetype colon = item.indexOf(u':');
    if (colon < 0)
        return;
    map[item.left(colon)] = item.mid(colon + 1);
}

int ProfileParser::GetAttributeValue(const AttributeMap &map, int kind)
{
    if (kind < 0 || kind > 3)
        return -1;
    // Codec and Container share the "type" attribute and differ only in the list it is matched
    // with: "mp4" is 1 as a Container but -1 as a Codec.
    const QString key = kind == Resolution ? QStringLiteral("resolution")
                        : kind == Version  ? QStringLiteral("ver")
                                           : QStringLiteral("type");
    const auto it = map.find(key);
    if (it == map.end())
        return -1;
    const QStringList &values = kindValues(kind);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i].compare(it->second, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Moves m_position behind the next role word and reads that entry. When no role word is left,
// m_position becomes -1 and further calls give -1 until it is set again.
int ProfileParser::NextAttributeValue(int role, int kind)
{
    if (m_profile.isEmpty())
        return -1;
    m_position = FindRole(role);
    if (m_position == -1)
        return -1;
    AttributeMap map;
    ParseAttributes(map);
    return GetAttributeValue(map, kind);
}

// Starts from the beginning and steps through the role's entries. In
// "dec<type:mpeg2>_EL__dec<type:avc>_MC", looking for Decoder, Codec, 1 reads 0 at position 3,
// then 1 at position 23, and m_position stays at 23 for GetComponentVendor and GetResolution to
// read on from.
bool ProfileParser::HasEntry(int role, int kind, int value)
{
    m_position = 0;
    for (;;) {
        const int found = NextAttributeValue(role, kind);
        if (found == value)
            return true;
        if (found == -1)
            return false;
    }
}

int ProfileParser::GetComponentVendor(int role, int kind, int value)
{
    if (m_profile.isEmpty() || role < 0 || role > 5)
        return NoVendor;
    m_position = 0;
    if (!HasEntry(role, kind, value))
        return NoVendor;
    const qsizetype single = m_profile.indexOf(u'_', m_position);
    if (single < 0)
        return NoVendor;
    const qsizetype start = single + 1;
    const qsizetype twin = m_profile.indexOf(QStringLiteral("__"), m_position);
    // For "dec<type:mpeg2>_EL__dec<type:avc>_MC" and value 0, single is 15, start 16 and twin 18,
    // so the code is the two characters "EL". The last entry has no "__" behind it; twin is then
    // -1 and the code runs to the end of the text.
    const QString code = twin < start ? m_profile.mid(start) : m_profile.mid(start, twin - start);
    if (code == u"EL")
        return Elecard;
    if (code == u"MC")
        return MainConcept;
    if (code == u"KV")
        return Maker;
    if (code == u"MS")
        return Microsoft;
    return NoVendor;
}

CLSID ProfileParser::GetComponentCLSID(int role, int kind, int value)
{
    switch (GetComponentVendor(role, kind, value)) {
    case Elecard:
        return GetElecardCLSID(role, kind, value);
    case MainConcept:
        return GetMainConceptCLSID(role, kind, value);
    case Maker:
        return GetMakerCLSID(role, kind, value);
    case Microsoft:
        return GetMicrosoftCLSID(role, kind, value);
    default:
        return CLSID{};
    }
}

CLSID ProfileParser::GetElecardCLSID(int role, int kind, int value)
{
    if (kind == Codec && value == 1 && (role == Decoder || role == Encoder)) {
        // The AVC variants follow the resolution of the first AVC decoder entry.
        const int resolution = GetResolution(Decoder, 1);
        if (role == Decoder) {
            if (resolution == 0 || resolution == 1)
                return id("{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}");
            if (resolution == 2)
                return id("{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}");
            return CLSID{};
        }
        if (resolution == 0)
            return id("{50FE4845-BF4B-4E56-AD65-E31B44DDF718}");
        if (resolution == 1)
            return id("{9BE74C05-9113-4AF1-874D-27C7A294F29A}");
        if (resolution == 2)
            return id("{E09EDEC9-05E3-4AAA-9554-149F94C24780}");
        // Reached when GetResolution gave 3: without an avc decoder entry the encoder gets no
        // class id.
        return CLSID{};
    }
    return lookUp(kElecardRows, role, kind, value);
}

CLSID ProfileParser::GetMainConceptCLSID(int role, int kind, int value)
{
    return lookUp(kMainConceptRows, role, kind, value);
}

CLSID ProfileParser::GetMakerCLSID(int role, int kind, int value)
{
    return lookUp(kMakerRows, role, kind, value);
}

CLSID ProfileParser::GetMicrosoftCLSID(int role, int kind, int value)
{
    return lookUp(kMicrosoftRows, role, kind, value);
}

QString ProfileParser::GetComponentName(const CLSID &clsid) const
{
    const auto it = m_names.find(ClsidToText(clsid));
    return it == m_names.end() ? QString() : it->second;
}

// Relies on HasEntry leaving m_position in the matching entry, so ParseAttributes reads that one.
// 3 means there is no such entry; a missing or unknown resolution counts as 2, hd.
int ProfileParser::GetResolution(int role, int value)
{
    if (!HasEntry(role, Codec, value))
        return 3;
    AttributeMap map;
    ParseAttributes(map);
    const int resolution = GetAttributeValue(map, Resolution);
    return resolution == -1 ? 2 : resolution;
}

// Changes the first occurrence of entryText, which must be directly followed by "_" and the old
// vendor code. A text that does not occur leaves the profile as it was.
QString ProfileParser::SetEntryVendor(const QString &entryText, const QString &vendorCode)
{
    if (m_profile.isEmpty())
        return m_profile;
    const qsizetype at = m_profile.indexOf(entryText);
    if (at < 0)
        return m_profile;
    const qsizetype end = at + entryText.size();
    // The search starts behind the "_" at end and finds where the old code stops. For entry
    // "dec<type:avc>" in "dec<type:avc>_EL__enc<type:avc>_MC", end is 13 and rest 16, so code "KV"
    // gives "dec<type:avc>_KV__enc<type:avc>_MC". For the last entry rest is -1 and nothing
    // follows the new code.
    const qsizetype rest = m_profile.indexOf(u'_', end + 1);
    QString text = m_profile.left(at) + entryText + u'_' + vendorCode;
    if (rest >= 0)
        text += m_profile.mid(rest);
    m_profile = text;
    return m_profile;
}

QString ProfileParser::ClsidToText(const CLSID &clsid)
{
    return clsid.toString();
}

// One parser serves all callers: each call replaces the text, so a reference kept from an earlier
// call then works on the newer profile.
ProfileParser &GetCodecProfile(const QString &profileText)
{
    static ProfileParser parser(profileText);
    parser.SetProfileText(profileText);
    return parser;
}
