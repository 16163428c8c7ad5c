/*
 * Keeps a queue of prepared answers to modal questions and matches incoming requests against it.
 * The answer methods append one entry through add and return the script, so calls can be chained;
 * take then searches the queue from the front and logs what was asked and what found no match. The
 * installed script is a file-wide pointer that the constructor sets and the destructor puts back.
 */
#include "platform/ui/ModalHook.h"

#include <QGuiApplication>

#include <utility>

namespace platform::ui {

namespace {
ModalScript *g_current = nullptr;
} // namespace

ModalScript::ModalScript() : m_previous(g_current)
{
    g_current = this;
}

ModalScript::~ModalScript()
{
    // Restoring the saved pointer makes nested scripts work as a stack, so they must be destroyed
    // in reverse order of creation; otherwise g_current could point at a destroyed script.
    g_current = m_previous;
}

ModalScript *ModalScript::current()
{
    return g_current;
}

bool ModalScript::mustNotBlock()
{
    return g_current || QGuiApplication::platformName() == QLatin1String("offscreen");
}

ModalScript::Answer &ModalScript::add(ModalRequest::Kind kind)
{
    Answer &a = m_answers.emplace_back();
    a.kind = kind;
    return a;
}

ModalScript &ModalScript::answerMessageBox(int answer, const QString &match)
{
    Answer &a = add(ModalRequest::Kind::MessageBox);
    a.match = match;
    a.code = answer;
    return *this;
}

ModalScript &ModalScript::answerMessageBox(MessageBoxAction action, const QString &match)
{
    Answer &a = add(ModalRequest::Kind::MessageBox);
    a.match = match;
    a.messageAction = std::move(action);
    return *this;
}

ModalScript &ModalScript::answerDialog(int dialogId, int code)
{
    Answer &a = add(ModalRequest::Kind::Dialog);
    a.dialogId = dialogId;
    a.code = code;
    return *this;
}

ModalScript &ModalScript::answerDialog(int dialogId, DialogAction action)
{
    Answer &a = add(ModalRequest::Kind::Dialog);
    a.dialogId = dialogId;
    a.dialogAction = std::move(action);
    return *this;
}

ModalScript &ModalScript::answerFileDialog(const QStringList &paths, int filterIndex)
{
    Answer &a = add(ModalRequest::Kind::FileDialog);
    a.code = IDOK;
    a.paths = paths;
    a.filterIndex = filterIndex;
    return *this;
}

ModalScript &ModalScript::answerFileDialogCancel()
{
    Answer &a = add(ModalRequest::Kind::FileDialog);
    a.code = IDCANCEL;
    return *this;
}

ModalScript &ModalScript::answerFileDialog(FileDialogAction action)
{
    Answer &a = add(ModalRequest::Kind::FileDialog);
    a.fileAction = std::move(action);
    return *this;
}

ModalScript &ModalScript::answerPopupMenu(UINT commandId)
{
    Answer &a = add(ModalRequest::Kind::PopupMenu);
    a.code = static_cast<int>(commandId);
    return *this;
}

ModalScript &ModalScript::answerDragDrop(std::uint32_t effect)
{
    Answer &a = add(ModalRequest::Kind::DragDrop);
    a.code = static_cast<int>(effect);
    return *this;
}

ModalScript &ModalScript::persistent()
{
    // Acts on the last entry still queued, so call it directly after the answer it is meant for;
    // with an empty queue it does nothing.
    if (!m_answers.empty())
        m_answers.back().persistent = true;
    return *this;
}

bool ModalScript::take(const ModalRequest &request, Answer *answer)
{
    m_asked.push_back(request);
    // Queue order decides: a persistent entry keeps shadowing later ones that match the same
    // request, so queue narrow answers before a broad persistent one.
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
        if (it->kind != request.kind)
            continue;
        if (request.kind == ModalRequest::Kind::MessageBox && !it->match.isEmpty() &&
            !request.caption.contains(it->match) && !request.text.contains(it->match))
            continue;
        if (request.kind == ModalRequest::Kind::Dialog && it->dialogId != 0 && it->dialogId != request.dialogId)
            continue;
        *answer = *it;
        // The entry is copied out before this because erase destroys it and invalidates the
        // iterator, which is not used again.
        if (!it->persistent)
            m_answers.erase(it);
        return true;
    }
    m_unanswered.push_back(request);
    return false;
}

} // namespace platform::ui
