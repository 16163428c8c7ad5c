#pragma once

class QApplication;

namespace platform::ui {

// The program's one flat dark look for the standard widgets (bodies RGB(49,49,49), bands
// RGB(70,70,70), text RGB(230,230,230), highlight RGB(251,164,50)). Call once at start-up.
void ApplyProgramLook(QApplication &app);

} // namespace platform::ui
