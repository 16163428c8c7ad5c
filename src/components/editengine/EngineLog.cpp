#include "components/editengine/EngineLog.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace editengine {

namespace {

// Never destroyed: FFmpeg may log from threads still running while statics are torn down.
std::mutex &logLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

// The log folders of the engines, by engine. Guarded by logLock().
std::map<const void *, QString> &logFolders()
{
    static auto *folders = new std::map<const void *, QString>;
    return *folders;
}

// The engine whose work this thread does, while an FfmpegLogScope says so.
thread_local const void *t_owner = nullptr;
// Live UnseenParameterSetsScope objects on this thread.
thread_local int t_unseenParameterSets = 0;
// Live ShutDecoderScope objects on this thread.
thread_local int t_shutDecoders = 0;

// A demuxer's own stream parser telling of a parameter set it has not met: its codec context is
// never opened, and the line names the set.
bool unseenParameterSet(void *object, int level, const char *format)
{
    if (level != AV_LOG_ERROR || !object || !format || std::strncmp(format, "non-existing ", 13) != 0)
        return false;
    const AVClass *kind = *static_cast<const AVClass *const *>(object);
    return kind == avcodec_get_class() && !avcodec_is_open(static_cast<AVCodecContext *>(object));
}

// A decoder refused by the opener's list of codecs, and the stream probe's warning after it.
bool shutDecoder(int level, const char *format)
{
    if (!format)
        return false;
    if (level == AV_LOG_ERROR)
        return std::strncmp(format, "Codec (", 7) == 0 && std::strstr(format, "not on whitelist");
    return level == AV_LOG_WARNING && std::strncmp(format, "Failed to open codec in ", 24) == 0;
}

void appendLocked(const QString &folder, const QByteArray &line)
{
    QFile file(folder + QStringLiteral("/KVN_EditEngine.log"));
    if (file.open(QIODevice::Append))
        file.write(line + "\r\n");
}

const char *levelName(int level)
{
    if (level <= AV_LOG_ERROR)
        return "error";
    if (level <= AV_LOG_WARNING)
        return "warning";
    if (level <= AV_LOG_INFO)
        return "info";
    return "debug";
}

void ffmpegLog(void *object, int level, const char *format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    // FFmpeg may send a line in pieces; each thread gathers its own up to the line's end.
    thread_local int printPrefix = 1;
    thread_local std::string pending;
    if (t_unseenParameterSets > 0 && pending.empty() && unseenParameterSet(object, level, format))
        return;
    if (t_shutDecoders > 0 && pending.empty() && shutDecoder(level, format))
        return;
    char piece[1024];
    av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &printPrefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n')
        return;
    while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
        pending.pop_back();
    const std::string text = std::move(pending);
    pending.clear();
    if (text.empty())
        return;

    std::lock_guard lock(logLock());
    std::vector<QString> folders;
    if (t_owner) {
        // A thread of one engine: that engine's log only, or standard error when it has none.
        const auto it = logFolders().find(t_owner);
        if (it != logFolders().end() && !it->second.isEmpty())
            folders.push_back(it->second);
    } else {
        for (const auto &[owner, folder] : logFolders())
            if (!folder.isEmpty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
    }
    if (folders.empty()) {
        if (level <= AV_LOG_ERROR)
            std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    const QByteArray line = QByteArray("FFmpeg ") + levelName(level) + ": " + QByteArray::fromStdString(text);
    for (const QString &folder : folders)
        appendLocked(folder, line);
}

} // namespace

void appendLogLine(const QString &folder, const QString &line)
{
    if (folder.isEmpty())
        return;
    std::lock_guard lock(logLock());
    appendLocked(folder, line.toUtf8());
}

namespace {

std::atomic<AvLoadDeferral> g_avLoadDeferral{nullptr};

} // namespace

void setAvLoadDeferral(AvLoadDeferral defer)
{
    g_avLoadDeferral = defer;
}

void installFfmpegLog()
{
    void (*install)() = [] { av_log_set_callback(&ffmpegLog); };
    const AvLoadDeferral defer = g_avLoadDeferral;
    if (!defer || !defer(install))
        install();
}

FfmpegLogScope::FfmpegLogScope(const void *owner) : m_previous(t_owner)
{
    t_owner = owner;
}

FfmpegLogScope::~FfmpegLogScope()
{
    t_owner = m_previous;
}

UnseenParameterSetsScope::UnseenParameterSetsScope()
{
    ++t_unseenParameterSets;
}

UnseenParameterSetsScope::~UnseenParameterSetsScope()
{
    --t_unseenParameterSets;
}

ShutDecoderScope::ShutDecoderScope()
{
    ++t_shutDecoders;
}

ShutDecoderScope::~ShutDecoderScope()
{
    --t_shutDecoders;
}

void setFfmpegLogFolder(const void *owner, const QString &folder)
{
    std::lock_guard lock(logLock());
    if (folder.isEmpty())
        logFolders().erase(owner);
    else
        logFolders()[owner] = folder;
}

} // namespace editengine
