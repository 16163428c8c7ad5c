/*
 * Keeps tag descriptions in a list searched linearly; AddAttribute creates a tag on its first
 * attribute, so the order of calls is the order in which attributes are bound.
 */
#include "core/XmlTagSchema.h"

#include <algorithm>

void XmlTagSchema::AddAttribute(const QString &tagName, const QString &attrName, const QString &defaultValue,
                                bool required)
{
    const QString tag = tagName.toLower();
    auto it = std::find_if(m_tags.begin(), m_tags.end(), [&](const XmlTagDesc &d) { return d.tagName == tag; });
    if (it == m_tags.end()) {
        m_tags.append(XmlTagDesc{tag, {}});
        it = m_tags.end() - 1;
    }
    it->attributes.append(XmlTagAttr{attrName.toLower(), defaultValue, required});
}

bool XmlTagSchema::FindTag(const QString &tagName, QList<XmlTagAttr> &attributes) const
{
    const QString tag = tagName.toLower();
    for (const XmlTagDesc &desc : m_tags) {
        if (desc.tagName == tag) {
            attributes = desc.attributes;
            return true;
        }
    }
    // An unknown tag leaves the caller's list untouched, so the result must be checked first.
    return false;
}
