#pragma once

#include "CDSPlayer.h"
#include "CMpegSeqHdr.h"

#include <QString>

#include <atomic>

// A media player over CDSPlayer: positions, duration, available range, rate, frame stepping, slow
// scanning in either direction while paused, buffering pauses for sources that grow while playing,
// full screen and the video window's width from the MPEG sequence header. The owner's thread
// commands and seeks; the worker runs OnIdle. Positions and durations are 100-ns units.
class CMpegPlayer : public DSUtils::CDSPlayer
{
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;

    static inline const CLSID kDemultiplexerClsid = GUID::fromString("{731B8592-4001-46D4-B1A5-33EC792B4501}");
    static inline const CLSID kDecoderClsid = GUID::fromString("{F50B3F13-19C4-11CF-AA9A-02608C9BABA2}");
    // Buffering resumes once this much lies ahead of the current position.
    static constexpr REFERENCE_TIME kBufferAheadUnits = 20'000'000;
    static constexpr REFERENCE_TIME kDefaultFrameDuration = 333333;

    CMpegPlayer();
    ~CMpegPlayer() override;

    void Reset() override;
    HRESULT QueryInterfaces() override;
    HRESULT CreateFilters() override;
    HRESULT BuildGraph() override;
    HRESULT OnGraphBuilt() override;
    HRESULT OnIdle() override;

    // E_FAIL until initialised. A stop position of 0 leaves the stop where it is.
    virtual HRESULT SetPosition(REFERENCE_TIME position, REFERENCE_TIME stopPosition);
    // Stops the graph, seeks, and runs it again when it was running and no stop was given;
    // otherwise reports completion.
    virtual HRESULT SetPositionStopped(REFERENCE_TIME position, REFERENCE_TIME stopPosition);
    virtual REFERENCE_TIME GetCurrentPosition();
    virtual REFERENCE_TIME GetDuration();
    virtual REFERENCE_TIME GetAvailableStart();
    virtual REFERENCE_TIME GetAvailableEnd();
    // Available range as whole percent of the duration; 100 when the duration is unknown or 0.
    virtual std::int32_t GetBufferedPercent();
    virtual HRESULT GetRate(double *rate);
    // Audio plays only at the normal rate: other rates unplug the demultiplexer's audio outputs.
    virtual HRESULT SetRate(double rate);
    virtual HRESULT StepFrames(std::int32_t count);
    virtual HRESULT PauseForward();
    virtual HRESULT PauseBackward();
    virtual HRESULT SetFullScreen(bool fullScreen);
    virtual HRESULT UpdateVideoSize();

    void SetSourceFile(const QString &path) { m_strSourceFile = path; }
    const QString &GetSourceFile() const { return m_strSourceFile; }
    std::int32_t GetScanDirection() const { return m_nScanDirection.load(); }
    bool IsBuffering() const { return m_bBuffering.load(); }
    REFERENCE_TIME GetFrameDuration() const { return m_rtFrameDuration.load(); }
    void SetStepMultiplier(std::int32_t multiplier) { m_nStepMultiplier = multiplier; }
    const CMpegSeqHdr &GetSequenceHeader() const { return m_SeqHdr; }

protected:
    // Reads the sequence header from the decoder's input type; without a connected decoder the
    // frame duration becomes 333333.
    void ReadVideoHeader();

    // Written while the graph is built (owner's thread, before the worker uses them).
    std::int32_t m_nHeaderFlags = 0; // 1 MPEG-1 header read, 2 MPEG-2
    CMpegSeqHdr m_SeqHdr;
    platform::ComPtr<platform::graph::IVideoWindow> m_pVideoWindow;
    DSUtils::CDSFilter m_fDecoder;
    DSUtils::CDSFilter m_fDemux;
    QString m_strSourceFile = QStringLiteral("Empty me");

    // Shared between the owner's thread and the worker.
    std::atomic<std::int32_t> m_nScanDirection{0}; // 0 none, 1 forward, -1 backward
    std::atomic<bool> m_bBuffering{false};         // the player paused playback to wait for data
    std::atomic<REFERENCE_TIME> m_rtFrameDuration{kDefaultFrameDuration};
    std::atomic<std::int32_t> m_nStepMultiplier{1};

private:
    bool Available(REFERENCE_TIME *earliest, REFERENCE_TIME *latest);
};
