/*
 * Checks the pin predicates on fake filters, first on unconnected output pins and then on a
 * connected pair in a graph. A table gives the expected answers for pins that offer different
 * lists of media types, so that tests which search the whole list can be told from tests which
 * look at its head. The second half connects a source to a sink and shows which answers change
 * with the connection and which rest on the media type alone.
 */
#include "player/PinPredicates.h"

#include "media/CMediaTypeChecker.h"
#include "platform/graph/FakeFilters.h"
#include "platform/graph/FilterGraph.h"

#include <gtest/gtest.h>

using namespace platform::graph;
using platform::ComPtr;

namespace {

MediaType audio()
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = 0x0001;
    return makeWaveFormatEx(wfx);
}

// Pin 0 video (the fake source's own), 1 audio then video, 2 text, 3 subtitle, 4 nothing.
class MixedSource : public graphtest::FakeSource
{
public:
    MixedSource()
    {
        // Audio comes first on purpose: a search through the list finds both kinds, while a look
        // at the head finds audio alone. Row 1 of the table therefore expects video and audio
        // true, but videoFirst false.
        addOutputPin(QStringLiteral("AudioThenVideo"), {audio(), graphtest::videoOf(graphtest::kCookedSubtype)});
        addOutputPin(QStringLiteral("Text"), {MediaType(MEDIATYPE_Text, GUID_NULL)});
        addOutputPin(QStringLiteral("Subtitle"), {MediaType(MEDIATYPE_Subtitle, MEDIASUBTYPE_UTF8)});
        // With no types at all, each kind test must answer false, yet the pin still counts as an
        // unconnected output.
        addOutputPin(QStringLiteral("Empty"), {});
    }
};

ComPtr<IPin> pinOf(BaseFilter *filter, int index)
{
    return ComPtr<IPin>(filter->pin(index)->pinInterface());
}

} // namespace

TEST(PinPredicatesTest, KindsOfUnconnectedOutputPins)
{
    auto source = platform::makeCom<MixedSource>();
    const struct
    {
        int pin;
        bool video, audio, text, videoFirst, audioFirst;
    } rows[] = {
        {0, true, false, false, true, false},
        {1, true, true, false, false, true},
        {2, false, false, true, false, false},
        {3, false, false, true, false, false},
        {4, false, false, false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pin);
        IPin *pin = pinOf(source.get(), row.pin).get();
        EXPECT_TRUE(IsOutputPin(pin));
        EXPECT_TRUE(IsUnconnectedOutputPin(pin));
        EXPECT_FALSE(IsConnectedOutputPin(pin));
        EXPECT_FALSE(IsUnconnectedInputPin(pin));
        EXPECT_EQ(IsUnconnectedVideoOutputPin(pin), row.video);
        EXPECT_EQ(IsUnconnectedAudioOutputPin(pin), row.audio);
        EXPECT_EQ(IsUnconnectedTextOutputPin(pin), row.text);
        // The probe's tests look at the first type only.
        EXPECT_EQ(IsVideoOutputPin(pin), row.videoFirst);
        EXPECT_EQ(IsAudioOutputPin(pin), row.audioFirst);
    }

    // The flag picks the kind, true for video and false for audio. On pin 1 the video lookup has
    // to pass over the audio type to reach the second entry.
    const auto video = GetPinMediaTypeOfKind(pinOf(source.get(), 1).get(), true);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->subtype, graphtest::kCookedSubtype);
    const auto sound = GetPinMediaTypeOfKind(pinOf(source.get(), 1).get(), false);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->majortype, MEDIATYPE_Audio);
    // A pin without the wanted kind and a null pin both give a null result.
    EXPECT_EQ(GetPinMediaTypeOfKind(pinOf(source.get(), 2).get(), true), nullptr);
    EXPECT_EQ(GetPinMediaTypeOfKind(nullptr, true), nullptr);

    // The braced list deduces one element type, so this loop compiles only while these predicates
    // share a signature.
    for (auto *test : {IsOutputPin, IsConnectedOutputPin, IsUnconnectedOutputPin, IsUnconnectedInputPin,
                       IsUnconnectedAudioOutputPin, IsUnconnectedTextOutputPin, IsUnconnectedVideoOutputPin})
        EXPECT_FALSE(test(nullptr));
}

TEST(PinPredicatesTest, ConnectionTurnsTheTests)
{
    auto graph = platform::makeCom<FilterGraph>();
    auto source = platform::makeCom<graphtest::FakeSource>(1, platform::kUnitsPerSecond, graphtest::kCookedSubtype);
    auto sink = platform::makeCom<graphtest::FakeSink>();
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(source.get(), u"source")));
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(sink.get(), u"sink")));
    IPin *output = pinOf(source.get(), 0).get();
    IPin *input = pinOf(sink.get(), 0).get();
    EXPECT_TRUE(IsUnconnectedInputPin(input));

    ASSERT_EQ(graph->ConnectDirect(output, input, nullptr), S_OK);
    EXPECT_TRUE(IsConnectedOutputPin(output));
    EXPECT_FALSE(IsUnconnectedOutputPin(output));
    EXPECT_FALSE(IsUnconnectedVideoOutputPin(output));
    // The type test does not look at the connection, so it still holds where the unconnected
    // variant above has turned false.
    EXPECT_TRUE(IsVideoOutputPin(output));
    EXPECT_FALSE(IsUnconnectedInputPin(input));
    EXPECT_FALSE(IsOutputPin(input));
}
