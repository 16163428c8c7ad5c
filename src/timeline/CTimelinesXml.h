#pragma once

#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"
#include "platform/xml/Document.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// Writes timeline records as a timelines document (UTF-16LE text, CR LF line ends, values written
// verbatim between double quotes) into a file or a memory buffer, and reads such documents back.
// Each user makes its own object for one document; an object is used on one thread only.
class CTimelinesXml
{
public:
    CTimelinesXml();
    ~CTimelinesXml();
    CTimelinesXml(const CTimelinesXml &) = delete;
    CTimelinesXml &operator=(const CTimelinesXml &) = delete;

    // Writes the tree: appended to `buffer` when one is given (the path is then unused), else to a
    // new file at `path` that replaces the old one only once it is complete. With `writeBom` the
    // bytes FF FE come first. A path or name that the document cannot hold (a double quote:
    // E_INVALIDARG; over timeline::kMaxPathLength units: ERROR_FILENAME_EXCED_RANGE) is refused
    // before anything is written, with GetErrorText() telling which.
    [[nodiscard]] HRESULT Save(const QString &path, const KVN_TimeLines &root, CXmlTextBuffer *buffer, bool writeBom);
    // Writes an already built document text (the mark when asked, the text, CR LF) to a file that
    // replaces the old one only once it is complete.
    [[nodiscard]] HRESULT SaveText(const QString &path, const QString &text, bool writeBom);

    // A message for the user about the last refused save or read; empty when there is none.
    QString GetErrorText() const { return m_errorText; }
    // Whether the document can hold the path or name as Save would write it: S_OK, else the error
    // Save would give, with GetErrorText() telling why.
    [[nodiscard]] HRESULT CheckValue(const QString &value);

    // Loads a timelines file (see IsTimelinesFile): S_OK when parsed, S_FALSE when the text is not
    // well formed, E_FAIL when it is not a timelines file. Relative paths in it are read against
    // its folder.
    [[nodiscard]] HRESULT LoadFile(const QString &path);
    // Loads a document held in memory (a leading U+FEFF and an XML declaration are allowed);
    // relative paths stay relative.
    [[nodiscard]] HRESULT LoadString(const QString &text);

    // Reads the first "timeline" element into the record; E_FAIL when there is none.
    [[nodiscard]] HRESULT ReadTimeline(KVN_TimeLine &timeline);
    // Reads one "timeline" element: its view replaces the record's, its groups are appended.
    // S_OK, or the error of a path longer than the records hold (GetErrorText() tells which).
    [[nodiscard]] HRESULT ParseTimeline(const platform::xml::Node &element, KVN_TimeLine &timeline);

    // The index-th element of that name below the root "timelines" (the root itself for
    // "timelines"), counted as FindNode counts; E_FAIL when there is none.
    [[nodiscard]] HRESULT GetTimelineNode(const QString &name, int index, platform::xml::Node &node) const;
    int CountTimelineNodes(const QString &name) const;
    void CollectTimelineNodes(const QString &name, QList<platform::xml::Node> &nodes) const;
    // The element's `src`, resolved against the document's folder.
    QString ReadClipSource(const platform::xml::Node &element) const;

    // The attribute's value unescaped: S_OK; S_FALSE (empty text) when it is missing; E_INVALIDARG
    // (empty text) when its escaped form is broken.
    [[nodiscard]] static HRESULT GetAttribute(const platform::xml::Node &element, const QString &name, QString &text);
    // The index-th node named `name` among the parent's children, counted in order; when the
    // children hold fewer, the count runs on through each child's subtree in turn.
    [[nodiscard]] static HRESULT FindNode(const platform::xml::Node &parent, const QString &name, int index,
                                          platform::xml::Node &node);
    // The number of direct children named `name`.
    static int CountChildren(const platform::xml::Node &parent, const QString &name);
    // A relative path (neither starting with "/" nor holding ":") joined to the folder of the file
    // last loaded and cleaned; any other text as it is.
    QString ResolvePath(const QString &text) const;

private:
    static QString PathTooLongText(const QString &path);
    HRESULT CheckTree(const KVN_TimeLines &root);

    void WriteBom();
    void WriteLine(const QString &line);
    void WriteGroup(const KVN_TimeLineGroup &group);
    void WriteTask(const KVN_TimeLineTask &task);
    void WriteTrack(const KVN_TimeLineTrack &track);
    void WriteClip(const KVN_TimeLineClip &clip);
    void WriteView(const KVN_TimeLineView &view);
    void WriteMarker(const KVN_TimeLineMarker &marker);
    void WriteFileEntry(const KVN_TimeLineFileEntry &entry);
    void WritePresentation(const KVN_TimeLinePresentation &presentation);

    HRESULT ReadGroup(const platform::xml::Node &element, KVN_TimeLineGroup &group);
    HRESULT ReadTask(const platform::xml::Node &element, KVN_TimeLineTask &task);
    HRESULT ReadTrack(const platform::xml::Node &element, KVN_TimeLineTrack &track);
    void ReadTrackFlags(const platform::xml::Node &element, KVN_TimeLineTrack &track);
    void ReadAdditionalParams(const platform::xml::Node &element, KVN_TimeLineTrack &track);
    HRESULT ReadClip(const platform::xml::Node &element, KVN_TimeLineClip &clip);
    HRESULT ReadView(const platform::xml::Node &element, KVN_TimeLineView &view);
    HRESULT ReadMarkers(const platform::xml::Node &element, KVN_TimeLineView &view);
    HRESULT ReadFileList(const platform::xml::Node &element, std::unique_ptr<KVN_TimeLineFileList> &list);
    // Reads a path or name attribute into `field` when it is not empty; refuses one longer than
    // the records hold.
    HRESULT ReadPath(const platform::xml::Node &element, const char *name, bool resolve, QString &field);

    QString m_errorText;
    // The parsed document; none before a load.
    std::optional<platform::xml::Document> m_document;
    // The file last loaded with LoadFile; anchors relative paths.
    QString m_path;
    // The document being written; only inside Save.
    QString m_out;
    bool m_outBom = false;
};

// One timeline as the text of a document holding it alone; false as WriteTimelinesText.
bool WriteTimelineText(const KVN_TimeLine &timeline, QString &text);

// Leaves in a track what its text would carry back when read: the flags the text names (a clip's
// audio silence only), and its further streams sorted, once each, without the main one.
void KeepWhatTimelinesTextHolds(KVN_TimeLineTrack &track);

// The document as its text, as Save writes it into a buffer without the mark; false when it
// cannot be written, with Save's error in `result` and its message in `errorText` when asked.
bool WriteTimelinesText(const KVN_TimeLines &root, QString &text, HRESULT *result = nullptr,
                        QString *errorText = nullptr);

// Reads every "timeline" element of a file (a task list) and appends one record per element.
// A file that cannot be loaded, is not a timelines file or is not well formed: an error and
// nothing appended. A path longer than the records hold: that error, with `errorText` set.
[[nodiscard]] HRESULT LoadTimelineList(const QString &path, std::vector<KVN_TimeLine> &list,
                                       QString *errorText = nullptr);
