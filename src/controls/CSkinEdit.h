#pragma once

#include "controls/ControlIds.h"
#include "controls/TimeCodeEdit.h"

#include <cstdint>

namespace controls {

// Hours, minutes, seconds and milliseconds of a 100-ns value (hours not wrapped).
struct TimeParts
{
    std::int64_t hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};
TimeParts SplitTime(std::int64_t time);
std::int64_t JoinTime(const TimeParts &parts);

// An edit that, with its time-code behaviour on, is an overtype "hh:mm:ss:cc" field in hundredths:
// the field under the caret is stepped with carries, every keystroke commits the text and posts
// WM_TIME_EDIT, 0xD2A and 0x467 to the parent; plain edit otherwise. GUI thread only.
class CSkinEdit : public TimeCodeEdit
{
public:
    explicit CSkinEdit(QWidget *parent = nullptr);
    ~CSkinEdit() override;

    void SetFontHeight(int height);
    void SetTimeCodeMode(bool on) { m_timeCode = on; }
    bool IsTimeCodeMode() const { return m_timeCode; }
    void SetContextMenu(int menuId);
    virtual void OnWheelStep(int delta);

    // The time parts of the text stepped in the field under the caret and committed; whether they
    // changed.
    bool StepField(int direction, bool select);
    // Commits a text: read as a time code (0 when it is none), shown in hundredths, notified.
    void CommitText(const QString &text);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool isOvertype() const override { return m_timeCode; }
    void onChar(QChar c) override;
    void takeText(const QString &text) override { CommitText(text); }
    void stepByKey(int direction) override;
    void notifyEnter() override { postChanged(0); }
    void pasteCommand() override { SendMessage(WM_PASTE); }
    platform::ui::Window *positioningTarget() override { return GetParent(); }
    platform::ui::Menu *ownerMenu() override;
    void commit(const TimeParts &parts);
    void postChanged(LPARAM lParam);
    void pasteTime();

    bool m_timeCode = false;
};

} // namespace controls
