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

// Test seam: every output write fails with this errno while it is not 0.
void setWriteFailureForTesting(int error);
// Test seam: every input read starting in [from, to) of a file fails with this errno while it is not 0.
void setReadFailureForTesting(int error, std::int64_t from = 0, std::int64_t to = INT64_MAX);
// The errno the read seam gives a read of an input starting at `offset`, 0 when none.
int readFailureForTesting(std::int64_t offset);
// Test seam: the first read of an input starting at or past byte `at` (the byte copies' included)
// cuts the file at `path` to `at` bytes first, as a source that shrinks while it is cut; an empty
// path turns it off.
void setSourceTruncationForTesting(const QString &path, std::int64_t at = 0);
// Test seam: the kernel's copy between files is refused with this errno while it is not 0, as
// between file systems that cannot copy to each other.
void setKernelCopyRefusalForTesting(int error);
// Test seam: every bitstream filter fails to start with this errno while it is not 0.
void setFilterStartFailureForTesting(int error);

} // namespace editengine
