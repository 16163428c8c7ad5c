#pragma once

#include "dialogs/CDialogMovingParent.h"

namespace controls {
class CHyperlink;
class CSkinButton;
class CSkinStatic;
class CSkinStaticBitmap;
} // namespace controls

// The About box: product name, installed version, legal notice, the web-site link and the buttons
// CHECK UPDATE, COPY VERSION INFO and CLOSE. Moved by dragging any free point. GUI thread.
class CAboutDlg : public CDialogMovingParent
{
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kCheckUpdateId = 61209;
    static constexpr int kCopyVersionId = 61210;
    static constexpr int kProductLabelId = 1114;
    static constexpr int kSecondProductLabelId = 1383;
    static constexpr int kVersionLabelId = 1044;
    static constexpr int kLegalNoticeId = 1113;
    static constexpr int kLogoId = 1382;
    static constexpr int kWebLinkId = 9999;

    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    void OnCheckUpdate();
    void OnCopyVersionInfo();

    controls::CSkinButton *GetCheckUpdateButton() const { return m_checkUpdate; }
    controls::CSkinStatic *GetVersionLabel() const { return m_version; }
    controls::CHyperlink *GetWebLink() const { return m_link; }

protected:
    bool OnInitDialog() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    void OnPaint(QPainter &painter) override;

private:
    controls::CHyperlink *m_link = nullptr;
    controls::CSkinButton *m_checkUpdate = nullptr;
    controls::CSkinButton *m_copyVersion = nullptr;
    controls::CSkinButton *m_close = nullptr;
    controls::CSkinStatic *m_product = nullptr;
    controls::CSkinStatic *m_secondProduct = nullptr;
    controls::CSkinStatic *m_version = nullptr;
    controls::CSkinStatic *m_legal = nullptr;
    controls::CSkinStaticBitmap *m_logo = nullptr;
};
