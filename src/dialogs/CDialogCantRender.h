#pragma once

#include "dialogs/CDialogMovingParent.h"

#include <QString>

namespace controls {
class CHyperlink;
}

// Tells that a stream of the opened file cannot be rendered, with a link to the help page on
// preview problems. OK, Enter and Escape end it with 1. GUI thread.
class CDialogCantRender : public CDialogMovingParent
{
public:
    explicit CDialogCantRender(QWidget *parent = nullptr);

    // The two lines and the codec code the help link carries (encoded into the link's medium).
    void SetMessage(const QString &first, const QString &second, const QString &linkSuffix);
    // The help link's address for a suffix: the local help page with the campaign query.
    static QString LinkAddress(const QString &linkSuffix);

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;
    void OnCancel() override { EndDialog(1); }
    bool RouteCommand(UINT id, std::uint16_t code) override;
    // Enter ends it too, whichever control has the focus.
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

private:
    QString m_strFirst;
    QString m_strSecond;
    QString m_strSuffix;
};
