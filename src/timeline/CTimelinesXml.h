#pragma once

#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"

#include <QString>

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

private:
    HRESULT CheckTree(const KVN_TimeLines &root);
    HRESULT CheckValue(const QString &value);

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

    QString m_errorText;
    // The document being written; only inside Save.
    QString m_out;
    bool m_outBom = false;
};
