#pragma once

#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"

#include <QString>

namespace controls {
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The question for a Windows Media file that has no index: index the file itself (result 0), index it
// by remuxing into a folder the user chooses (1), or cancel (2). DoModal answers the result. GUI thread.
class CIndexerWindow : public CDlgSmallWnd
{
public:
    static constexpr int kResultIndex = 0;
    static constexpr int kResultRemux = 1;
    static constexpr int kResultCancel = 2;

    explicit CIndexerWindow(QWidget *parent);

    void SetInfoText(const QString &text);
    // The folder the folder chooser starts in, shared by every question window.
    void SetInitialFolder(const QString &folder);
    // The chosen folder when the result is 1, else empty.
    QString GetRemuxFolder() const;
    int GetResult() const { return m_nResult; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    int DefaultButtonId() const override;

private:
    void checkRadio(int id);

    controls::CSkinStatic *m_info = nullptr;
    controls::CSkinRadioButton *m_radioIndex = nullptr;
    controls::CSkinRadioButton *m_radioRemux = nullptr;
    QString m_strInfoText;
    QString m_strRemuxFolder;
    int m_nResult = kResultCancel;
    QString m_strOK;
    QString m_strCancel;
};
