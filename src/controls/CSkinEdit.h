#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

#include <QLineEdit>

#include <cstdint>
#include <memory>

namespace platform::ui {
class Menu;
}

namespace controls {

// Notification after a committed time edit (wParam 0, lParam 0), posted to the parent.
constexpr UINT WM_TIME_EDIT_COMMITTED = 0xD2A;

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
class CSkinEdit : public QLineEdit, public platform::ui::Window
{
public:
    explicit CSkinEdit(QWidget *parent = nullptr);
    ~CSkinEdit() override;

    bool SetFont(const LOGFONTW *font);
    void SetFontHeight(int height);
    void SetTimeCodeMode(bool on) { m_timeCode = on; }
    bool IsTimeCodeMode() const { return m_timeCode; }
    void SetContextMenu(int menuId);
    platform::ui::Menu *GetContextMenu() const { return m_menu.get(); }
    virtual void OnWheelStep(int delta);

    // The time parts of the text stepped in the field under the caret and committed; whether they
    // changed.
    bool StepField(int direction, bool select);
    // Commits a text: read as a time code (0 when it is none), shown in hundredths, notified.
    void CommitText(const QString &text);
    QString GetMask() const { return m_mask; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

private:
    void commit(const TimeParts &parts);
    void postChanged(LPARAM lParam);
    void onChar(QChar c);
    bool onKeyDown(UINT vk);
    void copy();
    void pasteTime();
    void onContextMenu(QPoint screen);

    QString m_mask = QStringLiteral("hh:mm:ss;dd");
    bool m_timeCode = false;
    std::shared_ptr<platform::ui::Menu> m_menu;
    bool m_ctrlHeld = false;
};

} // namespace controls
