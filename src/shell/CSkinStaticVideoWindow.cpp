#include "shell/CSkinStaticVideoWindow.h"

CSkinStaticVideoWindow::CSkinStaticVideoWindow(int cameraIndex, QWidget *parent)
    : CSkinStatic(parent), m_cameraIndex(cameraIndex), m_videoMenu(std::make_shared<platform::ui::Menu>())
{
}

CSkinStaticVideoWindow::~CSkinStaticVideoWindow()
{
    // The menu goes before the label.
    m_videoMenu.reset();
}
