#include "platform/ui/Look.h"

#include "platform/ui/Painting.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace platform::ui {

void ApplyProgramLook(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QPalette p;
    const QColor body = ColorFromRef(RGB(49, 49, 49));
    const QColor band = ColorFromRef(RGB(70, 70, 70));
    const QColor text = ColorFromRef(RGB(230, 230, 230));
    const QColor dim = ColorFromRef(RGB(128, 128, 128));
    p.setColor(QPalette::Window, body);
    p.setColor(QPalette::Base, ColorFromRef(RGB(38, 38, 38)));
    p.setColor(QPalette::AlternateBase, band);
    p.setColor(QPalette::Button, band);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, ColorFromRef(RGB(242, 242, 242)));
    p.setColor(QPalette::ToolTipBase, band);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, ColorFromRef(RGB(251, 164, 50)));
    p.setColor(QPalette::HighlightedText, body);
    p.setColor(QPalette::Mid, dim);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    app.setPalette(p);
}

} // namespace platform::ui
