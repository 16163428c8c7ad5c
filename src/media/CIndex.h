#pragma once

#include "IndexReader.h"

#include <QString>

// An index read through the index reader component: the media path the index names and the stream
// indexes of its video streams. Thread of its owner (questions may show a box through the GUI).
class CIndex
{
public:
    // Creates the reader from the program's components; a failure leaves it without one.
    CIndex();
    virtual ~CIndex();
    CIndex(const CIndex &) = delete;
    CIndex &operator=(const CIndex &) = delete;

    // With one stream index, that one; otherwise the n-th video stream index counted from the last.
    // Without a reader: the "Index file is not opened" box and none.
    platform::ComPtr<IMIxStreamIndex> GetStreamIndex(int number);
    // The media path the opened index names (empty when none); the same box without a reader.
    QString GetMediaPath();
    IMIxReader2 *GetReader() const { return m_pReader.get(); }

protected:
    platform::ComPtr<IMIxReader2> m_pReader;
    QString m_strMediaPath;
};

// A CIndex whose reader comes from a given module file, optionally with an index opened.
class CIndexEx : public CIndex
{
public:
    // result: the creation's, REGDB_E_CLASSNOTREG when no reader came back.
    CIndexEx(const QString &modulePath, HRESULT *result);
    // Also opens the index and reads its media path; result: the last of these calls.
    CIndexEx(const QString &modulePath, const QString &indexPath, HRESULT *result);
};
