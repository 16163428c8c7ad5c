#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"

#include "controls/CSpeedometerControl.h"
#include "core/Globals.h"
#include "gps/CSensorsWindow.h"

#include <QRect>
#include <QWidget>

// The GPS track store and the map and sensor panels. Nothing fills the store, so the panels stay
// hidden: each re-initialisation of the map hides them again.

void CSheartailAppView::createMapAndSensorsWindows()
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    if (!m_mapBrowser.IsWindow())
        (void)m_mapBrowser.CreateFromPlaceholder(view, shell::kCtlMapPlaceholder);
    // The sensors window, hidden until a track shows it.
    if (!m_sensorsWindow.IsWindow() && m_sensorsWindow.Create(view, QRect())) {
        m_sensorsWindow.SetView(this);
        m_sensorsWindow.ShowWindow(false);
    }
}

void CSheartailAppView::applySpeedUnit()
{
    // A collapsed sensors window keeps the speedometer's own unit.
    if (IsSensorsWindowCollapsed())
        return;
    if (controls::CSpeedometerControl *speedometer = m_sensorsWindow.Speedometer())
        speedometer->SetUnitsMph(m_options.m_SpeedDimensions != 0);
}

CSensorsWindow &CSheartailAppView::GetSensorsWindow()
{
    QWidget *view = GetWidget();
    if (view && !m_sensorsWindow.IsWindow() && m_sensorsWindow.Create(view, QRect()))
        m_sensorsWindow.SetView(this);
    return m_sensorsWindow;
}

void CSheartailAppView::chooseStoredMapProvider()
{
    // The stored value is already 444, 445 or 0 for the map pages beside the program.
    if (m_controls.m_mapTabs)
        m_controls.m_mapTabs->SelectTabByBitmapId(m_options.m_MapTypeIndex);
    refreshCommandStates();
    InitMap();
}

void CSheartailAppView::InitGPSParser(const QString &)
{
    m_gpsTrackStore.Clear();
}

void CSheartailAppView::InitMap()
{
    g_TimingProfiler.Begin("InitMap");
    if (!m_gpsTrackStore.HasData()) {
        m_mapStarted = false;
        UpdateMapPanelVisibility();
        UpdateSensorsWindowVisibility();
        UpdateSensorsPanelButtons();
    }
    g_TimingProfiler.End("InitMap");
}

void CSheartailAppView::UpdateMapPanelVisibility()
{
    if (QWidget *browser = m_mapBrowser.GetWidget())
        browser->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_controls.m_editCoords.get(), m_controls.m_editLevel.get(), m_controls.m_mapTabs.get(),
             m_controls.m_btnMapBarExpand.get(), m_controls.m_btnMapBarCollapse.get()}) {
        if (control)
            control->hide();
    }
}

void CSheartailAppView::UpdateSensorsWindowVisibility()
{
    // A window not made yet is hidden already.
    if (m_sensorsWindow.IsWindow())
        m_sensorsWindow.ShowWindow(false);
}

void CSheartailAppView::UpdateSensorsPanelButtons()
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_controls.m_btnSensorsSmall.get(), m_controls.m_btnSensorsLarge.get()}) {
        if (control)
            control->hide();
    }
}

// A player's position moves the map's marker and the gauges along a track of the store; as the store
// never holds one, there is nothing to move.
void CSheartailAppView::OnGpsPositionUpdate(const std::int64_t *, int) {}

void CSheartailAppView::RequestGpsPanelUpdate(REFERENCE_TIME) {}
