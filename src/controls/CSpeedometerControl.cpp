/*
 * Draws a speed dial and keeps its unit choice. SetSpeed stores the readings, picks the lit trend
 * indicator and schedules a paint; DrawContent later derives the needle angle and the texts from
 * that stored state, so nothing drawn is cached here. The unit changes through the context menu or
 * a WM_COMMAND, and both end in m_bMph followed by a repaint. The stored speed stays in km/h
 * whatever the unit.
 */
#include "controls/CSpeedometerControl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TextDraw.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace controls {

namespace {

constexpr double kMilesPerKm = 0.6213711922;
const QPoint kRisingAt(35, 7);
const QPoint kFallingAt(35, 65);
// QRect built from two points includes both corners, so this is 33 by 16 pixels, and the unit's
// rectangle shares row 41 with it.
const QRect kSpeedRect(QPoint(23, 26), QPoint(55, 41));
const QRect kUnitRect(QPoint(23, 41), QPoint(55, 71));

// "%d" of a real: cut towards zero, kept within the integer range.
int wholeNumber(double value)
{
    // NaN and values outside the int range must be dealt with before the cast, whose result would
    // otherwise be undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void drawLine(QPainter &painter, const QString &face, int height, const QString &text, QRect rect)
{
    painter.setFont(platform::ui::FontFromLogFont(platform::ui::MakeLogFont(face, height, FW_NORMAL)));
    painter.setPen(QColor(255, 255, 255));
    platform::ui::DrawText(painter, text, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

// Each constructor calls this, so the static flag keeps a second control from registering the menu
// again.
void RegisterSpeedometerMenu()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::MenuResources::Register(IDR_SPEED_DIMENSION_MENU, [] {
        using platform::ui::Menu;
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, ID_SPEED_KMH, QStringLiteral("KM/H"));
        popup->AppendMenu(MF_STRING, ID_SPEED_MPH, QStringLiteral("MPH"));
        // The popup is wrapped in an outer menu because OnContextMenu takes it as submenu 0.
        auto menu = std::make_shared<Menu>();
        menu->AppendPopup(QStringLiteral("Speed Dimension Switch"), popup);
        return menu;
    });
}

CSpeedometerControl::CSpeedometerControl(QWidget *parent) : GaugeWidget(parent)
{
    RegisterSpeedometerMenu();
}

bool CSpeedometerControl::SetBitmaps(int backgroundId, int needleId, int risingId, int fallingId)
{
    const bool background = LoadBitmap(backgroundId);
    m_needle = platform::ui::Resources::LoadBitmap(needleId);
    m_rising.Load(risingId);
    m_falling.Load(fallingId);
    return background;
}

void CSpeedometerControl::SetSpeed(double speed, double before, double after)
{
    m_dSpeed = speed;
    m_dBefore = before;
    m_dAfter = after;
    const double s = speed, b = before, a = after;
    // Rising means before <= speed <= after with before < after: 50, 60, 60 lights it. Falling
    // mirrors this, so both are never lit together. A peak such as 50, 60, 55, or three equal
    // values, lights neither.
    const bool rising = (b < s && s < a) || (b == s && s < a) || (b < s && s == a);
    const bool falling = (a < s && s < b) || (a < s && s == b) || (a == s && s < b);
    m_rising.SetAlternateImage(rising);
    m_falling.SetAlternateImage(falling);
    update();
}

double CSpeedometerControl::NeedleAngle() const
{
    // One degree per km/h, whatever unit is shown: 0 gives -220, 220 gives 0 (pointing right), and
    // from 260 up the needle rests at 40. There is no lower stop for negative speeds.
    return std::min(m_dSpeed - 220.0, 40.0);
}

QString CSpeedometerControl::SpeedText() const
{
    // Conversion comes before the cut to a whole number: 100 km/h is 62.137 mph and shows 62.
    return QString::number(wholeNumber(m_bMph ? m_dSpeed * kMilesPerKm : m_dSpeed));
}

QString CSpeedometerControl::UnitText() const
{
    return m_bMph ? QStringLiteral("MPH") : QStringLiteral("KM/H");
}

void CSpeedometerControl::DrawContent(QPainter &painter)
{
    // The order is the stacking order: the texts come last so that the needle cannot cover them.
    DrawNeedle(painter);
    DrawIndicators(painter);
    drawLine(painter, QStringLiteral("Tahoma"), -18, SpeedText(), kSpeedRect);
    drawLine(painter, QStringLiteral("Tahoma"), 12, UnitText(), kUnitRect);
}

void CSpeedometerControl::DrawNeedle(QPainter &painter)
{
    if (m_needle.isNull())
        return;
    const QSize needle = m_needle.deviceIndependentSize().toSize();
    // Without a positive stored size the widget's own size supplies the centre.
    const int cx = m_nWidth > 0 ? m_nWidth / 2 : width() / 2;
    const int cy = m_nHeight > 0 ? m_nHeight / 2 : height() / 2;
    painter.save();
    // Starts at the centre and points right at angle 0.
    painter.translate(cx, cy);
    painter.rotate(NeedleAngle());
    // The image's left edge sits on the pivot and its middle row on the axis, so it turns about
    // its left end.
    painter.drawImage(QRect(0, -needle.height() / 2, needle.width(), needle.height()), m_needle);
    // Undoes the shift and rotation, which would otherwise move the indicators and texts drawn
    // next.
    painter.restore();
}

void CSpeedometerControl::DrawIndicators(QPainter &painter)
{
    m_rising.Draw(painter, kRisingAt.x(), kRisingAt.y());
    m_falling.Draw(painter, kFallingAt.x(), kFallingAt.y());
}

void CSpeedometerControl::OnContextMenu(QPoint screenPos)
{
    std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(IDR_SPEED_DIMENSION_MENU);
    // The popup is a raw pointer into the menu, so the shared pointer has to outlive the tracking
    // below.
    platform::ui::Menu *popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    popup->CheckMenuItem(ID_SPEED_KMH, MF_BYCOMMAND | (m_bMph ? MF_UNCHECKED : MF_CHECKED));
    popup->CheckMenuItem(ID_SPEED_MPH, MF_BYCOMMAND | (m_bMph ? MF_CHECKED : MF_UNCHECKED));
    // The choice is handled here at once; it is not written back to the view's setting.
    const UINT command = platform::ui::TrackPopupMenu(*popup, screenPos, GetSafeHwnd(), true);
    // Any other result leaves the unit unchanged.
    if (command == ID_SPEED_KMH || command == ID_SPEED_MPH) {
        m_bMph = command == ID_SPEED_MPH;
        repaint();
    }
}

LRESULT CSpeedometerControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        // These macros keep the sign, so points on a monitor left of or above the primary one stay
        // correct.
        OnContextMenu(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == ID_SPEED_KMH || LOWORD(wParam) == ID_SPEED_MPH)) {
        m_bMph = LOWORD(wParam) == ID_SPEED_MPH;
        repaint();
        return 0;
    }
    return GaugeWidget::WindowProc(message, wParam, lParam);
}

} // namespace controls
