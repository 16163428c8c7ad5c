/*
 * Proposes numbered or masked output file names and runs the save dialog that settles the final
 * one. A path is split into folder, title and extension, the title gets a number from a counter or
 * from the page's mask, and the parts are joined again. The proposing functions share the counter
 * by reference and raise it while the proposed file can be opened for reading. RunOutputNameStep
 * lends them a copy of the stored counter, passes their result to the dialog and writes the path,
 * the state and the counter back only after OK.
 */
#include "editing/OutputNaming.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "dialogs/CDialogSaveFile.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"

namespace editing {

namespace {

struct Parts
{
    QString folder; // with its trailing "/"
    QString title;
    QString extension; // without the dot
};

Parts split(const QString &path)
{
    return {GetFolderPart(path), GetFileNamePart(path, true), GetFileExtension(path)};
}

QString join(const Parts &parts, const QString &name)
{
    return parts.folder + name + u'.' + parts.extension;
}

// Four is a minimum width: 7 gives "0007", while 12345 keeps its five digits.
QString number(std::int32_t counter)
{
    return QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0'));
}

// The title without a trailing "_" + four digits; unchanged without one.
QString withoutNumber(const QString &title)
{
    // Five characters are the shortest match, so "_0001" gives an empty title, which callers must
    // be ready for. "clip_0012" gives "clip"; "clip_00123" stays whole because the fifth character
    // from the end is "0", not "_".
    if (title.size() < 5 || title[title.size() - 5] != u'_')
        return title;
    // isDigit also accepts digits of other scripts; the 0x7F limit leaves just "0" to "9", the
    // digits number() writes.
    for (qsizetype i = title.size() - 4; i < title.size(); ++i)
        if (!title[i].isDigit() || title[i].unicode() > 0x7F)
            return title;
    return title.left(title.size() - 5);
}

bool hasNumber(const QString &title)
{
    return withoutNumber(title).size() != title.size();
}

// Without a page, or when the mask yields an empty name, the result is the fixed "_0001" and
// ignores the counter. MakeMaskedOutputName relies on noticing this to end its search.
QString maskedName(const QString &title, std::int32_t counter, const OutputFilesPage *page)
{
    QString name = title + QStringLiteral("_0001");
    if (page) {
        const QString masked = FormatOutputFileName(page->mask, OutputNameInput{title, counter});
        if (!masked.isEmpty())
            name = masked;
    }
    return name;
}

} // namespace

QString MakeDefaultOutputName(const QString &sourcePath, const QString &previousName, std::int32_t &counter)
{
    QString result;
    if (!previousName.isEmpty()) {
        Parts parts = split(previousName);
        parts.title = withoutNumber(parts.title);
        // A previous title that was nothing but a number, such as "_0003", has no text left to
        // build on, so the source's title takes its place.
        if (parts.title.isEmpty())
            parts.title = GetFileNamePart(sourcePath, true);
        result = join(parts, parts.title + u'_' + number(counter));
    } else {
        const Parts parts = split(sourcePath);
        // The first name is "_0001" whatever the counter holds; the counter enters only once that
        // file exists. With counter 1 and "clip_0001" present, the loop raises it to 2 and tries
        // "clip_0002".
        result = join(parts, parts.title + QStringLiteral("_0001"));
    }
    while (CanOpenFileForReading(result)) {
        Parts parts = split(result);
        if (hasNumber(parts.title)) {
            parts.title = withoutNumber(parts.title);
            ++counter;
        }
        result = join(parts, parts.title + u'_' + number(counter));
    }
    return result;
}

QString MakeMaskedOutputName(const QString &sourcePath, const QString &previousName, std::int32_t &counter,
                             const OutputFilesPage *page)
{
    // The title comes from the source even when there is a previous name, which supplies just the
    // folder and extension. A mask applied to an already masked title would pile up its additions.
    const QString title = GetFileNamePart(sourcePath, true);
    Parts parts = split(previousName.isEmpty() ? sourcePath : previousName);
    QString result = join(parts, maskedName(title, counter, page));
    while (CanOpenFileForReading(result)) {
        const QString candidate = join(parts, maskedName(title, counter + 1, page));
        // An equal candidate means the mask does not use the counter, so no further number could
        // change the name and the loop would not end. The counter then stays as it was, and the
        // name returned is that of an existing file.
        if (candidate == result)
            break;
        ++counter;
        result = candidate;
    }
    return result;
}

QString MakeFragmentOutputName(const QString &sourcePath, const QString &chosenName, std::int32_t &counter,
                               const OutputFilesPage *page)
{
    if (page && page->maskEnabled)
        return MakeMaskedOutputName(sourcePath, chosenName, counter, page);
    const Parts parts = split(chosenName);
    // No "_" goes before the number here: "clip" with counter 3 becomes "clip0003". The counter is
    // left on the number used, not on the one after it.
    QString result = join(parts, parts.title + number(counter));
    while (CanOpenFileForReading(result))
        result = join(parts, parts.title + number(++counter));
    return result;
}

// The else keeps the second replacement from undoing the first. A name with both tags ends with
// CAM2 twice: "CAM1_CAM2" becomes "CAM2_CAM2".
QString SwapCameraTag(const QString &name)
{
    QString swapped = name;
    if (name.contains(QStringLiteral("CAM1")))
        swapped.replace(QStringLiteral("CAM1"), QStringLiteral("CAM2"));
    else if (name.contains(QStringLiteral("CAM2")))
        swapped.replace(QStringLiteral("CAM2"), QStringLiteral("CAM1"));
    return swapped;
}

bool RunOutputNameStep(const OutputNameSource &source, OutputNamingState &state, OutputFilterTable &table,
                       QString &name, bool offerKeptCutChoice, int *dontStartNow, const QString &caption)
{
    g_Logger << u"CSheartailAppView::SetOutputFileName\r\n";
    const std::int32_t sourceType = source.probe ? source.probe->GetFileType() : media::FileType::Unknown;
    const QString mediaPath = sourceType == media::FileType::TimelineProject && source.probe
                                  ? source.probe->GetTimelineSourcePath()
                                  : source.sourcePath;

    // Proposals are made on a copy of the counter: a cancelled dialog leaves it as it was.
    std::int32_t counter = state.outputCounter;
    QString proposal;
    QString defaultName;
    QString rememberedFolder;
    // On the first save a name given by the caller is offered as it stands, with no number and no
    // test for an existing file. Later saves treat it as the previous name and number it.
    if (counter == 1 && !name.isEmpty()) {
        proposal = defaultName = name;
        rememberedFolder = name;
    } else {
        defaultName = MakeDefaultOutputName(mediaPath, name, counter);
        // The masked search goes on from the counter as the default search left it, so numbers
        // stepped over there are skipped here too.
        proposal = source.page && source.page->maskEnabled ? MakeMaskedOutputName(mediaPath, name, counter, source.page)
                                                           : defaultName;
    }
    const QString proposalExtension = GetFileExtension(proposal);
    const QString sourceExtension = GetFileExtension(mediaPath);

    QString filter;
    if (source.probe)
        filter = BuildSaveFilterString(*source.probe, sourceExtension, table, false, source.sideFileType);
    else
        table.entries.clear();
    const int preselected = PreselectFilter(table, filter, sourceType, proposalExtension);
    // The path carries no extension, since the dialog receives that separately as its first
    // argument.
    const QString initialPath = source.outputFolder + GetFileNamePart(proposal, true);

    CDialogSaveFile dialog(proposalExtension, initialPath, 0x881006, filter, source.parent);
    if (!rememberedFolder.isEmpty())
        dialog.SaveFolder(rememberedFolder);
    if (source.outputFolder.isEmpty())
        dialog.SetFolderWhenNoneRemembered(source.sourceFolder);
    SaveDialogParams params;
    params.extendedOptions = 1;
    if (dontStartNow) {
        params.title = caption;
        params.dontStartNow = *dontStartNow;
    }
    params.fileTypeIndex = preselected;
    params.useMask = source.page && source.page->maskEnabled ? 1 : 0;
    params.defaultName = defaultName;
    params.sourceTitle = sourceType == media::FileType::TimelineProject ? GetFileNamePart(mediaPath, false) : QString();
    params.browseOutput = source.page && source.page->browseOutput ? 1 : 0;
    params.showKeepCut = offerKeptCutChoice ? 1 : 0;
    params.saveAllKeep = state.saveAllKeep ? 1 : 0;
    params.saveAllCut = state.saveAllCut ? 1 : 0;
    dialog.SetOptions(params);
    if (dialog.DoModal() != IDOK)
        return false;

    state.saveAllKeep = dialog.GetSaveAllKeep();
    state.saveAllCut = dialog.GetSaveAllCut();
    name = dialog.GetPathName();
    table.selectedIndex = dialog.GetFilterIndex();
    if (dontStartNow)
        *dontStartNow = dialog.GetDontStartNow();
    state.outputStreamMode = table.GetSelectedStreamMode();
    state.outputFormat = table.GetSelectedFormatFlag();
    // Storing the number after the used one also moves the counter off 1, so the next call takes
    // the numbering branch above.
    state.outputCounter = counter + 1;
    return true;
}

} // namespace editing
