/*
 * Swaps a form's placeholder control for this window, which takes over its rectangle and id.
 */
#include "gps/CMapBrowser.h"

#include <QWidget>

CMapBrowser::~CMapBrowser()
{
    DestroyWindow();
}

bool CMapBrowser::CreateFromPlaceholder(QWidget *parent, int id)
{
    if (!parent || IsWindow())
        return false;
    QWidget *placeholder = nullptr;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (ControlIdOf(child) == id) {
            placeholder = child;
            break;
        }
    }
    if (!placeholder)
        return false;
    // The placeholder lives on until its deferred deletion, so its id is cleared now; otherwise
    // two children would answer to the same id.
    const QRect rect = placeholder->geometry();
    SetControlIdOf(placeholder, 0);
    placeholder->hide();
    // Queued events may still be addressed to it.
    placeholder->deleteLater();
    if (!Create(parent, rect))
        return false;
    SetDlgCtrlID(id);
    ShowWindow(true);
    return true;
}
