#pragma once

#include "shell/CSheartailAppView.h"

#include "components/slider/SliderWidget.h"

// A view whose timeline control is a slider of its own, outside the window, so that the tests reach
// the markers and position directly.
class SliderView : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    slider::SliderWidget control;

protected:
    ISliderControl *TimelineControl() const override { return const_cast<slider::SliderWidget *>(&control); }
};
