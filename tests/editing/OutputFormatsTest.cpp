/*
 * Checks how a probed media file becomes the save dialog's filter string, the table of output
 * entries behind it and a preselected filter, then drives the output-name step through a scripted
 * dialog. Filters are numbered from 1 by their position in the string, and the same numbers key
 * the table, so the two have to stay in step. The first two tests call the building and lookup
 * functions directly. The last one runs two saves over one shared naming state, and the second
 * save depends on what the first left there.
 */
#include "editing/OutputFormats.h"
#include "editing/OutputNaming.h"

#include "dialogs/CDialogSaveFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include "ProbeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using editing::OutputFilterTable;
using editing::OutputFormatEntry;

namespace {

using editing_test::kProfile;
using OutputFormatsTest = editing_test::ProbeTest;

using Streams = std::map<int, std::vector<std::int32_t>>;

// In the expected rows mode 0 goes with the full stream set, 1 with audio only, 2 with video only
// and 3 with subtitles only. The stream map uses key 0 for video, 1 for audio and 2 for subtitles,
// each with a list of stream indexes.
OutputFormatEntry entry(std::int32_t format, Streams streams, std::int32_t mode)
{
    return OutputFormatEntry{format, std::move(streams), mode};
}

// Per fixture: the exact filter string, the entries and the preselection for its own proposal.
TEST_F(OutputFormatsTest, FilterStringsEntriesAndPreselection)
{
    const QString dir = TestEnv::makeTempDir();
    // A program stream under another extension, and a source with its side files beside it.
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("mpeg2_ps.vob")), dir + QStringLiteral("/movie.mpg")));
    // The three side files share the base name of clip.mp4, which is what gives that row its three
    // subtitle filters.
    for (const char *name : {"clip.mp4", "clip.srt", "clip.ass", "clip.txt"})
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), dir + u'/' + QString::fromLatin1(name)));

    // One video stream, one audio stream and no subtitles. Key 2 stays in with an empty list
    // because the entries are compared for equality, and a map lacking the key would differ.
    const Streams all11 = {{0, {0}}, {1, {0}}, {2, {}}};
    const struct
    {
        QString path;
        // When true, the GIF pair is missing and the numbers after it move up: for the mp4 fixture
        // "All files" goes from 5 to 4.
        bool noGif;
        // Each filter is a label and a pattern separated by a bar, and a double bar ends the
        // string.
        const char *filter;
        // Keyed by filter number. The last pair, "All files", has format 0 and the same streams as
        // the full entry. For clip.mp4 the .ass, .srt and .txt filters take subtitle indexes 0, 1
        // and 2, although the full entry lists no subtitles.
        std::map<int, OutputFormatEntry> entries;
        // Filter number counted from 1. For the vob fixture entries 2 and 3 both have format 4,
        // and 2 is expected, the one with the source's own extension.
        int preselected;
    } cases[] = {
        {TestEnv::fixture(QStringLiteral("mpeg2_ps.vob")),
         false,
         "MPEG-2 Transport Stream (*.ts)|*.ts|MPEG-2 Program Stream (*.vob)|*.vob|MPEG-2 Program Stream (*.mpg)|*.mpg|"
         "MPEG-2 Video Elementary Stream (*.ves)|*.ves|Audio Only (*.mp1)|*.mp1|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(5, all11, 0)},
          {2, entry(4, all11, 0)},
          {3, entry(4, all11, 0)},
          {4, entry(6, {{0, {0}}}, 2)},
          {5, entry(3, {{1, {0}}}, 1)},
          {6, entry(18, {{0, {0}}}, 2)},
          {7, entry(0, all11, 0)}},
         2},
        {dir + QStringLiteral("/movie.mpg"),
         false,
         "MPEG-2 Transport Stream (*.ts)|*.ts|MPEG-2 Program Stream (*.mpg)|*.mpg|"
         "MPEG-2 Video Elementary Stream (*.ves)|*.ves|Audio Only (*.mp1)|*.mp1|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(5, all11, 0)},
          {2, entry(4, all11, 0)},
          {3, entry(6, {{0, {0}}}, 2)},
          {4, entry(3, {{1, {0}}}, 1)},
          {5, entry(18, {{0, {0}}}, 2)},
          {6, entry(0, all11, 0)}},
         2},
        {TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")),
         false,
         "MP4 Files (*.mp4)|*.mp4|H264 Video Elementary Stream (*.h264)|*.h264|Audio Only (*.aac)|*.aac|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(0, all11, 0)},
          {2, entry(10, {{0, {0}}}, 2)},
          {3, entry(13, {{1, {0}}}, 1)},
          {4, entry(18, {{0, {0}}}, 2)},
          {5, entry(0, all11, 0)}},
         1},
        {TestEnv::fixture(QStringLiteral("mpeg2_ts_2audio.ts")),
         false,
         "MPEG-2 Transport Stream (*.ts)|*.ts|MPEG-2 Program Stream (*.ps)|*.ps|"
         "MPEG-2 Video Elementary Stream (*.ves)|*.ves|Audio Only (*.mp1)|*.mp1|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(5, {{0, {0}}, {1, {0, 1}}, {2, {}}}, 0)},
          {2, entry(4, {{0, {0}}, {1, {0, 1}}, {2, {}}}, 0)},
          {3, entry(6, {{0, {0}}}, 2)},
          {4, entry(3, {{1, {0, 1}}}, 1)},
          {5, entry(18, {{0, {0}}}, 2)},
          {6, entry(0, {{0, {0}}, {1, {0, 1}}, {2, {}}}, 0)}},
         1},
        {TestEnv::fixture(QStringLiteral("mkv_vp8_vorbis_srt.mkv")),
         false,
         "mkv files (*.mkv)|*.mkv|Audio Only (*.webm)|*.webm|Subtitles Only (*.srt)|*.srt|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(0, {{0, {0}}, {1, {0}}, {2, {0}}}, 0)},
          {2, entry(11, {{1, {0}}}, 1)},
          {3, entry(15, {{2, {0}}}, 3)},
          {4, entry(18, {{0, {0}}}, 2)},
          {5, entry(0, {{0, {0}}, {1, {0}}, {2, {0}}}, 0)}},
         1},
        {dir + QStringLiteral("/clip.mp4"),
         false,
         "MP4 Files (*.mp4)|*.mp4|H264 Video Elementary Stream (*.h264)|*.h264|Audio Only (*.aac)|*.aac|"
         "Subtitles Only (*.ass)|*.ass|Subtitles Only (*.srt)|*.srt|Subtitles Only (*.txt)|*.txt|"
         "GIF Graphics Interchange Format (*.gif)|*.gif|All files (*.*)|*.*||",
         {{1, entry(0, all11, 0)},
          {2, entry(10, {{0, {0}}}, 2)},
          {3, entry(13, {{1, {0}}}, 1)},
          {4, entry(16, {{2, {0}}}, 3)},
          {5, entry(15, {{2, {1}}}, 3)},
          {6, entry(17, {{2, {2}}}, 3)},
          {7, entry(18, {{0, {0}}}, 2)},
          {8, entry(0, all11, 0)}},
         1},
        {TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")),
         true,
         "MP4 Files (*.mp4)|*.mp4|H264 Video Elementary Stream (*.h264)|*.h264|Audio Only (*.aac)|*.aac|"
         "All files (*.*)|*.*||",
         {{1, entry(0, all11, 0)},
          {2, entry(10, {{0, {0}}}, 2)},
          {3, entry(13, {{1, {0}}}, 1)},
          {4, entry(0, all11, 0)}},
         1},
        {TestEnv::fixture(QStringLiteral("audio_pcm.wav")),
         false,
         "wav files (*.wav)|*.wav|All files (*.*)|*.*||",
         {{1, entry(0, {{0, {}}, {1, {0}}, {2, {}}}, 0)}, {2, entry(0, {{0, {}}, {1, {0}}, {2, {}}}, 0)}},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starts as a failure, so a constructor that left it untouched would be caught by the
        // assertion below.
        HRESULT hr = E_FAIL;
        const CMediaTypeChecker probe(c.path, 0, &hr, kProfile, QString(), 0, kProbeStreams);
        ASSERT_EQ(hr, S_OK);
        // A new table for each row, so entries of an earlier source can't mix into the comparison.
        OutputFilterTable table;
        const QString extension = QFileInfo(c.path).suffix();
        // Fills the table while making the string, so the table checks and PreselectFilter have to
        // come after it.
        const QString filter = editing::BuildSaveFilterString(probe, extension, table, c.noGif,
                                                              [](const QString &path) { return probeType(path); });
        EXPECT_EQ(filter.toStdString(), std::string(c.filter));
        EXPECT_EQ(table.entries, c.entries);
        EXPECT_EQ(editing::PreselectFilter(table, filter, probe.GetFileType(), extension), c.preselected);
    }
}

// Lookups of the table and of the filter string.
TEST_F(OutputFormatsTest, Lookups)
{
    OutputFilterTable table;
    // Format 7 appears twice, in entry 2 with mode 0 and in entry 4 with mode 2, so the lookup
    // below must return the lower number.
    table.entries = {{1, entry(0, {}, 0)}, {2, entry(7, {}, 0)}, {3, entry(3, {}, 1)}, {4, entry(7, {}, 2)}};
    EXPECT_EQ(table.FindFilterByFormat(7), 2);
    // 1 is a key of the table but no entry's format, so the result is -1.
    EXPECT_EQ(table.FindFilterByFormat(1), -1);
    table.selectedIndex = 3;
    EXPECT_EQ(table.GetSelectedFormatFlag(), 3);
    EXPECT_EQ(table.GetSelectedStreamMode(), 1);
    // No entry has number 9; both getters then give 0 instead of failing.
    table.selectedIndex = 9;
    EXPECT_EQ(table.GetSelectedFormatFlag(), 0);
    EXPECT_EQ(table.GetSelectedStreamMode(), 0);

    // Pairs are counted, not bar-separated parts: asf is in the second pair, so its number is 2.
    const QString filter = QStringLiteral("AVI (*.avi)|*.avi|ASF (*.asf)|*.asf|All (*.*)|*.*||");
    EXPECT_EQ(editing::FindFilterIndexByExtension(filter, QStringLiteral("asf")), 2);
    // The extension match is case-sensitive.
    EXPECT_EQ(editing::FindFilterIndexByExtension(filter, QStringLiteral("ASF")), -1);
    // Type 1 has no entry of its own format: the proposal's extension chooses; none matches: none.
    // An audio-only entry of the source's code is not preselected.
    EXPECT_EQ(editing::PreselectFilter(table, filter, 3, QStringLiteral("asf")), 2);
    EXPECT_EQ(editing::PreselectFilter(table, filter, 1, QStringLiteral("avi")), 1);
    // The format match goes before the extension: type 7 gives entry 2, although avi alone would
    // give 1.
    EXPECT_EQ(editing::PreselectFilter(table, filter, 7, QStringLiteral("avi")), 2);
    // Entry 1 has format 0, yet type 0 doesn't select it; only the extension is tried, and mkv is
    // not in the string.
    EXPECT_EQ(editing::PreselectFilter(table, filter, 0, QStringLiteral("mkv")), -1);
}

} // namespace

namespace {

// The output-name step with the save dialog: proposals, preselection, the stored choice, Cancel.
TEST_F(OutputFormatsTest, OutputNameStep)
{
    // The trailing slash is needed because the file names below are appended directly.
    const QString dir = TestEnv::makeTempDir() + u'/';
    const QString source = dir + QStringLiteral("clip.mp4");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), source));
    // The temporary QFile closes at the end of the statement, leaving an empty file that occupies
    // number 0001.
    QFile(dir + QStringLiteral("clip_0001.mp4")).open(QIODevice::WriteOnly);
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(source, 0, &hr, kProfile, QString(), 0, kProbeStreams);
    ASSERT_EQ(hr, S_OK);

    editing::OutputNameSource src;
    src.sourcePath = source;
    // Only the address is stored, so probe has to outlive each use of src.
    src.probe = &probe;
    src.outputFolder = dir;
    // Shared by both blocks below: the second save starts from the counter, format and name left
    // by the first.
    editing::OutputNamingState state;
    OutputFilterTable table;

    // First save: clip_0001 exists, so clip_0002 is proposed; the user picks the audio-only pair.
    {
        // Set up before the step runs, so that the answer is ready when the dialog opens. Each
        // block has its own script and therefore its own list of recorded dialogs.
        platform::ui::ModalScript script;
        script.answerFileDialog({dir + QStringLiteral("clip_0002.aac")}, 3);
        QString name;
        int dontStart = 0;
        ASSERT_TRUE(editing::RunOutputNameStep(src, state, table, name, true, &dontStart, QString()));
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("clip_0002"));
        // The filter offered when the dialog opened, the mp4 pair, not the 3 that the script
        // answered with.
        EXPECT_EQ(script.asked()[0].filterIndex, 1);
        EXPECT_EQ(name, dir + QStringLiteral("clip_0002.aac"));
        // 0001 was taken and 0002 has just been used, so the counter stands at 3.
        EXPECT_EQ(state.outputCounter, 3);
        // Filter 3 is the audio-only aac entry, with format 13 and mode 1.
        EXPECT_EQ(state.outputFormat, 13);
        EXPECT_EQ(state.outputStreamMode, 1);
        // Stored by the test itself; the next block's proposal and preselection build on this
        // name.
        state.lastOutputFileName = name;
    }
    // Next save proposes clip_0003 from the stored name; Cancel after ticking a save-all box keeps
    // the counter, the format, the name and the boxes.
    {
        platform::ui::ModalScript script;
        script.answerFileDialog([](platform::ui::FileDialog &dialog) {
            // The cast to a reference throws if the step opened another kind of dialog, so a wrong
            // type can't go unnoticed.
            dynamic_cast<CDialogSaveFile &>(dialog).OnSaveAllKeep();
            return IDCANCEL;
        });
        // Starts as the stored name, so the comparison after Cancel shows that the step didn't
        // overwrite it with its clip_0003 proposal.
        QString name = state.lastOutputFileName;
        EXPECT_FALSE(editing::RunOutputNameStep(src, state, table, name, true, nullptr, QString()));
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("clip_0003"));
        EXPECT_EQ(script.asked()[0].filterIndex, 3); // the proposal's own extension
        EXPECT_EQ(name, state.lastOutputFileName);
        EXPECT_EQ(state.outputCounter, 3);
        EXPECT_EQ(state.outputFormat, 13);
        EXPECT_FALSE(state.saveAllKeep);
    }
}

} // namespace
