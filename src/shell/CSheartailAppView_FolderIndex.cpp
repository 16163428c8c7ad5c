/*
 * Lets the user choose a folder, finds the MPEG files in it that have no current index and starts
 * one job that indexes them. The command handler drives the steps in order: the filter narrows the
 * list of files, the job builder writes a job file under a temporary name, and the editing run is
 * started with that file. An empty list or a failed build ends the command before anything runs.
 * The chosen folder is kept in the settings store as the starting point for the next time.
 */
#include "shell/CSheartailAppView.h"

#include "core/CSettingsStore.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "dialogs/FileDialogs.h"
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"
#include "media/CMediaTypeChecker.h"
#include "media/MPEG2Helper.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <vector>

// Indexing the MPEG files of a folder: the files that need an index, a job of one indexing task
// each, and its run on the engine with the progress window.

namespace {

// Built once and used for both reading and writing, so that the two cannot drift apart.
const QString &initialPathValue()
{
    static const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\IndexMPEGFilesInitialPath");
    return path;
}

QString readInitialPath()
{
    std::uint32_t count = 0;
    // The first call passes no buffer and only asks for the length. The count includes the
    // terminating zero, so 0 or 1 means that there is no text to read.
    if (!globalSettingsStore().GetString(initialPathValue(), nullptr, &count) || count <= 1)
        return QString();
    std::vector<char16_t> text(count);
    if (!globalSettingsStore().GetString(initialPathValue(), text.data(), &count))
        return QString();
    // Without a length, fromUtf16 stops at the terminating zero; the result is then cut to at most
    // 260 characters.
    return QString::fromUtf16(text.data()).left(260);
}

// A new file can be made in the file's folder; nothing there is replaced or removed.
bool canCreateBeside(const QString &path)
{
    // QTemporaryFile replaces the XXXXXX with a unique ending and deletes the file when the probe
    // goes out of scope, so the test leaves nothing behind.
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.indexprobe-XXXXXX"));
    return probe.open();
}

// Longest output path, in UTF-16 units, that BuildIndexJob accepts; a longer one fails the whole
// build.
constexpr qsizetype kMaxOutputName = 1024;

} // namespace

void CSheartailAppView::OnIndexMpegFilesInFolder()
{
    QString start = readInitialPath();
    // The folder of the open source wins over the remembered one.
    if (!m_source.path.isEmpty())
        start = QFileInfo(m_source.path).absolutePath();
    BrowseFolderParams params;
    params.initialFolder = start;
    params.title = ::GetLocalizedString("spl_wr_choose_media_folder", "Choose folder containing media");
    params.invalidFolderMessage = ::GetLocalizedString("spl_err_invalid_folder", "Invalid folder specified!");
    params.owner = GetWidget();
    QString folder;
    if (BrowseForFolder(params, folder, true) != 1 || folder.isEmpty())
        return;
    (void)globalSettingsStore().SetString(initialPathValue(), folder);

    QStringList files;
    for (const QString &patterns :
         {QStringLiteral("*.vob;*.mpg;*.mpeg;*.mpv;*.m2v;*.ts;*.m2t;*.ves"), QStringLiteral("*.mts;*.m2ts;*.h264")}) {
        QStringList found;
        FindFilesRecursive(folder, patterns, found, true);
        files += found;
    }
    // A file listed twice would get two tasks that write the same output.
    files.removeDuplicates();
    QStringList needing;
    FilterFilesNeedingIndex(files, needing);
    if (needing.isEmpty()) {
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_no_file_for_index_found", "No new files for indexing found!"),
                                 QStringLiteral("Clipwright"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString job = editing::GetTempJobFileName();
    if (job.isEmpty())
        return;
    // A failed build may leave a partly written job file, so it is removed. After a good build the
    // file must stay, because the run started below works from it.
    if (!BuildIndexJob(job, needing)) {
        QFile::remove(job);
        return;
    }
    (void)Run().StartIndexJob(job, static_cast<int>(needing.size()));
}

void CSheartailAppView::FilterFilesNeedingIndex(const QStringList &paths, QStringList &out)
{
    static const QStringList kNeverIndexed = {
        QStringLiteral("ifo"), QStringLiteral("bup"), QStringLiteral("mlmix"), QStringLiteral("txt"),
        QStringLiteral("pdf"), QStringLiteral("cwp"), QStringLiteral("inx"),   QStringLiteral("xtl"),
        QStringLiteral("jxtl"), QStringLiteral("grf"), QStringLiteral("jpg"), QStringLiteral("zip"),
        QStringLiteral("mpaidx")};
    // One helper serves the whole loop. If its construction fails, no index is looked up, so the
    // files that pass the extension test are all listed as needing one.
    HRESULT hr = S_OK;
    MPEG2Helper helper(GetComponentsRegistryPath(), g_ComponentProfile, &hr);
    for (const QString &path : paths) {
        if (kNeverIndexed.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            continue;
        QString found;
        if (SUCCEEDED(hr)) {
            HRESULT probeResult = S_OK;
            const CMediaTypeChecker probe(path, 0, &probeResult, g_ComponentProfile, GetComponentsRegistryPath(), 0, 0);
            if (!probe.IsMpegAudio())
                (void)helper.FindIndexFile(path, &found, 0);
        }
        // The order of the tests matters: IsIndexCurrent is asked only about an index that was
        // found. An outdated index puts the file on the list just as a missing one does.
        if (found.isEmpty() || !helper.IsIndexCurrent(path, found, 0))
            out.append(path);
    }
}

bool CSheartailAppView::BuildIndexJob(const QString &jobPath, const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    KVN_TimeLines root;
    for (const QString &path : paths) {
        QString output = path + QStringLiteral(".mlmix");
        // The index goes beside the media file if possible: b.mpg gives b.mpg.mlmix. Otherwise the
        // index folder is tried, and if that fails too, the empty name leads to the error below.
        if (!canCreateBeside(output)) {
            const QString inIndexFolder = GetIndexFileName(path, true, false, kIndexKindMlmix);
            output = !inIndexFolder.isEmpty() && CanCreateFile(inIndexFolder) ? inIndexFolder : QString();
        }
        if (output.isEmpty() || output.size() > kMaxOutputName) {
            const QString failed = output.isEmpty() ? path + QStringLiteral(".mlmix") : output;
            platform::ui::MessageBox(
                GetWidget(),
                ::GetLocalizedString("spl_cantcreatefile", "Korvane Clipwright cannot create file:") +
                    QLatin1Char('\n') + failed + QLatin1Char('\n') +
                    ::GetLocalizedString("spl_diskfull", "May be the disk is full, write-protected, or damaged.") +
                    QLatin1Char('\n') + ::GetLocalizedString("spl_choosepath", "Please, choose other file path."),
                QStringLiteral("Clipwright"), MB_OK | MB_ICONINFORMATION);
            // One file without a usable output gives up the whole job, including the tasks already
            // built for earlier files.
            return false;
        }
        KVN_TimeLine task;
        task.SetGroupCount(1);
        // This reference points into task, so it must not be used after task is moved into the
        // root at the end of the loop. Three media files give three timelines, each with one
        // group, one task and one clip.
        KVN_TimeLineGroup &group = task.groups[0];
        group.output = output;
        group.SetTaskCount(1);
        group.tasks[0].type = timeline::TaskType::Indexation;
        group.SetTrackCount(1);
        group.tracks[0].SetClipCount(1);
        group.tracks[0].clips[0].src = path;
        root.timelines.push_back(std::move(task));
    }
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(jobPath, root, nullptr, true));
}
