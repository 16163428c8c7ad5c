// The tag-binding reader over arbitrary file contents, with a schema of required and optional
// attributes and without one.
#include "core/CXmlTagParser.h"
#include "core/XmlTagNode.h"

#include "common/fuzz/FuzzInput.h"

namespace {

// The last argument marks a required attribute: an item must have an id, while a missing version,
// text or name falls back to the default given before it.
const XmlTagSchema &schema()
{
    // Built on the first call and kept for the process, so the address handed to the parser stays
    // valid from input to input.
    static const XmlTagSchema built = [] {
        XmlTagSchema s;
        s.AddAttribute(QStringLiteral("root"), QStringLiteral("version"), QStringLiteral("1"), false);
        s.AddAttribute(QStringLiteral("item"), QStringLiteral("id"), QString(), true);
        s.AddAttribute(QStringLiteral("item"), QStringLiteral("text"), QStringLiteral("none"), false);
        s.AddAttribute(QStringLiteral("group"), QStringLiteral("name"), QString(), false);
        return s;
    }();
    return built;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.xml"));
    {
        // Each parser has its own block, so the pass without a schema starts with nothing left
        // from this one.
        CXmlTagParser parser(&schema());
        XmlTagNode parent;
        (void)parser.ParseFile(path, &parent, QStringLiteral("root"));
    }
    {
        CXmlTagParser parser(nullptr);
        std::unique_ptr<XmlTagNode> node;
        (void)parser.LoadRootNode(path, node, QStringLiteral("item"));
    }
    return 0;
}
