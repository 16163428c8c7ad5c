#pragma once

#include "platform/ui/Messages.h"

#include <QString>
#include <QStringList>

class QWidget;

#include <cstdint>

#include <deque>
#include <functional>
#include <vector>

namespace platform::ui {

class Dialog;
class FileDialog;

// One modal question the program asked: a message box, a dialog run with DoModal, or a file or
// folder dialog.
struct ModalRequest
{
    enum class Kind { MessageBox, Dialog, FileDialog, PopupMenu, DragDrop };
    Kind kind = Kind::MessageBox;
    QString caption;
    QString text;          // message box text; for file dialogs the initial file name
    UINT style = 0;        // MB_* of a message box, OFN_* of a file dialog
    int dialogId = 0;      // template id of a dialog
    QStringList filters;   // file dialog: the "Desc|pattern" pairs
    int filterIndex = 0;   // file dialog: 1-based index it opened with
    QString initialFolder; // file dialog
    bool open = false;     // file dialog: open (true) or save/folder (false)
    bool folder = false;   // folder chooser
    // Popup menu: its items as shown (id, text, MF_* flags), in order.
    struct MenuItem
    {
        UINT id = 0;
        QString text;
        UINT flags = 0;
    };
    std::vector<MenuItem> menuItems;
};

// Test hook for everything modal. While a ModalScript exists (one at a time, GUI thread), every
// modal request is recorded in asked() and answered by the first queued answer that matches it;
// an answer is used once unless made persistent. A request that nothing matches gets its cancel
// answer (IDCANCEL, IDNO for Yes/No boxes, IDOK for OK boxes) and is also listed in unanswered().
// Without a script, on the headless (offscreen) platform, every request gets its cancel answer, so
// no run waits for a person.
//
//   platform::ui::ModalScript script;
//   script.answerMessageBox(IDYES, QStringLiteral("joining task"));  // caption or text contains it
//   script.answerMessageBox([](QWidget &box) { return IDYES; });       // runs while the box is shown
//   script.answerDialog(169, IDCANCEL);                                // by template id
//   script.answerDialog(416, [](platform::ui::Dialog &d) {            // runs while the dialog is up
//       d.CheckDlgButton(1190, BST_CHECKED);
//       return IDOK;                                                   // then ends it with this code
//   });
//   script.answerFileDialog({QStringLiteral("/tmp/out.mp4")}, 2);     // chosen paths, filter index
//   script.answerFileDialog([](platform::ui::FileDialog &f) { f.SetFileNameText(...); return IDOK; });
//   script.answerPopupMenu(33018);                                     // a context menu's choice
//   script.answerDragDrop(DROPEFFECT_COPY);                            // how a drag out ends
//   ... run the code under test ...
//   ASSERT_EQ(script.asked().size(), 1u);
//   EXPECT_TRUE(script.unanswered().empty());
class ModalScript
{
public:
    using DialogAction = std::function<int(Dialog &)>;
    using FileDialogAction = std::function<int(FileDialog &)>;
    using MessageBoxAction = std::function<int(QWidget &)>;

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    // match: a text that the caption or the message must contain; empty matches every box.
    ModalScript &answerMessageBox(int answer, const QString &match = QString());
    // The box is built and shown as a person would see it; the action's code ends it.
    ModalScript &answerMessageBox(MessageBoxAction action, const QString &match = QString());
    // dialogId 0 matches every dialog.
    ModalScript &answerDialog(int dialogId, int code);
    ModalScript &answerDialog(int dialogId, DialogAction action);
    // The dialog ends with IDOK and these paths (an empty list keeps what the dialog shows) and,
    // when filterIndex is not 0, that 1-based filter index.
    ModalScript &answerFileDialog(const QStringList &paths, int filterIndex = 0);
    ModalScript &answerFileDialogCancel();
    ModalScript &answerFileDialog(FileDialogAction action);
    // A context menu shown with TrackPopupMenu chooses this command id (0 = dismissed).
    ModalScript &answerPopupMenu(UINT commandId);
    // A drag started with DoDragDrop ends with this drop effect (DROPEFFECT_*; 0 = cancelled).
    ModalScript &answerDragDrop(std::uint32_t effect);
    // Makes the answer queued last stay for every later match.
    ModalScript &persistent();

    const std::vector<ModalRequest> &asked() const { return m_asked; }
    const std::vector<ModalRequest> &unanswered() const { return m_unanswered; }

    struct Answer
    {
        ModalRequest::Kind kind = ModalRequest::Kind::MessageBox;
        QString match;
        int dialogId = 0;
        int code = IDOK;
        DialogAction dialogAction;
        FileDialogAction fileAction;
        MessageBoxAction messageAction;
        QStringList paths;
        int filterIndex = 0;
        bool persistent = false;
    };

    // For the modal implementations: the installed script, or null.
    static ModalScript *current();
    // Records the request and takes the answer for it; false when none matched (the request is
    // then listed as unanswered).
    bool take(const ModalRequest &request, Answer *answer);
    // True when modal UI must not wait for a person: a script is installed or the platform is
    // headless.
    static bool mustNotBlock();

private:
    Answer &add(ModalRequest::Kind kind);

    std::deque<Answer> m_answers;
    std::vector<ModalRequest> m_asked;
    std::vector<ModalRequest> m_unanswered;
    ModalScript *m_previous = nullptr;
};

} // namespace platform::ui
