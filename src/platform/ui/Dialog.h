#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"

#include <QString>

#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace platform::ui {

// A dialog built from its template id: modal (DoModal returns the code given to EndDialog) or
// modeless (Create, hidden until shown; EndDialog hides it). The object exists before and after
// its window. Buttons report BN_CLICKED, check boxes and radios BN_CLICKED, edits EN_CHANGE, combos
// CBN_SELCHANGE, lists LBN_SELCHANGE/LBN_DBLCLK to the dialog as WM_COMMAND; IDOK and IDCANCEL
// (Enter on the default button, Escape, closing) end in OnOK and OnCancel. Modal runs are answered
// by ModalScript in tests. GUI thread.
class Dialog : public Window
{
public:
    explicit Dialog(int templateId = 0, QWidget *parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; the EndDialog code, or -1 when its window could not be built.
    int DoModal();
    // Builds the window modeless and hidden, owned by owner (or the constructor's parent).
    bool Create(int templateId = 0, QWidget *owner = nullptr);
    // Builds the window as a visible child window of parent (a page inside another window), at
    // the template's size; it never runs modally.
    bool CreateChild(QWidget *parent, int templateId = 0);
    bool IsChildDialog() const { return m_child; }
    void EndDialog(int code);
    bool IsModalRunning() const { return m_modalRunning; }
    int GetTemplateId() const { return m_templateId; }
    QDialog *GetDialogWidget() const;

    // Controls by id.
    QWidget *GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString &text);
    QString GetDlgItemText(int id) const;
    void CheckDlgButton(int id, UINT state);
    UINT IsDlgButtonChecked(int id) const;
    // Checks check and clears the other radio buttons with ids from first to last.
    void CheckRadioButton(int first, int last, int check);
    // The id of the checked radio button from first to last, or 0.
    int GetCheckedRadioButton(int first, int last) const;
    // Puts replacement where control id was (geometry, id, visibility); the old one is hidden and
    // deleted later, from the event loop.
    bool ReplaceDlgItem(int id, QWidget *replacement);
    // ReplaceDlgItem for each (id, replacement) in turn, the controls found in one pass (what a
    // replacement brings is not searched for later pairs of other ids); false where it fails.
    std::vector<bool> ReplaceDlgItems(const std::vector<std::pair<int, QWidget *>> &replacements);
    // Gives control id to a Window object (the object takes the widget as its window).
    bool SubclassDlgItem(int id, Window &control);

    LRESULT DefWindowProcDialog(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Called once the controls exist; the dialog is shown after it returns (modal or visible).
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool replaceControl(QWidget *old, int id, QWidget *replacement);
    friend class DialogWidget;
    bool buildWindow(QWidget *owner);
    void wireControl(QWidget *control, int id);

    int m_templateId;
    QPointer<QWidget> m_parent;
    bool m_endRequested = false;
    int m_result = -1;
    bool m_modalRunning = false;
    bool m_child = false;
};

} // namespace platform::ui
