#include "platform/ui/Look.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Painting.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform::ui {

namespace {

// The flat style with the overflow buttons' arrows read when first drawn: every menu bar and tool
// bar asks for its arrow when it is made, and reading that art loads every image format plugin.
class LookStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        // The base goes with the style; an arrow drawn after that asks the style then in use.
        const QPointer<QStyle> base(baseStyle());
        return DeferredIcon(
            [base, icon, direction] {
                QStyleOption made;
                made.direction = direction;
                QStyle *style = base ? base.data() : QApplication::style();
                return style->standardIcon(icon, &made, nullptr);
            },
            DeferredIconKind::NeverNull);
    }
};

} // namespace

void ApplyProgramLook(QApplication &app)
{
    // The proxy takes ownership of the base style, the application of the proxy.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new LookStyle(fusion));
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
