#pragma once

#include "prefs/HotKeyTranslation.h"

#include "platform/ui/Window.h"

#include <QWidget>

#include <cstdint>

// The inline editor of a hotkey row: takes the key typed into it and shows its name; on the key's
// release it stores the key and tells the page. It forms the modifier word as the key lookup does,
// so that every key it accepts is also found. GUI thread only.
class CHotKeyWnd : public QWidget, public platform::ui::Window
{
public:
    explicit CHotKeyWnd(QWidget *parent = nullptr);

    void SetKeyStateSource(prefs::KeyStateSource source) { m_keyState = std::move(source); }
    // Opens on a row's key text and takes the focus.
    void Open(const QRect &rect, const QString &text);
    // Stores a key and tells the page (the clear button stores no key).
    void Commit(std::uint16_t virtualKey, std::uint16_t modifiers);

    std::uint16_t GetVirtualKey() const { return m_virtualKey; }
    std::uint16_t GetModifiers() const { return m_modifiers; }
    QString GetText() const { return m_text; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void HandleKey(UINT message, WPARAM wParam, LPARAM lParam);

    prefs::KeyStateSource m_keyState;
    // The key being typed (the control's key) and the key stored at its release.
    std::uint16_t m_pendingKey = 0;
    std::uint16_t m_pendingModifiers = 0;
    std::uint16_t m_virtualKey = 0;
    std::uint16_t m_modifiers = 0;
    QString m_text;
};
