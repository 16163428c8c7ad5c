#include "platform/ui/ApplicationBase.h"

#include "platform/ui/MessageLoop.h"

namespace platform::ui {

namespace {
ApplicationBase *g_instance = nullptr;
} // namespace

ApplicationBase::ApplicationBase()
{
    g_instance = this;
    m_token = MessageLoop::AddPreTranslator([this](Msg &msg) { return PreTranslateMessage(msg); });
    SetApplicationCommandTarget(this);
}

ApplicationBase::~ApplicationBase()
{
    MessageLoop::RemovePreTranslator(m_token);
    if (ApplicationCommandTarget() == this)
        SetApplicationCommandTarget(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

bool ApplicationBase::PreTranslateMessage(Msg &)
{
    return false;
}

ApplicationBase *ApplicationBase::Instance()
{
    return g_instance;
}

} // namespace platform::ui
