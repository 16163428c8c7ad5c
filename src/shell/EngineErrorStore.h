#pragma once

#include "editing/EditingRun.h"

#include <QString>

#include <cstdint>
#include <mutex>

class QWidget;

namespace shell {

// The engine error of a tool window's run (split, join): stored and cleared from the engine's
// threads under its own lock, and told on the GUI thread through the view's run, which shows it over
// the window. The view's run is never reached from an engine thread.
class EngineErrorStore
{
public:
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_code = 0;
        m_text.clear();
    }
    void Store(std::int32_t code, const QString &text)
    {
        std::lock_guard lock(m_lock);
        m_code = code;
        m_text = text;
    }
    std::int32_t Code()
    {
        std::lock_guard lock(m_lock);
        return m_code;
    }
    // GUI thread: the error into the view's run, which tells it over `owner`.
    void Report(editing::EditingRun &run, QWidget *owner)
    {
        std::int32_t code = 0;
        QString text;
        {
            std::lock_guard lock(m_lock);
            code = m_code;
            text = m_text;
        }
        run.ClearEngineError();
        if (code != 0)
            run.StoreEngineError(code, text);
        run.OnEngineErrorMessage(owner);
    }

private:
    std::mutex m_lock;
    std::int32_t m_code = 0; // guarded by m_lock
    QString m_text;          // guarded by m_lock
};

} // namespace shell
