#pragma once

#include <pugixml.hpp>

#include <QString>

#include <string>

// Internal to the XML layer: the tree that Document and Node handles share.
namespace platform::xml::detail {

struct Tree
{
    pugi::xml_document doc;
};

inline std::string toUtf8(const QString &text)
{
    return text.toStdString();
}

inline QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace platform::xml::detail
