#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Painting.h"

#include <QColor>

#include <optional>

class IPreferencesHost;

// The base of every preferences page: a child dialog on a dark background whose labels draw
// transparently on it; a settings page is filled by the host when shown and read back when hidden.
// GUI thread only.
class CDialogBGColor : public platform::ui::Dialog
{
public:
    // kind: the page kind of the window's page table (0 for a page outside it).
    CDialogBGColor(int templateId, int kind, IPreferencesHost *host, QWidget *parent = nullptr);

    void SetBackgroundColor(COLORREF color);
    std::optional<COLORREF> GetBackgroundColor() const { return m_backgroundColor; }
    int GetKind() const { return m_kind; }

    // Sets every text of the page again in the current language.
    virtual void OnLanguageChanged() {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    IPreferencesHost *host() const { return m_host; }

private:
    const int m_kind;
    IPreferencesHost *m_host;
    std::optional<COLORREF> m_backgroundColor;
};

namespace prefs {

// Whether pages of the kind take part in the host's fill-on-show and apply-on-hide.
bool IsHostFilledPage(int kind);

} // namespace prefs
