/*
 * Runs editing::ResolveMissingSources on small timelines whose clips point at present or absent
 * files in a temporary directory, with a scripted asker in place of the user. Each test fills the
 * asker's answers first, makes the call, then compares the questions it recorded with what is left
 * in the tracks and file lists. A timeline given a media library counts as a project and asks once
 * per path, while one without a view asks once per track. The last test covers output folders
 * instead of sources.
 */
#include "../common/TestEnv.h"

#include "editing/MissingSources.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

using clipwright::test::TestEnv;

namespace {

// Answers each missing path from a table (absent: declined) and records what was asked.
class FakeAsker final : public editing::IMissingSourceAsker
{
public:
    // Keys are compared as exact strings, so a test has to use the same path text here as in the
    // clip's src.
    std::map<QString, QString> replacements;
    bool createFolder = false;
    // Keeps order and repeats, which lets a test tell one question about a path from two.
    QStringList asked;
    QStringList folderQuestions;
    QStringList failures;

    QString AskReplacement(const QString &missingPath) override
    {
        // Recorded before the lookup, so a question that ends up declined is counted as well.
        asked.append(missingPath);
        const auto it = replacements.find(missingPath);
        return it == replacements.end() ? QString() : it->second;
    }
    bool AskCreateFolder(const QString &folder) override
    {
        folderQuestions.append(folder);
        return createFolder;
    }
    void ShowFolderNotCreated(const QString &folder) override { failures.append(folder); }
};

// Creates an empty file; returns its path.
QString createEmptyFile(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function returning QString. The file is closed when the local QFile is destroyed.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

KVN_TimeLineClip clip(const QString &src, const QString &index = QString())
{
    KVN_TimeLineClip c;
    c.src = src;
    c.index = index;
    return c;
}

// One group whose first track holds the clips; more tracks follow for the later lists.
KVN_TimeLine timelineOf(std::vector<std::vector<KVN_TimeLineClip>> tracks)
{
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    // The count has to be set before the loop, which indexes tracks that must already exist.
    timeline.groups[0].SetTrackCount(static_cast<std::int32_t>(tracks.size()));
    for (std::size_t i = 0; i < tracks.size(); ++i)
        timeline.groups[0].tracks[i].clips = std::move(tracks[i]);
    return timeline;
}

// Keeps order and duplicates, so comparing the result also catches a clip that was moved or
// merged.
QStringList sources(const KVN_TimeLineTrack &track)
{
    QStringList paths;
    for (const KVN_TimeLineClip &c : track.clips)
        paths.append(c.src);
    return paths;
}

QStringList sources(const KVN_TimeLineFileList &list)
{
    QStringList paths;
    for (const KVN_TimeLineFileEntry &e : list.entries)
        paths.append(e.src);
    return paths;
}

} // namespace

TEST(MissingSources, AProjectAsksOnceForAFileUsedEverywhere)
{
    const QString dir = TestEnv::makeTempDir();
    const QString kept = createEmptyFile(dir + QStringLiteral("/kept.mp4"));
    const QString found = createEmptyFile(dir + QStringLiteral("/found.mp4"));
    const QString lost = dir + QStringLiteral("/lost.mp4");
    const QString gone = dir + QStringLiteral("/gone.mp4");

    // The timeline is changed in place, so each pass builds its own from the same input.
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "declined");
        KVN_TimeLine timeline = timelineOf({{clip(lost), clip(kept), clip(lost), clip(lost)}});
        // Has to precede the next line, which dereferences view.
        timeline.ResetView();
        timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
        timeline.view->mediaLibrary->entries = {{lost, QString()}, {kept, QString()}};
        FakeAsker asker;
        if (choose)
            asker.replacements[lost] = found;
        editing::ResolveMissingSources(timeline, asker);

        EXPECT_EQ(asker.asked, QStringList{lost});
        // With a choice, the three lost clips become found and kept stays second. When declined,
        // those three go and one clip remains.
        const QStringList expected = choose ? QStringList{found, kept, found, found} : QStringList{kept};
        EXPECT_EQ(sources(timeline.groups[0].tracks[0]), expected);
        const QStringList files = choose ? QStringList{found, kept} : QStringList{kept};
        EXPECT_EQ(sources(*timeline.view->mediaLibrary), files);
        // The test never sets timelineFiles, so it can only come from the call. ASSERT stops
        // before the dereference below.
        ASSERT_TRUE(timeline.view->timelineFiles) << "made from the library list";
        EXPECT_EQ(sources(*timeline.view->timelineFiles), files);
    }

    // A clip-only missing file of a project is asked once too, and dropped when declined.
    KVN_TimeLine timeline = timelineOf({{clip(gone), clip(kept), clip(gone)}});
    timeline.ResetView();
    // The library exists but is empty, so the question about gone can only arise from the clips.
    timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    FakeAsker asker;
    editing::ResolveMissingSources(timeline, asker);
    EXPECT_EQ(asker.asked, QStringList{gone});
    EXPECT_EQ(sources(timeline.groups[0].tracks[0]), QStringList{kept});
}

TEST(MissingSources, TaskListsAskPerTrackAndTakeIndexesBesideTheChosenFile)
{
    const QString dir = TestEnv::makeTempDir();
    QDir().mkpath(dir + QStringLiteral("/new"));
    const QString found = createEmptyFile(dir + QStringLiteral("/new/found.mp4"));
    // Named after the old index, not after found.mp4: the index is looked for under its former
    // file name in the chosen file's folder.
    const QString foundIndex = createEmptyFile(dir + QStringLiteral("/new/lost.idx"));
    const QString lost = dir + QStringLiteral("/lost.mp4");
    const QString lostIndex = dir + QStringLiteral("/lost.idx");

    // Three clips in two tracks share one missing file, so two questions are expected, neither one
    // nor three.
    KVN_TimeLine timeline = timelineOf({{clip(lost, lostIndex), clip(lost, lostIndex)}, {clip(lost, lostIndex)}});
    FakeAsker asker;
    asker.replacements[lost] = found;
    editing::ResolveMissingSources(timeline, asker);

    EXPECT_EQ(asker.asked, (QStringList{lost, lost})) << "once per track";
    for (const KVN_TimeLineTrack &track : timeline.groups[0].tracks)
        for (const KVN_TimeLineClip &c : track.clips) {
            EXPECT_EQ(c.src, found);
            EXPECT_EQ(c.index, foundIndex);
        }
    ASSERT_TRUE(timeline.view && timeline.view->mediaLibrary && timeline.view->timelineFiles);
    // One entry per clip: the lists made here keep duplicates.
    EXPECT_EQ(sources(*timeline.view->mediaLibrary), (QStringList{found, found, found}));
    EXPECT_EQ(sources(*timeline.view->timelineFiles), (QStringList{found, found, found}));

    // Declined: the clips go, the group stays without them.
    KVN_TimeLine declined = timelineOf({{clip(lost), clip(lost)}});
    FakeAsker no;
    editing::ResolveMissingSources(declined, no);
    EXPECT_EQ(no.asked, QStringList{lost});
    EXPECT_EQ(declined.groupCount(), 1);
    EXPECT_TRUE(declined.groups[0].tracks[0].clips.empty());
}

TEST(MissingSources, AMissingOutputFolderIsOfferedAndTheOutputKept)
{
    const QString dir = TestEnv::makeTempDir();
    // A plain file used as a parent directory makes creating the folder below it fail.
    const QString blocker = createEmptyFile(dir + QStringLiteral("/file"));
    const struct
    {
        const char *name;
        QString folder;
        bool answer;
        bool created;
        bool failed;
    } rows[] = {
        {"created", dir + QStringLiteral("/a/b"), true, true, false},
        {"declined", dir + QStringLiteral("/c"), false, false, false},
        {"cannot be created", blocker + QStringLiteral("/d"), true, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One track without clips, so only the output folder can raise a question.
        KVN_TimeLine timeline = timelineOf({{}});
        timeline.groups[0].output = row.folder + QStringLiteral("/out.mp4");
        FakeAsker asker;
        asker.createFolder = row.answer;
        editing::ResolveMissingSources(timeline, asker);
        // One question in each row, so a failed creation must not lead to asking again.
        EXPECT_EQ(asker.folderQuestions.size(), 1);
        EXPECT_EQ(QDir(row.folder).exists(), row.created);
        EXPECT_EQ(timeline.groups[0].output, row.folder + QStringLiteral("/out.mp4"));
        EXPECT_EQ(asker.failures.size(), row.failed ? 1 : 0);
    }
}
