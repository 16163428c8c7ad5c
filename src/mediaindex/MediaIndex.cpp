/*
 * Stores seek tables for media files, loads them back and tells whether a table still belongs to
 * its media. write and read go through the same fields in the same order, so a change to one needs
 * the same change in the other and a new kVersion. identify collects the size, time and hash that
 * matches later compares with the stored ones. keyAtOrBefore and seekStream work on a table in
 * memory and touch no file.
 */
#include "mediaindex/MediaIndex.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace mediaindex {

namespace {

constexpr char kMagic[8] = {'C', 'W', 'M', 'I', 'D', 'X', '\r', '\n'};
constexpr std::uint32_t kVersion = 1;
// Part of the stored identity: with another span, matches could reject index files written
// earlier.
constexpr std::int64_t kHashSpan = 1024 * 1024;
// Bytes of one entry in the file, for a sanity bound on counts read back.
constexpr std::int64_t kEntryBytes = 8 * 3 + 2;

std::int64_t nanoseconds(const struct timespec &ts)
{
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A 1.5 MiB file is read from 0 to 1 MiB and then from 0.5 MiB to the end, so the middle counts
// twice; a file of at most 1 MiB is hashed whole two times.
QByteArray hashEnds(QFile &file, std::int64_t size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(file.read(std::min(size, kHashSpan)));
    if (!file.seek(std::max<std::int64_t>(0, size - kHashSpan)))
        return {};
    hash.addData(file.read(std::min(size, kHashSpan)));
    return hash.result();
}

} // namespace

// Scans all entries because decode order need not be time order. With keys at 0, 50 and 100, time
// 70 gives 50, and time -10 gives the first key, 0.
const SeekEntry *MediaIndexFile::keyAtOrBefore(int stream, std::int64_t time) const
{
    if (stream < 0 || stream >= static_cast<int>(streams.size()) || streams[stream].entries.empty())
        return nullptr;
    const SeekEntry *best = nullptr;
    const SeekEntry *firstKey = nullptr;
    for (const SeekEntry &e : streams[stream].entries) {
        if (!e.key)
            continue;
        if (!firstKey)
            firstKey = &e;
        if (e.time <= time && (!best || e.time >= best->time))
            best = &e;
    }
    if (best)
        return best;
    // A stream without keys still answers, with its first entry.
    return firstKey ? firstKey : &streams[stream].entries.front();
}

int MediaIndexFile::seekStream() const
{
    for (int i = 0; i < static_cast<int>(streams.size()); ++i)
        if (streams[i].type == QStringView(kVideoIndexType))
            return i;
    // -1 can go straight to keyAtOrBefore, which answers null for it.
    return streams.empty() ? -1 : 0;
}

HRESULT identify(const QString &mediaPath, MediaIdentity &identity)
{
    const QByteArray native = QFile::encodeName(mediaPath);
    struct stat st = {};
    // stat gives the nanoseconds that write later puts on the index file.
    if (::stat(native.constData(), &st) != 0)
        return platform::hresultFromErrno(errno);
    QFile file(mediaPath);
    if (!file.open(QIODevice::ReadOnly))
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    identity.path = QFileInfo(mediaPath).absoluteFilePath();
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.modifiedNs = nanoseconds(st.st_mtim);
    identity.hash = hashEnds(file, identity.size);
    return S_OK;
}

HRESULT write(const QString &path, const MediaIndexFile &index, QString &errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorText = QStringLiteral("Can't create the index file \"%1\" (%2)").arg(path, file.errorString());
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    QDataStream out(&file);
    // Fixes how QString and QByteArray are laid out, whichever Qt 6 the program is built with;
    // read sets the same.
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData(kMagic, sizeof kMagic);
    out << kVersion << static_cast<std::uint32_t>(index.kind);
    out << index.media.path << qint64(index.media.size) << qint64(index.media.modifiedNs) << index.media.hash;
    out << qint64(index.startTime) << qint64(index.duration);
    out << static_cast<std::uint32_t>(index.streams.size());
    for (const StreamIndex &s : index.streams) {
        out << s.type << qint32(s.id) << qint32(s.codec) << static_cast<std::uint32_t>(s.entries.size());
        for (const SeekEntry &e : s.entries)
            out << qint64(e.time) << qint64(e.decodeTime) << qint64(e.offset) << quint8(e.key ? 1 : 0)
                << quint8(e.pictureType);
    }
    // commit renames the finished temporary file onto path, and is reached only when the stream
    // reports no error.
    if (out.status() != QDataStream::Ok || !file.commit()) {
        errorText = QStringLiteral("Can't write the index file \"%1\" (%2)").arg(path, file.errorString());
        file.cancelWriting();
        return file.error() == QFileDevice::ResourceError ? E_DISK_FULL : HRESULT_FROM_WIN32(ERROR_CANTWRITE);
    }
    // The index is current exactly while both files carry the same last-write time.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(index.media.modifiedNs / 1'000'000'000),
                                       static_cast<long>(index.media.modifiedNs % 1'000'000'000)}};
    // Comes after commit, since writing would move the time again. 1,700,000,000,123,456,789 ns
    // splits into 1,700,000,000 s and 123,456,789 ns.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0) {
        // Saved first because QFile::remove can overwrite errno.
        const int error = errno;
        QFile::remove(path);
        errorText = QStringLiteral("Can't set the time of the index file \"%1\"").arg(path);
        return platform::hresultFromErrno(error);
    }
    return S_OK;
}

HRESULT read(const QString &path, MediaIndexFile &index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HRESULT_FROM_WIN32(file.exists() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    const std::int64_t size = file.size();
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    in.setByteOrder(QDataStream::LittleEndian);
    char magic[sizeof kMagic] = {};
    if (in.readRawData(magic, sizeof magic) != sizeof magic || !std::equal(magic, magic + sizeof magic, kMagic))
        return VFW_E_INVALID_FILE_FORMAT;
    std::uint32_t version = 0, kind = 0, streamCount = 0;
    in >> version >> kind;
    // kind is checked against the last enumerator before the cast; a new kind has to move this
    // limit.
    if (version != kVersion || kind > static_cast<std::uint32_t>(IndexKind::MpegAudio))
        return VFW_E_INVALID_FILE_FORMAT;
    MediaIndexFile result;
    result.kind = static_cast<IndexKind>(kind);
    qint64 mediaSize = 0, modified = 0, start = 0, duration = 0;
    in >> result.media.path >> mediaSize >> modified >> result.media.hash >> start >> duration >> streamCount;
    result.media.size = mediaSize;
    result.media.modifiedNs = modified;
    result.startTime = start;
    result.duration = duration;
    if (in.status() != QDataStream::Ok || streamCount > 4096)
        return VFW_E_INVALID_FILE_FORMAT;
    result.streams.resize(streamCount);
    for (StreamIndex &s : result.streams) {
        qint32 id = 0, codec = 0;
        std::uint32_t count = 0;
        in >> s.type >> id >> codec >> count;
        // Bounds the allocation before resize: 1,000 entries need 26,000 bytes, so a smaller file
        // cannot hold them.
        if (in.status() != QDataStream::Ok || static_cast<std::int64_t>(count) * kEntryBytes > size)
            return VFW_E_INVALID_FILE_FORMAT;
        s.id = id;
        s.codec = codec;
        s.entries.resize(count);
        for (SeekEntry &e : s.entries) {
            qint64 time = 0, dts = 0, offset = 0;
            quint8 key = 0, picture = 0;
            in >> time >> dts >> offset >> key >> picture;
            e.time = time;
            e.decodeTime = dts;
            e.offset = offset;
            e.key = key != 0;
            e.pictureType = picture;
        }
        // The stream status keeps its first error, so one check after the loop covers all entries.
        if (in.status() != QDataStream::Ok)
            return VFW_E_INVALID_FILE_FORMAT;
    }
    // The caller's index changes only here, so a failed read leaves it as it was.
    index = std::move(result);
    return S_OK;
}

// The path is left out, so media that was moved or renamed still matches while size, time and hash
// agree.
bool matches(const MediaIndexFile &index, const QString &mediaPath)
{
    MediaIdentity now;
    if (FAILED(identify(mediaPath, now)))
        return false;
    return now.size == index.media.size && now.modifiedNs == index.media.modifiedNs && now.hash == index.media.hash;
}

} // namespace mediaindex
