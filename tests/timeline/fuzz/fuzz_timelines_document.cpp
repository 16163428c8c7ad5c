// The timelines document reader over arbitrary file contents. What it reads is written again and
// read back: the second writing must give the same text as the first.
#include "timeline/CTimelinesXml.h"

#include "common/fuzz/FuzzInput.h"

#include <cstdlib>

namespace {

// The tree written to memory, empty when the writer refuses it.
QString written(KVN_TimeLines &root)
{
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    if (writer.Save(QString(), root, &buffer, false) != S_OK)
        return QString();
    return buffer.GetText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.cwp"));
    KVN_TimeLines root;
    QString errorText;
    if (LoadTimelineList(path, root.timelines, &errorText) != S_OK)
        return 0;

    CTimelinesXml xml;
    if (xml.LoadFile(path) == S_OK) {
        platform::xml::Node node;
        (void)xml.GetTimelineNode(QStringLiteral("clip"), 1, node);
        (void)xml.CountTimelineNodes(QStringLiteral("track"));
    }

    const QString first = written(root);
    if (first.isEmpty())
        return 0;
    CTimelinesXml again;
    KVN_TimeLines reread;
    if (again.LoadString(first) != S_OK)
        std::abort();
    const int count = again.CountTimelineNodes(QStringLiteral("timeline"));
    for (int i = 0; i < count; ++i) {
        platform::xml::Node element;
        if (again.GetTimelineNode(QStringLiteral("timeline"), i, element) != S_OK)
            std::abort();
        reread.timelines.emplace_back();
        if (again.ParseTimeline(element, reread.timelines.back()) != S_OK)
            std::abort();
    }
    if (written(reread) != first)
        std::abort();
    return 0;
}
