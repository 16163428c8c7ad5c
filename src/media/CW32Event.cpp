/*
 * Backs an event handle with a shared_ptr, so Assign rebinds an object to another's platform
 * event, which lives until its last holder lets go.
 */
#include "CW32Event.h"

namespace SdkUtils {

CW32Event::CW32Event(bool manualReset, bool initiallySet, const QString &name)
    : m_event(std::make_shared<platform::Event>(
          manualReset ? platform::Event::Reset::Manual : platform::Event::Reset::Auto, initiallySet)),
      m_flag(manualReset), m_name(name)
{}

void CW32Event::Assign(const CW32Event &other)
{
    if (&other == this)
        return;
    m_event = other.m_event;
    m_name = other.m_name;
    m_flag = other.m_flag;
}

} // namespace SdkUtils
