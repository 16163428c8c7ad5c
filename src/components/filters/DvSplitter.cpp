#include "DvSplitter.h"

#include "FilterIds.h"

namespace filters {

using namespace platform::graph;

namespace {

constexpr std::int64_t kPalFrameTime = 400000;    // 25 frames per second
constexpr std::int64_t kNtscFrameTime = 333667;   // 29.97 frames per second
constexpr std::uint32_t kPalFrameBytes = 144000;  // 12 DIF sequences
constexpr std::uint32_t kNtscFrameBytes = 120000; // 10 DIF sequences

} // namespace

DvSplitter::DvSplitter() : TransformFilter(CLSID_DVSplitter, QStringLiteral("Input"), QStringLiteral("DVVidOut0")) {}

bool DvSplitter::videoTypeFor(const AM_MEDIA_TYPE &interleaved, MediaType &video)
{
    DVINFO info;
    if (interleaved.majortype != MEDIATYPE_Interleaved || interleaved.formattype != FORMAT_DvInfo ||
        !readFormat(interleaved, info))
        return false;
    // The VAUX source pack's third data byte: bit 5 set for the 50-field (625-line) system.
    const bool pal = info.dwDVVAuxSrc == 0 || ((info.dwDVVAuxSrc >> 16) & 0x20) != 0;
    VIDEOINFOHEADER vih;
    vih.rcSource.right = 720;
    vih.rcSource.bottom = pal ? 576 : 480;
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = pal ? kPalFrameTime : kNtscFrameTime;
    const std::uint32_t frameBytes = pal ? kPalFrameBytes : kNtscFrameBytes;
    vih.dwBitRate = static_cast<std::uint32_t>(frameBytes * 8 * platform::kUnitsPerSecond / vih.AvgTimePerFrame);
    vih.bmiHeader = makeBitmapInfoHeader(720, vih.rcSource.bottom, platform::makeFourCC('d', 'v', 's', 'd'), 24);
    vih.bmiHeader.biSizeImage = frameBytes;
    video = makeVideoInfo(MEDIASUBTYPE_dvsd, vih);
    video.majortype = MEDIATYPE_Video;
    video.bFixedSizeSamples = 1;
    video.lSampleSize = frameBytes;
    return true;
}

HRESULT DvSplitter::checkInputType(const AM_MEDIA_TYPE &type)
{
    MediaType video;
    return videoTypeFor(type, video) ? S_OK : S_FALSE;
}

HRESULT DvSplitter::outputTypeAt(const AM_MEDIA_TYPE &input, int index, MediaType &type)
{
    if (index != 0 || !videoTypeFor(input, type))
        return VFW_S_NO_MORE_ITEMS;
    return S_OK;
}

HRESULT DvSplitter::transform(IMediaSample *input, platform::ComPtr<IMediaSample> &output)
{
    // A DV frame is its own video sample.
    output = platform::ComPtr<IMediaSample>(input);
    return S_OK;
}

} // namespace filters
