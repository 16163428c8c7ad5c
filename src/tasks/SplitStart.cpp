/*
 * Takes the listed files from the output question to a batch entry or a running split. The choice
 * is asked for first, and a cancel ends there, before backups are written or a job is built. The
 * memory carries the last choice and output path from one call to the next.
 */
#include "tasks/SplitStart.h"

namespace tasks {

SplitStartResult RunSplitFiles(const std::vector<SplitFileItem> &items, const SplitSettings &settings,
                               SplitStartMemory &memory, SplitStartServices &services)
{
    if (items.empty())
        return SplitStartResult::NothingListed;
    const SplitFileItem &first = items.front();
    // An output chosen for another first file is not offered again.
    if (first.path != memory.previousFirstFile) {
        memory.previousOutput.clear();
        memory.previousFirstFile = first.path;
    }
    const SplitOutputRequest request{first.path, first.fileType, items.back().path, memory.previousOutput};
    SplitOutputParams chosen;
    if (!AskDestFileParams(services.output, request, services.parent, memory.lastChoice, chosen))
        return SplitStartResult::Cancelled;
    if (services.saveBackups)
        services.saveBackups();
    // Remembered before the job is built, so the path is offered again even if the engine does not
    // start. A cancelled question leaves the older path.
    memory.previousOutput = chosen.outputPath;

    const SplitJob job = BuildFileTasks(items, chosen, settings, services.fillStreams);
    if (chosen.addToBatch) {
        (void)AddJobToBatch(job.timelines, services.addTask);
        return SplitStartResult::AddedToBatch;
    }
    return services.run.Start(job.timelines, job.outputFolder) ? SplitStartResult::Started
                                                               : SplitStartResult::NotStarted;
}

} // namespace tasks
