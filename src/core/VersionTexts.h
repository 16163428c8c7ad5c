#pragma once

#include <QString>

// The program's version texts. Any thread.

// The installed version: the string value Version of HKEY_LOCAL_MACHINE\Software\Clipwright
// (written by the build), or "Unknown" when it is missing or empty.
QString GetInstalledVersion();
// The program's file version as four decimal numbers joined by ".".
QString GetFileVersionString();
