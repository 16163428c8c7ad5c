#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

#include <QLineEdit>

#include <memory>
#include <optional>

namespace platform::ui {
class Menu;
}

namespace controls {

// What the skin's overtype time-code edits share: a mask of field letters ('h', 'm', 's', 'd')
// over the text, typed digits replacing the digit under the caret, Up/Down stepping the field under
// it, Back and Delete zeroing digits, Ctrl+C/V/X and the time fields' context menu (resource 172).
// How a text is taken and who hears of a change is the edit's own. GUI thread only.
class TimeCodeEdit : public QLineEdit, public platform::ui::Window
{
public:
    ~TimeCodeEdit() override;

    bool SetFont(const LOGFONTW *font);
    platform::ui::Menu *GetContextMenu() const { return m_menu.get(); }
    QString GetMask() const { return m_mask; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    // `mask` is the first text's; `menuTimeModes`: the context menu mirrors the owner menu's
    // time-format commands too.
    TimeCodeEdit(QWidget *parent, const QString &mask, bool menuTimeModes);

    // Whether keys and characters get the overtype behaviour (else they are the plain edit's).
    virtual bool isOvertype() const { return true; }
    virtual void onChar(QChar c) = 0;
    // Takes a text typed or zeroed into the field: read, shown again and the mask made anew.
    virtual void takeText(const QString &text) = 0;
    // A text changed in place by a digit, Backspace or Delete; edits that read their value only
    // when it is asked for show it as it stands.
    virtual void overtypeText(const QString &text) { takeText(text); }
    // Up or Down (+1 or -1): the field under the caret stepped, kept selected, the change told.
    virtual void stepByKey(int direction) = 0;
    // Enter: the value may have changed.
    virtual void notifyEnter() = 0;
    virtual void pasteCommand() = 0;
    // The window the key-frame positioning commands of the context menu go to.
    virtual platform::ui::Window *positioningTarget() = 0;
    // The menu whose states the context menu mirrors; none: it is shown as it is.
    virtual platform::ui::Menu *ownerMenu() = 0;

    // Overtypes an ASCII digit at pos when that is a field letter, then puts the caret on the next field.
    void typeAt(int pos, QChar c);
    // The clipboard's text (trimmed when asked) when every character of it can be part of a time;
    // none otherwise.
    static std::optional<QString> clipboardTimeText(bool trimmed);
    void copyText();
    // A key of the overtype behaviour; false when it is left to the plain edit.
    bool onKeyDown(UINT vk);

    QString m_mask;
    std::shared_ptr<platform::ui::Menu> m_menu;

private:
    void onContextMenu(QPoint screen);

    bool m_menuTimeModes;
    bool m_ctrlHeld = false;
};

} // namespace controls
