/*
 * Splits interleaved DV into its picture and sound streams. Connecting the input derives both
 * output types from the DVINFO format and makes the output pins, the sound pin only when the
 * format describes 16-bit linear sound. Each input sample then goes unchanged to the video pin,
 * while its sound is unshuffled into PCM for the audio pin. Segments, flushes and the end of the
 * stream pass to the connected outputs.
 */
#include "DvSplitter.h"

#include "FilterIds.h"

#include "platform/graph/MediaSample.h"

namespace filters {

using namespace platform::graph;
using platform::ComPtr;

namespace {

constexpr std::size_t kDifBlock = 80;
constexpr std::size_t kDifSequence = 150 * kDifBlock; // one DIF sequence: 150 blocks
constexpr std::int64_t kPalFrameTime = 400000;        // 25 frames per second
// 1001/30000 of a second is 333666.67 units of 100 ns, rounded up.
constexpr std::int64_t kNtscFrameTime = 333667;       // 29.97 frames per second
// A sequence is 150 blocks of 80 bytes, 12000 in all, so a frame is 144000 bytes here and 120000
// for 525/60.
constexpr std::uint32_t kPalFrameBytes = 12 * kDifSequence;
constexpr std::uint32_t kNtscFrameBytes = 10 * kDifSequence;
// The rate code of the source pack indexes this table and the rows of kMinSamples, so both must
// keep the same order.
constexpr int kDvSampleRates[3] = {48000, 44100, 32000};
// The fewest samples per frame and channel by rate (as above) for 525/60 and 625/50 frames; the
// audio source pack adds the rest.
constexpr int kMinSamples[3][2] = {{1580, 1896}, {1452, 1742}, {1053, 1264}};

// Fields of an AAUX source pack's data bytes (PC1 to PC4).
struct AudioSource
{
    int extraSamples = 0;
    int rateCode = 0;     // index into kDvSampleRates
    int quantization = 0; // 0: 16-bit linear
};

// PC1 is the lowest byte of packData and PC4 the highest. A PC4 of 0xC8 gives rate code 1 (44100
// Hz) and quantization 0. All zeros or all ones mean no pack. Refusing rate codes of 3 and up
// keeps later table lookups in range; source may be partly filled even when the answer is false.
bool readAudioSource(std::uint32_t packData, AudioSource &source)
{
    if (packData == 0 || packData == 0xFFFFFFFFu)
        return false;
    const auto pc1 = static_cast<std::uint8_t>(packData);
    const auto pc4 = static_cast<std::uint8_t>(packData >> 24);
    source.extraSamples = pc1 & 0x3F;
    source.rateCode = (pc4 >> 3) & 0x07;
    source.quantization = pc4 & 0x07;
    return source.rateCode < 3 && source.quantization == 0;
}

bool dvInfoOf(const AM_MEDIA_TYPE &type, DVINFO &info)
{
    return type.majortype == MEDIATYPE_Interleaved && type.formattype == FORMAT_DvInfo && readFormat(type, info);
}

} // namespace

DvSplitterInputPin::DvSplitterInputPin(DvSplitter &splitter)
    : BaseInputPin(splitter, QStringLiteral("Input")), m_splitter(splitter)
{}

// Builds the video type only to see whether that works, then drops it. Missing sound is no reason
// to refuse.
HRESULT DvSplitterInputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    MediaType video;
    return DvSplitter::videoTypeFor(type, video) ? S_OK : S_FALSE;
}

HRESULT DvSplitterInputPin::completeConnect(IPin *)
{
    if (m_splitter.outputConnected())
        return VFW_E_ALREADY_CONNECTED;
    MediaType video;
    if (!DvSplitter::videoTypeFor(connectionType(), video))
        return VFW_E_TYPE_NOT_ACCEPTED;
    MediaType audio;
    const bool withAudio = DvSplitter::audioTypeFor(connectionType(), audio);
    // Output pins share the filter's reference count, so a caller may hold one that the filter
    // cannot see: once made they stay for the filter's life, and a later stream must match them.
    if (m_splitter.m_video) {
        // Whether there is sound must agree as well: a stream without it is refused once an audio
        // pin exists. That test comes first, so m_audio is not null where its type is read.
        const bool same = sameMediaType(m_splitter.m_video->types().front(), video) &&
                          withAudio == (m_splitter.m_audio != nullptr) &&
                          (!withAudio || sameMediaType(m_splitter.m_audio->types().front(), audio));
        return same ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_splitter.m_outputs.push_back(
        std::make_unique<DvSplitterOutputPin>(m_splitter, QStringLiteral("DVVidOut0"), std::move(video)));
    // The plain pointer stays good when the vector grows, since only the owning pointers move and
    // not the pin.
    m_splitter.m_video = m_splitter.m_outputs.back().get();
    if (withAudio) {
        m_splitter.m_outputs.push_back(
            std::make_unique<DvSplitterOutputPin>(m_splitter, QStringLiteral("AudOut00"), std::move(audio)));
        m_splitter.m_audio = m_splitter.m_outputs.back().get();
    }
    return S_OK;
}

HRESULT DvSplitterInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    BaseInputPin::NewSegment(start, stop, rate);
    return m_splitter.forEachConnectedOutput(
        [&](DvSplitterOutputPin &pin) { return pin.deliverNewSegment(start, stop, rate); });
}

// Video goes first and gets the input sample itself, not a copy. A frame that yields no PCM sends
// nothing to the audio pin and is no error. A failed audio delivery replaces the video result,
// while its success codes are dropped.
HRESULT DvSplitterInputPin::receive(IMediaSample *sample)
{
    HRESULT hr = S_OK;
    if (m_splitter.m_video && m_splitter.m_video->isConnected())
        hr = m_splitter.m_video->deliver(sample);
    if (m_splitter.m_audio && m_splitter.m_audio->isConnected()) {
        std::uint8_t *data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)) && data) {
            // A negative length becomes 0, and extractAudio answers an empty frame with no sound.
            const std::vector<std::uint8_t> pcm =
                DvSplitter::extractAudio({data, static_cast<std::size_t>(std::max(sample->GetActualDataLength(), 0))});
            if (!pcm.empty()) {
                ComPtr<MediaSample> audio = MediaSample::fromBytes(pcm);
                REFERENCE_TIME start = 0, stop = 0;
                const HRESULT timed = sample->GetTime(&start, &stop);
                // The sound takes the times of its frame. A success code other than S_OK means
                // there is a start but no stop time; on failure the sample stays untimed.
                if (SUCCEEDED(timed))
                    audio->SetTime(&start, timed == S_OK ? &stop : nullptr);
                // PCM can be played from any sample on, so each buffer is a sync point.
                audio->SetSyncPoint(true);
                audio->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
                const HRESULT delivered = m_splitter.m_audio->deliver(audio.get());
                if (FAILED(delivered))
                    hr = delivered;
            }
        }
    }
    return hr;
}

HRESULT DvSplitterInputPin::endOfStream()
{
    return m_splitter.forEachConnectedOutput([](DvSplitterOutputPin &pin) { return pin.deliverEndOfStream(); });
}

HRESULT DvSplitterInputPin::beginFlush()
{
    return m_splitter.forEachConnectedOutput([](DvSplitterOutputPin &pin) { return pin.deliverBeginFlush(); });
}

HRESULT DvSplitterInputPin::endFlush()
{
    return m_splitter.forEachConnectedOutput([](DvSplitterOutputPin &pin) { return pin.deliverEndFlush(); });
}

DvSplitterOutputPin::DvSplitterOutputPin(DvSplitter &splitter, const QString &name, MediaType type)
    : FixedTypeOutputPin(splitter, name, {std::move(type)}), m_splitter(splitter)
{}

// Seeking asked of an output is answered by the pin upstream of the input, and the object returned
// is that pin's. With the input unconnected the base class answers.
HRESULT DvSplitterOutputPin::queryPinInterface(const IID &iid, void **object)
{
    if (iid == IID_IMediaSeeking) {
        const ComPtr<IPin> upstream = m_splitter.m_input.peer();
        if (upstream)
            return upstream->QueryInterface(iid, object);
    }
    return FixedTypeOutputPin::queryPinInterface(iid, object);
}

DvSplitter::DvSplitter() : BaseFilter(CLSID_DVSplitter), m_input(*this) {}

// Only the input counts until the first connection; after it there are two or three pins, and they
// stay when the input disconnects.
int DvSplitter::pinCount()
{
    return 1 + static_cast<int>(m_outputs.size());
}

BasePin *DvSplitter::pin(int index)
{
    if (index == 0)
        return &m_input;
    if (index > 0 && index <= static_cast<int>(m_outputs.size()))
        return m_outputs[static_cast<std::size_t>(index - 1)].get();
    return nullptr;
}

bool DvSplitter::outputConnected() const
{
    for (const auto &pin : m_outputs) {
        if (pin->isConnected())
            return true;
    }
    return false;
}

// Goes on after a failure, so one failing branch does not keep a flush or the end of the stream
// from the other. The last failure is returned; success codes such as S_FALSE come back as S_OK,
// as does having no connected output.
template <class F>
HRESULT DvSplitter::forEachConnectedOutput(F f)
{
    HRESULT result = S_OK;
    for (const auto &pin : m_outputs) {
        if (pin->isConnected()) {
            const HRESULT hr = f(*pin);
            if (FAILED(hr))
                result = hr;
        }
    }
    return result;
}

// A zero VAUX pack says nothing about the system and is taken as 625-line. Otherwise bit 21 of the
// value decides: 0x00200000 gives 720x576 at 25 frames per second, and a value without that bit
// gives 720x480 at 29.97.
bool DvSplitter::videoTypeFor(const AM_MEDIA_TYPE &interleaved, MediaType &video)
{
    DVINFO info;
    if (!dvInfoOf(interleaved, info))
        return false;
    // The VAUX source pack's third data byte: bit 5 set for the 50-field (625-line) system.
    const bool pal = info.dwDVVAuxSrc == 0 || ((info.dwDVVAuxSrc >> 16) & 0x20) != 0;
    VIDEOINFOHEADER vih;
    vih.rcSource.right = 720;
    vih.rcSource.bottom = pal ? 576 : 480;
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = pal ? kPalFrameTime : kNtscFrameTime;
    const std::uint32_t frameBytes = pal ? kPalFrameBytes : kNtscFrameBytes;
    // For 625-line video, 144000 bytes each 400000 units of 100 ns come to 28.8 Mbit/s.
    vih.dwBitRate = static_cast<std::uint32_t>(frameBytes * 8 * platform::kUnitsPerSecond / vih.AvgTimePerFrame);
    vih.bmiHeader = makeBitmapInfoHeader(720, vih.rcSource.bottom, platform::makeFourCC('d', 'v', 's', 'd'), 24);
    vih.bmiHeader.biSizeImage = frameBytes;
    video = makeVideoInfo(MEDIASUBTYPE_dvsd, vih);
    video.majortype = MEDIATYPE_Video;
    video.bFixedSizeSamples = 1;
    video.lSampleSize = frameBytes;
    return true;
}

// False means no sound that can be extracted, and completeConnect then makes no audio pin. The two
// channels of 16 bits give 4 bytes per sample pair, so 48000 Hz comes to 192000 bytes per second.
bool DvSplitter::audioTypeFor(const AM_MEDIA_TYPE &interleaved, MediaType &audio)
{
    DVINFO info;
    AudioSource source;
    if (!dvInfoOf(interleaved, info) || !readAudioSource(info.dwDVAAuxSrc, source))
        return false;
    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = static_cast<std::uint32_t>(kDvSampleRates[source.rateCode]);
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * 4;
    audio = makeWaveFormatEx(wfx);
    audio.majortype = MEDIATYPE_Audio;
    audio.bFixedSizeSamples = 1;
    audio.lSampleSize = 4;
    return true;
}

// Returns interleaved stereo, low byte first, or nothing when the frame is not complete. The
// sample count comes from the pack inside this frame and not from the connected type, so the
// length can vary from frame to frame.
std::vector<std::uint8_t> DvSplitter::extractAudio(std::span<const std::uint8_t> frame)
{
    // A frame has 10 (525/60) or 12 (625/50) DIF sequences of 150 blocks; each sequence holds 9
    // audio blocks (section code 3) of 36 big-endian 16-bit words after an 8-byte head. The first
    // channel fills the first half of the sequences, the second channel the other half. With r
    // three times the sequences of a channel (15 or 18), sample n lies in sequence
    // (n/3 + 2(n%3)) mod (sequences/2), audio block 3(n%3) + (n mod 3r)/r, word n/(3r). The value
    // 0x8000 marks a missing sample and becomes silence.
    const std::size_t sequences = frame.size() / kDifSequence;
    if (sequences != 10 && sequences != 12)
        return {};
    std::vector<const std::uint8_t *> blocks;
    AudioSource source;
    bool haveSource = false;
    for (std::size_t s = 0; s < sequences; ++s) {
        for (std::size_t b = 0; b < 150; ++b) {
            const std::uint8_t *block = frame.data() + s * kDifSequence + b * kDifBlock;
            // The top three bits of the first byte are the section code, so audio blocks start
            // with 0x60 to 0x7F.
            if ((block[0] >> 5) != 3)
                continue;
            blocks.push_back(block);
            // Byte 3 follows the 3-byte block head and names the pack; 0x50 is the audio source
            // pack. Its data bytes are put together with PC1 lowest, the order readAudioSource
            // expects. A pack it refuses leaves the search open for the next one.
            if (!haveSource && block[3] == 0x50) {
                const std::uint32_t data = std::uint32_t(block[4]) | (std::uint32_t(block[5]) << 8) |
                                           (std::uint32_t(block[6]) << 16) | (std::uint32_t(block[7]) << 24);
                haveSource = readAudioSource(data, source);
            }
        }
    }
    // The lookups below compute a position in this list from 9 blocks per sequence, so the total
    // must be exactly 90 or 108.
    if (!haveSource || blocks.size() != sequences * 9)
        return {};
    const bool pal = sequences == 12;
    const std::size_t half = sequences / 2;
    const std::size_t r = pal ? 18 : 15;
    // At 48000 Hz in a 625/50 frame, 1896 plus 24 extra samples make 1920, which is 48000 / 25.
    const std::size_t samples =
        static_cast<std::size_t>(kMinSamples[source.rateCode][pal ? 1 : 0] + source.extraSamples);
    // The limit is 1620 samples for 525/60 and 1944 for 625/50. It keeps word at 35 or less, whose
    // low byte is byte 79, the last of the block.
    if (samples > 36 * 3 * r) // more than a channel's words hold
        return {};
    std::vector<std::uint8_t> pcm(samples * 4);
    for (std::size_t n = 0; n < samples; ++n) {
        // For n = 100 in a 625/50 frame: sequence (33 + 2) mod 6 = 5, audio block 3 + 46 / 18 = 5,
        // word 100 / 54 = 1. The first channel is then in list entry 50 and the second in entry
        // 104, both at bytes 10 and 11.
        const std::size_t sequence = (n / 3 + 2 * (n % 3)) % half;
        const std::size_t audioBlock = 3 * (n % 3) + (n % (3 * r)) / r;
        const std::size_t word = n / (3 * r);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const std::uint8_t *block = blocks[(sequence + channel * half) * 9 + audioBlock];
            std::uint8_t hi = block[8 + 2 * word];
            std::uint8_t lo = block[9 + 2 * word];
            if (hi == 0x80 && lo == 0)
                hi = 0;
            // The tape order is high byte first and PCM wants the low byte first, so the two are
            // swapped here.
            pcm[n * 4 + channel * 2] = lo;
            pcm[n * 4 + channel * 2 + 1] = hi;
        }
    }
    return pcm;
}

} // namespace filters
