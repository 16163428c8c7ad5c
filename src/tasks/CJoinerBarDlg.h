#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;
class QToolBar;

namespace tasks {

class CJointDialog;

namespace joiner_bar_ids {
enum : unsigned {
    kCmdStartJoining = 33059,
    kCmdCancel = 32953,
    kCmdShowJoinManager = 33073,
    kCmdAddMediaFiles = 33070,
    kCmdAddFolder = 33072,
    kCmdLoadList = 33061,
};
} // namespace joiner_bar_ids

// The join toolbar: a small always-on-top window with the join manager's main commands. Its first
// button starts a join, or cancels the adding or the join while the join manager is busy. Closing
// hides it; the view owns it. GUI thread.
class CJoinerBarDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CJoinerBarDlg(CJointDialog &joinManager, QWidget *parent = nullptr);

    // Follows the join manager: idle or busy, rows or none, shown or hidden.
    void UpdateButtons();
    void RetranslateTexts();
    void RunCommand(unsigned id);
    void OnShowJoinManager();

    QToolButton *Button(int index) const;
    // The command of button 0 (Start Joining or Cancel).
    unsigned FirstCommand() const { return m_firstCommand; }

signals:
    // Closing from the system menu: the view hides the toolbar.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString tipText(int index) const;

    QPointer<CJointDialog> m_joinManager;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_buttons[4] = {};
    unsigned m_firstCommand = joiner_bar_ids::kCmdStartJoining;
};

} // namespace tasks
