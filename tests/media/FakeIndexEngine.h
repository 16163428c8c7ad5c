#pragma once

#include "media/IIndexProgress.h"
#include "media/IndexFiles.h"

#include "mediaindex/MediaIndex.h"

#include <QFile>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// A scripted editing engine for the indexer tests: records its parameters and, when indexing
// starts, writes a partial output and then, as its mode says, the real index of the source.
namespace indextest {

using platform::ComPtr;
using platform::Variant;

class FakeIndexEngine final : public platform::RefCounted<IEditEngineControl, IModuleConfig>
{
public:
    enum class Mode {
        Completes,         // writes the source's index, then OnStopped from another thread
        CompletesWithJunk, // leaves the partial output, then OnStopped
        FailsSilently,     // OnError, never OnStopped
        FailsAfterIndex,   // writes the source's index, then OnError and OnStopped
        RefusesStart,      // the start parameter fails
        RunsUntilStopped,
        StopTimesOut,   // writes the source's index and stops, but stopping indexing times out
        DetachTimesOut, // writes the source's index and stops, but every detach times out
    };
    explicit FakeIndexEngine(Mode mode) : m_mode(mode) {}
    ~FakeIndexEngine() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    QString text(const GUID &parameter)
    {
        std::lock_guard lock(m_mutex);
        return m_values[parameter.toString()].toText();
    }
    std::atomic<double> progress{42.0};
    std::atomic<bool> callbackAttached{false};

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(static_cast<IEditEngineControl *>(this), iid, object,
                                             {{IID_IEditEngineControl, static_cast<IEditEngineControl *>(this)},
                                              {IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    HRESULT Start() override { return E_NOTIMPL; }
    HRESULT Stop() override { return S_OK; }
    HRESULT GetProgress(std::int32_t *percent) override
    {
        *percent = -1;
        return S_OK;
    }
    HRESULT SetCallback(IEditEngineControlCB *callback) override
    {
        std::lock_guard lock(m_mutex);
        m_callback = ComPtr<IEditEngineControlCB>(callback);
        callbackAttached = callback != nullptr;
        return !callback && m_mode == Mode::DetachTimesOut ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK;
    }
    HRESULT SetValue(const GUID *parameter, const Variant *value) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_values[parameter->toString()] = *value;
        }
        if (*parameter != editengine::Param::StartIndexing)
            return S_OK;
        if (!value->toBool())
            return m_mode == Mode::StopTimesOut ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK;
        if (m_mode == Mode::RefusesStart)
            return E_FAIL;
        writeOutput("partial");
        if (m_mode == Mode::Completes || m_mode == Mode::CompletesWithJunk || m_mode == Mode::StopTimesOut ||
            m_mode == Mode::DetachTimesOut) {
            m_thread = std::thread([this] {
                if (m_mode != Mode::CompletesWithJunk)
                    writeIndex();
                notify([](IEditEngineControlCB *cb) { cb->OnStopped(); });
            });
        } else if (m_mode == Mode::FailsAfterIndex) {
            m_thread = std::thread([this] {
                writeIndex();
                notify([](IEditEngineControlCB *cb) { cb->OnError(-1, u"failed"); });
                notify([](IEditEngineControlCB *cb) { cb->OnStopped(); });
            });
        } else if (m_mode == Mode::FailsSilently) {
            m_thread = std::thread([this] { notify([](IEditEngineControlCB *cb) { cb->OnError(-1, u"failed"); }); });
        }
        return S_OK;
    }
    HRESULT GetValue(const GUID *parameter, Variant *value) override
    {
        if (*parameter == editengine::Param::IndexProgress) {
            *value = Variant(progress.load());
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT CommitChanges(Variant *) override { return S_OK; }

    // The bytes of the last complete index written.
    QByteArray written()
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    void writeOutput(const char *content)
    {
        QFile out(text(editengine::Param::IndexOutput));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(content);
    }
    // An index of the source as the engine writes it: identity, one audio stream, one entry.
    void writeIndex()
    {
        mediaindex::MediaIndexFile index;
        index.kind = mediaindex::IndexKind::MpegAudio;
        if (FAILED(mediaindex::identify(text(editengine::Param::Source), index.media)))
            return;
        mediaindex::StreamIndex stream;
        stream.type = QString::fromUtf16(mediaindex::kAudioIndexType);
        stream.entries.push_back(mediaindex::SeekEntry{0, 0, 0, true, mediaindex::PictureType::Unknown});
        index.streams.push_back(stream);
        const QString output = text(editengine::Param::IndexOutput);
        QString error;
        if (FAILED(mediaindex::write(output, index, error)))
            return;
        QFile in(output);
        if (in.open(QIODevice::ReadOnly)) {
            std::lock_guard lock(m_mutex);
            m_written = in.readAll();
        }
    }
    template <class Call>
    void notify(Call call)
    {
        ComPtr<IEditEngineControlCB> cb;
        {
            std::lock_guard lock(m_mutex);
            cb = m_callback;
        }
        if (cb)
            call(cb.get());
    }

    const Mode m_mode;
    std::mutex m_mutex;
    std::map<QString, Variant> m_values;
    ComPtr<IEditEngineControlCB> m_callback;
    std::thread m_thread;
    QByteArray m_written;
};

class FakeProgress final : public IIndexProgress
{
public:
    void SetEditEngineControl(IEditEngineControl *e) override { engine = e != nullptr; }
    void SetPercent(int p) override { percent = p; }
    bool IsStopped() override { return stopped.load(); }

    std::atomic<bool> engine{false};
    std::atomic<int> percent{0};
    std::atomic<bool> stopped{false};
};

// Installs a factory for the life of the object; null engine: creation fails.
class ScopedEngineFactory
{
public:
    explicit ScopedEngineFactory(ComPtr<IEditEngineControl> engine, HRESULT failure = REGDB_E_CLASSNOTREG)
        : m_installed(media::EditEngineFactorySlot(), [engine, failure](IEditEngineControl **out) {
              if (!engine)
                  return failure;
              *out = ComPtr<IEditEngineControl>(engine).detach();
              return S_OK;
          })
    {}

private:
    platform::ScopedService<media::EditEngineFactory> m_installed;
};

} // namespace indextest
