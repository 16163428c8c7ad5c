/*
 * Decides which libavformat muxer writes an output and builds the file names of outputs named by a
 * mask. The container follows from the output type, helped where that is not enough by the
 * source's name, its first video and audio codecs, and the output's extension. For a mask, the
 * counter's first number is read out of it, and each name is then made by writing the wanted
 * number back in before formatting. No media is opened or written here, and the job's running
 * number is read but not advanced.
 */
#include "components/editengine/StreamCopyInternal.h"

#include "core/FileNameUtils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace editengine {

namespace {

const AVOutputFormat *muxerNamed(const char *name)
{
    return av_guess_format(name, nullptr, nullptr);
}

// Looks at the first stream of the kind only. AV_CODEC_ID_NONE matches no real codec, so a source
// without such a stream falls to the other branch of the comparisons in chooseMuxer.
AVCodecID firstCodec(const InputFile &in, Kind kind)
{
    const std::vector<int> s = in.streamsOf(kind);
    return s.empty() ? AV_CODEC_ID_NONE : in.context()->streams[s.front()]->codecpar->codec_id;
}

// Output types whose container does not depend on the streams.
struct OutputMuxerOfType
{
    std::int32_t outType;
    const char *muxer;
};
// A type that is neither here nor a case of its own in chooseMuxer is refused with E_NOTIMPL.
const OutputMuxerOfType kOutputMuxerOfType[] = {
    {timeline::OutType::Avi, "avi"},
    {timeline::OutType::Asf, "asf"},
    {timeline::OutType::MpgPs, "vob"},
    {timeline::OutType::MpgTs, "mpegts"},
    {timeline::OutType::MpgVes, "mpeg2video"},
    {timeline::OutType::Mpg1Sys, "mpeg"},
    {timeline::OutType::Mpg1Ves, "mpeg1video"},
    {timeline::OutType::Wav, "wav"},
    {timeline::OutType::Mp4, "mp4"},
    {timeline::OutType::Flv, "flv"},
    {timeline::OutType::Srt, "srt"},
    {timeline::OutType::Ass, "ass"},
};

// The old value runs up to the next comma or closing bracket: with 7, "n_start=prev_increment]"
// becomes "n_start=7]". A mask without n_start comes back unchanged.
QString replaceNumberStart(QString mask, std::int32_t number)
{
    static const QRegularExpression start(QStringLiteral("n_start\\s*=\\s*[^,\\]]*"));
    mask.replace(start, QStringLiteral("n_start=%1").arg(number));
    return mask;
}

} // namespace

QString firstExtension(const AVOutputFormat *format)
{
    if (!format->extensions)
        return {};
    return QString::fromLatin1(format->extensions).section(u',', 0, 0);
}

// Null tells chooseMuxer to try its next source of a format. Only the file name is passed on, so
// folder names cannot sway the guess.
const AVOutputFormat *guessByName(const QString &path)
{
    if (GetFileExtension(path).isEmpty())
        return nullptr;
    return av_guess_format(nullptr, QFile::encodeName(QFileInfo(path).fileName()).constData(), nullptr);
}

// The container of an output: the out_type's, else the source's own.
HRESULT chooseMuxer(std::int32_t outType, const QString &output, const InputFile &in, const AVOutputFormat *&format,
                    QString &errorText)
{
    namespace T = timeline::OutType;
    format = nullptr;
    const AVCodecID video = firstCodec(in, Kind::Video);
    const AVCodecID audio = firstCodec(in, Kind::Audio);
    switch (outType) {
    case T::None: {
        format = guessByName(in.path());
        // MPEG-2 video goes to the "vob" muxer: a ".mpg" source guessed as "mpeg" stays there only
        // when its video is not MPEG-2.
        if (format && ((QByteArray(format->name) == "mpeg" && video == AV_CODEC_ID_MPEG2VIDEO) ||
                       QByteArray(format->name) == "svcd"))
            format = muxerNamed("vob");
        if (!format)
            format = guessByName(output);
        if (!format && in.context()->iformat) {
            // A demuxer's name may be a list, such as "mov,mp4,m4a"; its first entry, "mov", is
            // tried as a muxer name.
            const QByteArray names(in.context()->iformat->name);
            format = muxerNamed(names.split(',').front().constData());
        }
        break;
    }
    case T::Mpa:
        format = muxerNamed(audio == AV_CODEC_ID_MP3 ? "mp3" : "mp2");
        break;
    case T::AvcVes:
        format = muxerNamed(video == AV_CODEC_ID_HEVC ? "hevc" : "h264");
        break;
    case T::Matroska:
        format = muxerNamed(
            GetFileExtension(output).compare(QStringLiteral("webm"), Qt::CaseInsensitive) == 0 ? "webm" : "matroska");
        break;
    case T::Raw: {
        // An extension that names a muxer wins over the codec, which is asked only when the guess
        // fails.
        format = guessByName(output);
        if (!format) {
            switch (audio) {
            case AV_CODEC_ID_AAC:
                format = muxerNamed("adts");
                break;
            case AV_CODEC_ID_AC3:
                format = muxerNamed("ac3");
                break;
            case AV_CODEC_ID_DTS:
                format = muxerNamed("dts");
                break;
            case AV_CODEC_ID_MP3:
                format = muxerNamed("mp3");
                break;
            case AV_CODEC_ID_NONE:
                format = muxerNamed("srt");
                break;
            default:
                format = muxerNamed("matroska");
                break;
            }
        }
        break;
    }
    default: {
        const auto fixed = std::find_if(std::begin(kOutputMuxerOfType), std::end(kOutputMuxerOfType),
                                        [&](const OutputMuxerOfType &m) { return m.outType == outType; });
        if (fixed == std::end(kOutputMuxerOfType)) {
            errorText = QStringLiteral("Output type %1 needs re-encoding, which this engine does not do").arg(outType);
            return E_NOTIMPL;
        }
        format = muxerNamed(fixed->muxer);
        break;
    }
    }
    // Reached with null when no guess succeeded or libavformat was built without the named muxer.
    if (!format) {
        errorText = QStringLiteral("No container can be written for \"%1\"").arg(output);
        return VFW_E_UNSUPPORTED_STREAM;
    }
    return S_OK;
}

// The first number of a mask's counter: its n_start, the job's running number for
// "prev_increment", 1 without either.
std::int32_t maskFirstNumber(const QString &mask, const JobState &job)
{
    static const QRegularExpression start(QStringLiteral("n_start\\s*=\\s*([^,\\]]*)"));
    const QRegularExpressionMatch m = start.match(mask);
    if (!m.hasMatch())
        return 1;
    const QString value = m.captured(1).trimmed();
    if (value == QLatin1String("prev_increment"))
        return job.nextNumber;
    bool ok = false;
    const int n = value.toInt(&ok);
    // An empty or non-numeric value counts from 1, as a missing n_start does.
    return ok ? n : 1;
}

QString maskedName(const QString &folder, const QString &mask, const QString &source, std::int32_t number,
                   const QString &extension)
{
    OutputNameInput input;
    input.source = GetFileNamePart(source, true);
    input.number = number;
    const QString name = FormatOutputFileName(replaceNumberStart(mask, number), input);
    // Without this, an empty name would yield the bare folder or a file made of the extension
    // alone.
    if (name.isEmpty())
        return {};
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + name + (extension.isEmpty() ? QString() : u'.' + extension);
}

// Canonical paths resolve symbolic links, so two routes to one file compare equal. They are empty
// for a missing file, which would make any two missing files equal; those are compared by absolute
// path instead.
bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

} // namespace editengine
