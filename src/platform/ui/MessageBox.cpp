/*
 * Turns an MB_* style into a QMessageBox and the button the user picks back into an ID* answer. A
 * call from a worker is rerun on the GUI thread, where it takes one of two paths: when blocking is
 * not allowed a modal script answers, otherwise the box runs its own event loop. Both paths build
 * the box with the same helpers, and the cancel answer of the style stands in when no answer is
 * obtained.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

std::vector<std::pair<int, QMessageBox::StandardButton>> buttonsOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    // MB_OK and unknown types land here, so the list is never empty.
    default:
        return {{IDOK, QMessageBox::Ok}};
    }
}

QMessageBox::Icon iconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int CancelAnswerOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

namespace {

// The style's buttons, its default and its escape button; the buttons with their answers.
std::vector<std::pair<int, QMessageBox::StandardButton>> addButtons(QMessageBox &box, UINT style)
{
    const auto buttons = buttonsOf(style);
    // MB_DEFBUTTON2 (0x100) gives index 1, the second button. An index past the set matches
    // nothing in the loop, so no default is set here.
    const std::size_t defIndex = (style & MB_DEFMASK) >> 8;
    const int cancel = CancelAnswerOf(style);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton *b = box.addButton(buttons[i].second);
        if (i == defIndex)
            box.setDefaultButton(b);
        if (buttons[i].first == cancel)
            box.setEscapeButton(b);
    }
    if (style & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return buttons;
}

} // namespace

int MessageBox(QWidget *owner, const QString &text, const QString &caption, UINT style)
{
    if (!MessageLoop::IsGuiThread()) {
        // A worker's question is asked by the GUI thread; the worker waits for the answer.
        QPointer<QWidget> guardedOwner(owner);
        // Preset because a failed call leaves it unwritten; a timed-out MB_YESNO question thus
        // answers IDNO.
        LRESULT answer = CancelAnswerOf(style);
        // The lambda may borrow the caller's locals: on timeout a request not yet started is
        // withdrawn, while a running one is waited for. The bound therefore limits the wait for
        // the box to open, not how long it stays open.
        MessageLoop::CallOnGuiThread([&] { return LRESULT(MessageBox(guardedOwner.data(), text, caption, style)); },
                                     MessageLoop::kSendTimeoutMs, &answer);
        return static_cast<int>(answer);
    }
    if (ModalScript::mustNotBlock()) {
        ModalRequest request;
        request.kind = ModalRequest::Kind::MessageBox;
        request.caption = caption;
        request.text = text;
        request.style = style;
        ModalScript::Answer answer;
        if (ModalScript *script = ModalScript::current(); script && script->take(request, &answer)) {
            // A plain scripted code is returned without making a box.
            if (!answer.messageAction)
                return answer.code;
            const KeyboardReturnScope keyboard;
            QMessageBox box(iconOf(style), caption, text, QMessageBox::NoButton, owner);
            addButtons(box, style);
            // Set by hand because show(), unlike exec(), returns at once and does not make the box
            // modal.
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            const int code = answer.messageAction(box);
            box.hide();
            return code;
        }
        // No script is current, or it did not take the request.
        return CancelAnswerOf(style);
    }

    // Declared before the box, so it ends only after the box is destroyed.
    const KeyboardReturnScope keyboard;
    QMessageBox box(iconOf(style), caption, text, QMessageBox::NoButton, owner);
    const auto buttons = addButtons(box, style);
    box.exec();
    box.hide();
    // Compares the clicked button itself, mapping Qt's button back to its ID* code.
    for (const auto &b : buttons) {
        if (box.clickedButton() == box.button(b.second))
            return b.first;
    }
    return CancelAnswerOf(style);
}

} // namespace platform::ui
