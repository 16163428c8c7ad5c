#pragma once

#include "timeline/LegacyTimelineRecords.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"
#include "platform/xml/Document.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Reads projects and lists of the older format, whose root element `timeline` holds one timeline:
// its `group` elements one at a time into legacy records, and its view's markers. The text is
// prepared as a timelines document is (quoted values escaped) and parsed by the XML layer. A reader
// serves one file; one thread.
class CLegacyTimelineXml
{
public:
    CLegacyTimelineXml() = default;
    CLegacyTimelineXml(const CLegacyTimelineXml &) = delete;
    CLegacyTimelineXml &operator=(const CLegacyTimelineXml &) = delete;

    // E_FAIL for a file that does not begin as a legacy file (or cannot be read); S_OK when parsed,
    // S_FALSE when not well formed (every later query then fails).
    [[nodiscard]] HRESULT LoadFile(const QString &path);
    // The number of `group` children of the root.
    [[nodiscard]] HRESULT GetGroupCount(std::int32_t *count) const;
    // Fills the legacy group from the index-th `group` element. Negative: the group cannot be read
    // (no name, an output type that differs between group and track, more tracks than the record
    // holds, a path longer than the records hold). S_FALSE when some clip was left out.
    [[nodiscard]] HRESULT ReadGroup(std::int32_t groupIndex, LegacyTimelineGroup &group);
    // The same from a `group` element of GroupNodes().
    [[nodiscard]] HRESULT ReadGroupElement(const platform::xml::Node &element, LegacyTimelineGroup &group);
    // Replaces the view's markers by those of timeline/view/markers. S_FALSE when a marker without
    // `time` ended the list; the view then holds the markers read before it. E_FAIL when the view
    // or its markers are missing, or a marker's unit or position is unknown.
    [[nodiscard]] HRESULT ReadView(KVN_TimeLineView &view) const;
    // Whether the last group read had clip times written as time codes.
    bool UsesTime10msFormat() const { return m_time10ms; }
    // Releases the document.
    void Close() { m_document.reset(); }

    // The attribute's value unescaped: S_OK; S_FALSE (empty text) when missing; E_INVALIDARG
    // (empty text) for a broken escape.
    [[nodiscard]] static HRESULT GetAttributeText(QString &text, const platform::xml::Node &node, const QString &name);
    // The index-th child of the root named "group"; E_FAIL when there are fewer.
    [[nodiscard]] HRESULT SelectGroupNode(std::int32_t groupIndex, platform::xml::Node &node) const;
    // Every `group` child of the root, in order: a list of many groups is read in one pass.
    QList<platform::xml::Node> GroupNodes() const;

private:
    platform::xml::Node rootElement() const;
    // A path attribute joined to the loaded file's folder; an error when it is too long.
    HRESULT readPath(const platform::xml::Node &node, const char *name, QString &path) const;
    HRESULT readTrack(const platform::xml::Node &element, const LegacyTimelineGroup &group, LegacyTimelineTrack &track);
    HRESULT readClip(const platform::xml::Node &element, LegacyTimelineClip &clip);

    std::optional<platform::xml::Document> m_document;
    QString m_path; // the loaded file, for relative paths
    bool m_time10ms = false;
};

// True when the file begins with "<timeline>": as UTF-16LE after the mark FF FE, else as bytes.
bool IsLegacyTimelineFile(const QString &path);
// The output type code of a legacy name; an unknown name is raw (13).
std::int32_t LookupLegacyOutType(const QString &name);
// Reads and converts every readable group of a legacy file, appending them to the list. An error
// only when the file cannot be loaded or has no root element; unreadable groups are skipped.
[[nodiscard]] HRESULT LoadLegacyTimelineFile(const QString &path, std::vector<KVN_TimeLineGroup> &groups);
// Reads a legacy file as a task list, each readable group a task of its own appended to the list;
// errors as LoadLegacyTimelineFile.
[[nodiscard]] HRESULT LoadLegacyTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks);
// Fills a freshly constructed current group from a legacy one.
void ConvertLegacyGroup(KVN_TimeLineGroup &group, const LegacyTimelineGroup &legacy);
