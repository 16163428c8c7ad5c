#pragma once

#include <QString>

// The program's log folder, where its own log and the logs of the components it starts are
// written: ResolveLogFolder for the program's key and company folder. Any thread.
QString GetAppLogFolder();
