/*
 * Works out the folder and file name offered for an output, then lets the user confirm or change
 * them in a save dialog. The folder depends on the mode in m_outputFiles, and the name comes from
 * a set title or the media file's own. The dialog step combines both, and on OK hands the chosen
 * path back through its reference parameter and stores the chosen filter's stream mode and format
 * in the view.
 */
#include "shell/CSheartailAppView.h"

#include "core/Globals.h"
#include "dialogs/CDialogSaveFile.h"

#include "platform/ui/FileDialog.h"

#include <QFileInfo>

// The output-name step of the save commands and the helpers of every output name.

namespace {

// An empty folder stays empty, so that "no folder" does not turn into the root "/".
QString withTrailingSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The extension with its dot; empty without one.
QString dottedSuffix(const QString &path)
{
    // Cutting the path down to the file name first keeps a dot in a directory name from counting:
    // "/a.b/clip" gives an empty suffix.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

QString CSheartailAppView::GetOutputFolder(const QString &sourcePath) const
{
    if (!m_outputFiles)
        return QString();
    QString folder;
    switch (m_outputFiles->folderMode) {
    case 0:
        folder = QFileInfo(sourcePath).path();
        // For a bare file name QFileInfo::path() returns ".", which would pass for a real folder,
        // so it is cleared.
        if (sourcePath.isEmpty() || !sourcePath.contains(u'/'))
            folder.clear();
        break;
    case 1:
        // The dialog is built only to read its stored folder and is not shown.
        folder = CDialogSaveFile(QString(), QString(), 0, QString(), GetWidget()).GetStoredFolder();
        break;
    case 2:
        folder = m_outputFiles->folder;
        break;
    default:
        break;
    }
    return withTrailingSlash(folder);
}

QString CSheartailAppView::GetSourceTitle() const
{
    // The media file's: a tab's source is the temporary project it loads through.
    const QString source = mediaSourcePath();
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString CSheartailAppView::BuildOutputBaseName(bool noMask) const
{
    // Only the fallback title gets the underscore: "/v/clip.mp4" yields "clip_.mp4", while a set
    // title is used as it stands.
    QString base = !m_outputTitle.isEmpty() ? m_outputTitle : GetSourceTitle() + u'_';
    base += dottedSuffix(!m_outputFileName.isEmpty() ? m_outputFileName : mediaSourcePath());
    if (!noMask && m_outputFiles && m_outputFiles->useMask)
        return MakeMaskedOutputName();
    return base;
}

QString CSheartailAppView::BuildOutputBaseName() const
{
    return BuildOutputBaseName(false);
}

bool CSheartailAppView::GetOutputFileNameFromUser(QString &name, int *number, const QString &caption)
{
    g_Logger << u"CSheartailAppView::SetOutputFileName\r\n";
    const QString extension = QFileInfo(name).suffix();

    const QString filter = BuildSaveFilterString(m_filterTable, 0);
    const int preselected = editing::FindFilterIndexByExtension(filter, extension);

    const QString defaultFile =
        GetOutputFolder(mediaSourcePath()) + (number ? QFileInfo(name).fileName() : QFileInfo(name).completeBaseName());
    CDialogSaveFile dialog(extension, defaultFile, 0x881006, filter, GetWidget());
    // No slash means GetOutputFolder returned nothing.
    if (!defaultFile.contains(u'/'))
        dialog.SetFolderWhenNoneRemembered(mediaSourceFolder());

    SaveDialogParams params;
    params.extendedOptions = GetVideoStreamCount() + GetAudioStreamCount() > 1 ? 1 : 0;
    params.useMask = m_outputFiles ? m_outputFiles->useMask : 0;
    params.defaultName = BuildOutputBaseName(true);
    params.sourceTitle = GetSourceTitle();
    params.fileTypeIndex = preselected;
    // A null number leaves the title and dontStartNow at their defaults.
    if (number) {
        params.title = caption;
        params.dontStartNow = *number;
    }
    dialog.SetOptions(params);
    // On cancel, name and *number keep the caller's values.
    if (dialog.DoModal() != IDOK)
        return false;

    name = dialog.GetPathName();
    // Must be set before the two GetSelected calls below, which ask the same table for its
    // selected entry.
    m_filterTable.selectedIndex = dialog.GetFilterIndex();
    if (number)
        *number = dialog.GetDontStartNow();
    m_outputStreamMode = m_filterTable.GetSelectedStreamMode();
    m_outputFormat = m_filterTable.GetSelectedFormatFlag();
    return true;
}
