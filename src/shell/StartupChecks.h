#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The start-up's offer to recover backups of an earlier run: where backups lie, which of them
// belong to instances still running, and what is left to offer. Free functions without state;
// GUI thread (they touch only files and /proc).

// The backup folder, "Quillmarsh/Clipwright/Backup" under the user's application data, each
// missing level created; empty when there is no application data folder.
QString GetBackupFolder();

// Fills files with the backups under the folder at any depth, hidden entries skipped: every
// project (*.cwp), then every batch task list (*.xtl), then every join list (*.jxtl), extensions
// compared without case. A missing or unreadable folder gives none.
void ScanBackupFiles(const QString &folder, QStringList &files);

// Appends the ids of the running processes of this program (whose executable is the same file as
// this process's), this process included. A process of another program that took over the id of
// an ended instance is not listed, so the backups that instance left are still offered.
void GetRunningProcessIds(std::vector<std::uint32_t> &ids);

// The id of the process that wrote a backup: the decimal digits at the start of the text after
// the last "_" of the file title; 0 when the title has no "_" or no such digits.
std::uint32_t GetBackupProcessId(const QString &path);

// Removes every backup written by a running process; id 0 never counts as running.
void FilterBackupsOfRunningInstances(QStringList &files, const std::vector<std::uint32_t> &runningIds);
void FilterBackupsOfRunningInstances(QStringList &files);

// The backups the recovery window offers: none while automatic backup is off (nothing is
// scanned then), else the folder's backups less those of running instances.
QStringList FindBackupsToRecover(bool autoBackupEnabled, const QString &folder);
