/*
 * Prepares the save dialog for a split, shows it and turns the answer into output parameters. The
 * host supplies the stream selection, the mask, the filters and the folder; the dialog's filter
 * index then goes back to the host to get the format and the stream mode. Both the result and the
 * remembered choice are written after OK, so a cancelled dialog leaves them as they were.
 */
#include "tasks/SplitOutputChoice.h"

#include "tasks/SplitJob.h"

#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogSaveFile.h"

namespace tasks {

namespace {

// Explorer style, resizable, overwrite prompt, read-only box hidden. A save dialog takes new names,
// so "the file must exist" is not asked.
constexpr UINT kSaveFlags = 0x880006;

} // namespace

bool AskDestFileParams(ISplitOutputHost &host, const SplitOutputRequest &request, QWidget *parent,
                       std::optional<SplitOutputParams> &remembered, SplitOutputParams &out)
{
    g_Logger << u"CDialogSplitByTimeSizeParts::AskDestFileParams\r\n";
    host.BuildStreamSelection(request.source, request.sourceType);

    const std::optional<QString> mask = host.GetEnabledOutputMask();
    const QString defaultName =
        DefaultSplitOutputName(request.source, request.previousOutput, mask.has_value(), mask.value_or(QString()));
    const QString extension = GetFileExtension(defaultName);
    const QString filter = host.BuildSaveFilterString(request.source, request.sourceType);
    // Asked after the filter list is built, since the index counts within that list.
    const int filterIndex = host.FindFilterIndexByExtension(extension);
    // The folder follows the previous output, then the last listed file, then the first one.
    const QString folderOf = !request.previousOutput.isEmpty() ? request.previousOutput
                             : !request.lastFile.isEmpty()     ? request.lastFile
                                                               : request.source;
    // The title goes in without its extension, which the dialog receives as a separate argument.
    const QString startName = host.GetOutputFolder(folderOf) + GetFileNamePart(defaultName, true);

    CDialogSaveFile dialog(extension, startName, kSaveFlags, filter, parent);
    dialog.SetTitle(
        GetLocalizedString("spl_split_into_fragmets_outputdlg_capt", "Save files as; Files would be numbered..."));
    SaveDialogParams options;
    options.extendedOptions = 1;
    options.fileTypeIndex = filterIndex;
    options.useMask = mask ? 1 : 0;
    // The remembered path comes first; otherwise "/v/a.ts" gives "/v/a_.ts", whatever the mask
    // says.
    options.defaultName = remembered ? remembered->outputPath
                                     : GetFolderPart(request.source) + GetFileNamePart(request.source, true) +
                                           QStringLiteral("_.") + GetFileExtension(request.source);
    options.sourceTitle = GetFileNamePart(request.source, true);
    options.showKeepCut = 0;
    options.dontStartNow = remembered && remembered->addToBatch ? 1 : 0;
    dialog.SetOptions(options);
    if (dialog.DoModal() != IDOK)
        return false;

    out.outputPath = dialog.GetPathName();
    out.maskFromPreferences = mask.has_value();
    // Without a preferences mask the chosen title gets a number token: "show.ts" gives
    // "show[n:4]".
    out.nameMask = mask ? *mask : GetFileNamePart(out.outputPath, true) + QStringLiteral("[n:4]");
    out.addToBatch = dialog.GetDontStartNow() != 0;
    // The index refers to the filter list built above, so no other list may be built in between.
    out.outputFormat = host.GetSelectedFormatFlag(dialog.GetFilterIndex());
    out.streamMode = host.GetSelectedStreamMode(dialog.GetFilterIndex());
    remembered = out;
    return true;
}

} // namespace tasks
