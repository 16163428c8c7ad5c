/*
 * Adds the template and file-must-exist flags to those of the caller and names the setting that
 * holds the remembered folder; the two hooks replace the inherited ones and do nothing but write a
 * log line.
 */
#include "dialogs/CDialogOpenSourceFile.h"

#include "core/Globals.h"

using namespace platform::ui;

CDialogOpenSourceFile::CDialogOpenSourceFile(bool open, const QString &defaultExt, const QString &fileName,
                                             UINT flags, const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(open, defaultExt, fileName, flags | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST, filter,
                                 parent, dialogs::kProductSection, dialogs::kOpenSourceKey)
{
}

void CDialogOpenSourceFile::OnInitDone()
{
    g_Logger << u"CDialogOpenSourceFile ::OnInitDialog\n";
}

void CDialogOpenSourceFile::OnFileNameChange()
{
    g_Logger << u"CDialogOpenSourceFile::OnFileNameChange()\n";
}
