#pragma once

#include "dialogs/CDialogSeparateInitialPath.h"

// The file dialogs of projects and task lists: the two open dialogs share one remembered folder,
// and so do the two save dialogs. GUI thread.

class CDialogOpenProject : public CDialogSeparateInitialPath
{
public:
    CDialogOpenProject(const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                       QWidget *parent);
};

class CDialogOpenTaskList : public CDialogSeparateInitialPath
{
public:
    CDialogOpenTaskList(const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                        QWidget *parent);
};

class CDialogSaveProject : public CDialogSeparateInitialPath
{
public:
    CDialogSaveProject(const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                       QWidget *parent);
};

class CDialogSaveTaskList : public CDialogSeparateInitialPath
{
public:
    CDialogSaveTaskList(const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                        QWidget *parent);
};
