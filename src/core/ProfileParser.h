#pragma once

#include "platform/base/Guid.h"

#include <QString>

#include <map>

// The codec profile: which vendor's component plays each media role, as a text of entries joined
// by "__", each a role word, an attribute list and "_" with a vendor code, such as
// "dmx<type:MPEG2>_EL". Every query moves the parser's search position, so a parser belongs to one
// thread; the program-wide one (GetCodecProfile) is used on the user-interface thread only.
class ProfileParser
{
public:
    enum Role { Demultiplexer = 0, Multiplexer = 1, Encoder = 2, Decoder = 3, IndexReader = 4, IndexWriter = 5 };
    enum Kind { Codec = 0, Container = 1, Resolution = 2, Version = 3 };
    enum Vendor { NoVendor = -1, Elecard = 0, MainConcept = 1, Maker = 2, Microsoft = 3 };

    using AttributeMap = std::map<QString, QString>;

    explicit ProfileParser(const QString &profileText);
    virtual ~ProfileParser();
    ProfileParser(const ProfileParser &) = delete;
    ProfileParser &operator=(const ProfileParser &) = delete;

    // The vendor of the first entry of the role whose attribute of that kind has the value; -1 when none.
    int GetComponentVendor(int role, int kind, int value);
    // The class id of that vendor's component for (role, kind, value); null when none is known.
    CLSID GetComponentCLSID(int role, int kind, int value);
    // The display name of a component; empty for a class id without one.
    QString GetComponentName(const CLSID &clsid) const;
    // 0 sd, 1 cif, 2 hd (also when the entry names none), 3 when no entry of the role has that codec.
    int GetResolution(int role, int value);
    // Sets the vendor code of the first occurrence of the entry ("dmx<type:AVI>"); the new text
    // becomes the parser's text. Unchanged when the entry does not occur.
    QString SetEntryVendor(const QString &entryText, const QString &vendorCode);

    static QString ClsidToText(const CLSID &clsid);

    const QString &GetProfileText() const { return m_profile; }
    void SetProfileText(const QString &text) { m_profile = text; }
    int GetSearchPosition() const { return m_position; }

protected:
    // The index just past the role word's first occurrence at or after the search position, or -1.
    virtual int FindRole(int role);
    // The text from the search position up to the next "_"; empty without one.
    virtual QString GetEntryText();
    // Moves the search position to the next entry of the role and answers its value of the kind.
    virtual int NextAttributeValue(int role, int kind);
    virtual bool HasEntry(int role, int kind, int value);
    virtual void ParseAttributes(AttributeMap &map);
    virtual void AddAttribute(const QString &item, AttributeMap &map);
    virtual int GetAttributeValue(const AttributeMap &map, int kind);
    virtual QString GetRoleName(int role);

private:
    CLSID GetElecardCLSID(int role, int kind, int value);
    CLSID GetMainConceptCLSID(int role, int kind, int value);
    CLSID GetMakerCLSID(int role, int kind, int value);
    CLSID GetMicrosoftCLSID(int role, int kind, int value);

    QString m_profile;
    int m_position = 0;
    std::map<QString, QString> m_names;
};

// The profile text the program starts with.
inline constexpr char16_t kDefaultCodecProfile[] =
    u"dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
    u"dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__"
    u"mux<type:FLV>_KV";

// The program-wide parser, built on first use; each call gives it the text passed (callers pass
// the global profile text). User-interface thread.
ProfileParser &GetCodecProfile(const QString &profileText);
