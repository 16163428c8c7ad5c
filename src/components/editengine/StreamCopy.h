#pragma once

#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

namespace editengine {

// The default task runner: trims, joins and splits by stream copy (libavformat). Worker thread.
[[nodiscard]] HRESULT runStreamCopyTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                        RunContext &context, QString &errorText);

// Opens the file as media and gives its length; the open's error when it is not media.
[[nodiscard]] HRESULT probeSourceLength(const QString &path, double &seconds);

// The name an output takes when its group names none: outdir (else the source's folder) + the name
// that outmask gives for the source title and number, else the source's folder + title + "_" +
// the first free number from 1; the extension is the container's (else the source's).
QString defaultOutputName(const QString &source, const QString &outdir, const QString &outmask, std::int32_t number,
                          const QString &extension);

// The path of the module file that holds this code; empty when unknown.
QString componentModulePath();

} // namespace editengine
