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

// Collects what pugixml prints into one string.
struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

} // namespace platform::xml::detail
