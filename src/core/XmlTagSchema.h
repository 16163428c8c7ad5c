#pragma once

#include <QList>
#include <QString>

// One attribute: in a schema the description (value = default), in a bound node the value read.
// Names are kept lowered.
struct XmlTagAttr
{
    QString name;
    QString value;
    bool required = false;
};

// One tag of a schema with its attributes in declaration order.
struct XmlTagDesc
{
    QString tagName;
    QList<XmlTagAttr> attributes;
};

// The tags a tag-binding read accepts, which attributes each keeps, which are required and which
// default an optional one takes. Owned by whoever builds it; the parser only points to it. Any thread.
class XmlTagSchema
{
public:
    // Declares an attribute of a tag (both names lowered); a required attribute never takes its default.
    void AddAttribute(const QString &tagName, const QString &attrName, const QString &defaultValue, bool required);
    // Copies the attribute descriptions of the tag with that name (lowered first); false when unknown.
    bool FindTag(const QString &tagName, QList<XmlTagAttr> &attributes) const;

    const QList<XmlTagDesc> &Tags() const { return m_tags; }

private:
    QList<XmlTagDesc> m_tags;
};
