/*
 * Holds an error code with a text pointer and turns the pair into readable output. Format asks
 * messageOf for the system's wording, picks the long or the plain form and lets writeCut fit it
 * into the buffer; ShowMessage displays the result.
 */
#include "CExc.h"

#include "platform/ui/MessageBox.h"

#include <QString>

#include <algorithm>

namespace SdkUtils {

namespace {

// The system's message for a code, or empty when it has none.
QString messageOf(HRESULT hr)
{
    const QString text = platform::hresultText(hr);
    // The generic "Unknown error" text counts as no message, which makes Format fall back to the
    // plain text.
    return text.startsWith(QLatin1String("Unknown error")) ? QString() : text;
}

bool writeCut(char16_t *buffer, std::size_t size, const QString &text)
{
    // Needs a size of at least 1, or size - 1 would wrap; Format's limits ensure it. A size of 8
    // keeps 7 characters and the zero.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), size - 1);
    std::copy_n(text.utf16(), n, buffer);
    buffer[n] = 0;
    return true;
}

} // namespace

void CExc::Set(const char16_t *text, HRESULT hr)
{
    m_text = text;
    m_hr = hr;
}

void CExc::Clear()
{
    m_text = nullptr;
    m_hr = 0;
}

const char16_t *CExc::GetText() const
{
    return m_text;
}

HRESULT CExc::GetHr() const
{
    return m_hr;
}

bool CExc::Format(char16_t *buffer, std::size_t size) const
{
    if (!buffer)
        return false;
    const QString text = m_text ? QString::fromUtf16(m_text) : QString();
    const QString message = messageOf(m_hr);
    if (!message.isEmpty()) {
        if (size <= 7)
            return false;
        // The three-argument arg fills all places in one pass, so a "%2" inside the text stays as
        // it is. The unsigned cast makes E_FAIL print as 80004005 and not as a negative number.
        return writeCut(buffer, size,
                        QStringLiteral("%1\n(%2 hr = 0x%3)\n")
                            .arg(text, message, QString::number(static_cast<std::uint32_t>(m_hr), 16)));
    }
    if (size <= 3)
        return false;
    return writeCut(buffer, size, text);
}

void CExc::ShowMessage()
{
    char16_t buffer[256];
    if (Format(buffer, std::size(buffer)))
        platform::ui::MessageBox(nullptr, QString::fromUtf16(buffer), QStringLiteral("Error!"), MB_ICONERROR);
}

} // namespace SdkUtils
