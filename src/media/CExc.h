#pragma once

#include "platform/base/HResult.h"

#include <cstddef>

namespace SdkUtils {

// An error holder of the media helpers: an HRESULT and a text naming the operation. Thrown by the
// graph helpers and caught at each operation's boundary; also kept as a member. The text is not
// owned: it is normally a literal such as u"CDSPlayer::OnStart()". Any thread.
class CExc
{
public:
    CExc() = default;
    CExc(const char16_t *text, HRESULT hr) : m_text(text), m_hr(hr) {}
    CExc(const CExc &other) : m_text(other.m_text), m_hr(other.m_hr) {}
    CExc &operator=(const CExc &other) = default;
    virtual ~CExc() = default;

    virtual void Set(const char16_t *text, HRESULT hr);
    virtual void Clear();
    virtual const char16_t *GetText() const;
    virtual HRESULT GetHr() const;
    virtual void Reserved1() {}
    // Formats the holder and shows it in an error box without owner, captioned "Error!".
    virtual void ShowMessage();
    virtual void Reserved2() {}
    // "<text>\n(<message> hr = 0x<hr>)\n" when the code has a message and size > 7, else the text
    // alone when size > 3; cut to `size` characters with the terminating zero. False otherwise.
    virtual bool Format(char16_t *buffer, std::size_t size) const;

private:
    const char16_t *m_text = nullptr;
    HRESULT m_hr = 0;
};

} // namespace SdkUtils
