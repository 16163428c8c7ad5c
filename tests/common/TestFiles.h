#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files the tests write, read and list.
namespace clipwright::test {

// Writes `bytes` to the file at `path`, making its folder first; a file that cannot be written
// fails the running test.
void writeFile(const QString &path, const QByteArray &bytes);
// The bytes of the file at `path`; empty when it cannot be read.
QByteArray readFile(const QString &path);
// The names of the files in `folder`, hidden ones included.
QStringList filesIn(const QString &folder);
// Where a test saves a picture for review by eye: `name`.png in the folder review/ beside the
// program's folder, made when missing.
QString reviewPath(const QString &name);
// The descriptors this process holds open on the file at `path`.
int openDescriptorsOf(const QString &path);

} // namespace clipwright::test
