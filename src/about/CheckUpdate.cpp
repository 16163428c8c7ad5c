/*
 * Downloads an XML answer about the latest program version and keeps its version, link and
 * description for comparison with the installed version. The free functions read the addresses
 * from the machine-wide settings, add a language parameter and compare version texts.
 * CheckUpdate::Check downloads without holding the lock, then takes it while ReadAnswer stores the
 * results or an error code. The getters for those results take the same lock, so other threads can
 * call them during a check.
 */
#include "about/CheckUpdate.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "platform/net/HttpGet.h"
#include "platform/xml/Document.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <limits>
#include <vector>

namespace {

const QString kMachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Clipwright\\");

// Asks twice: first with no buffer to learn the length, then with a buffer of that size. A missing
// value, a count of 0 or 1, or a failed second read gives an empty string.
QString readMachineString(const QString &name)
{
    CSettingsStore &store = globalSettingsStore();
    const QString path = kMachineKey + name;
    std::uint32_t count = 0;
    if (!store.GetString(path, nullptr, &count) || count <= 1)
        return QString();
    std::vector<char16_t> buffer(count);
    if (!store.GetString(path, buffer.data(), &count))
        return QString();
    // No length is passed, so the text is read up to its terminating zero, which must lie within
    // the buffer.
    return QString::fromUtf16(buffer.data());
}

// The numbers of a version text, read the way a C text-to-integer conversion reads them.
std::vector<long long> versionNumbers(const QString &text)
{
    std::vector<long long> numbers;
    // Empty parts are dropped, so "1..2" gives 1 and 2, just like "1,2".
    for (const QString &token : text.split(QRegularExpression(QStringLiteral("[.,]")), Qt::SkipEmptyParts)) {
        qsizetype i = 0;
        while (i < token.size() && (token[i] == u' ' || token[i] == u'\t' || token[i] == u'\n' || token[i] == u'\r' ||
                                    token[i] == u'\v' || token[i] == u'\f'))
            ++i;
        bool negative = false;
        if (i < token.size() && (token[i] == u'+' || token[i] == u'-'))
            negative = token[i++] == u'-';
        long long value = 0;
        // Stops at the first non-digit: "12b" gives 12 and "beta" gives 0. Capping at 2147483647
        // after each digit keeps the next multiplication by ten well within long long, however
        // long the number is.
        for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
            value = std::min<long long>(value * 10 + (token[i].unicode() - u'0'), std::numeric_limits<int>::max());
        numbers.push_back(negative ? -value : value);
    }
    return numbers;
}

// Looks at direct children only and returns the first match, or a null node when there is none.
platform::xml::Node childElement(const platform::xml::Node &parent, const QString &name)
{
    for (platform::xml::Node node = parent.firstChild(); node; node = node.nextSibling())
        if (node.isElement() && node.nodeName() == name)
            return node;
    return {};
}

} // namespace

QString UpdateUrlForLanguage(const QString &updateUrl, const QString &languageName)
{
    QString parameter;
    // The match is case-sensitive and expects upper-case names. Other languages leave the address
    // unchanged.
    if (languageName.contains(u"RUSSIAN"))
        parameter = QStringLiteral("l=ru");
    else if (languageName.contains(u"GERMAN"))
        parameter = QStringLiteral("l=de");
    if (parameter.isEmpty())
        return updateUrl;
    // An address that already has a query gets the parameter after an ampersand: "base?x=1"
    // becomes "base?x=1&l=de", while "base" becomes "base?l=de".
    return updateUrl + (updateUrl.contains(u'?') ? u'&' : u'?') + parameter;
}

QString GetUpdateUrl()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    return UpdateUrlForLanguage(readMachineString(QStringLiteral("UpdateURL")),
                                language ? language->GetInterfaceLanguageName() : QString());
}

QString GetProductUrl()
{
    return readMachineString(QStringLiteral("ProductURL"));
}

bool HttpDownload(const QString &url, QByteArray &body, const std::atomic<bool> *stop)
{
    platform::net::HttpGetRequest request;
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
    request.url = QUrl(url, QUrl::StrictMode);
    request.userAgent = "KorvaneClipwrightAgent/1.0";
    request.stop = stop;
    const platform::net::HttpGetResult result = platform::net::httpGet(request);
    // On failure body keeps its former content, so callers must look at the result first.
    if (!result.ok()) {
        g_Logger << u"HttpDownload failed: " << result.errorText << u"\r\n";
        return false;
    }
    body = result.body;
    return true;
}

bool IsVersionNewer(const QString &candidate, const QString &installed)
{
    const std::vector<long long> mine = versionNumbers(candidate);
    const std::vector<long long> theirs = versionNumbers(installed);
    // Compares number by number and takes missing ones as 0. "2.1" is newer than "2.0.9", decided
    // at the second number, while "2.1" and "2.1.0" are equal and give false.
    for (std::size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
        const long long a = i < mine.size() ? mine[i] : 0;
        const long long b = i < theirs.size() ? theirs[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

bool IsMajorVersionUpgrade(const QString &candidate, const QString &installed)
{
    const std::vector<long long> mine = versionNumbers(candidate);
    const std::vector<long long> theirs = versionNumbers(installed);
    // Only the first numbers count: 3.0 over 2.9 is a major upgrade, 2.9 over 2.1 is not. A text
    // without numbers on either side gives false.
    return !mine.empty() && !theirs.empty() && mine.front() > theirs.front();
}

CheckUpdate::CheckUpdate(const QString &requestUrl) : m_requestUrl(requestUrl) {}

CheckUpdate &CheckUpdate::GetInstance(const QString &url)
{
    // Built on the first call only; the url of later calls is ignored.
    static CheckUpdate instance(url);
    return instance;
}

void CheckUpdate::Check(const std::atomic<bool> *stop, const std::function<void()> &after)
{
    g_Logger << u"CheckUpdate::Check\r\n";
    g_Logger << u"CheckUpdate::Check Load\r\n";
    QByteArray body;
    // Blocks the calling thread until the download ends. The lock is taken afterwards, so getters
    // do not wait for the network.
    const bool downloaded = HttpDownload(m_requestUrl, body, stop);
    auto lock = Lock();
    if (downloaded) {
        ReadAnswer(body);
    } else {
        g_Logger << u"CheckUpdate::Check failed Load(requestURL, xml)\r\n";
        // Only the error changes here; version, link and description keep their earlier values.
        m_error = E_FAIL;
    }
    // Called after success and failure alike, with the lock still held. It may use the getters,
    // but must not wait for another thread that needs them.
    if (after)
        after();
}

void CheckUpdate::ReadAnswer(const QByteArray &body)
{
    // Check already holds this lock, so it must allow the same thread to take it again.
    auto lock = Lock();
    const qsizetype nul = body.indexOf('\0');
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The text ends at the first zero byte, if there is one. Decoding happens on conversion to
    // QString; with auto it would be delayed past hasError() and beyond the life of the temporary
    // from left().
    const QString text = decoder.decode(nul < 0 ? body : body.left(nul));
    g_Logger << u"CheckUpdate::Check iXMLDoc->loadXML\r\n";
    platform::xml::Document document;
    // Invalid UTF-8 or unloadable XML gives S_FALSE, other failures E_FAIL. SUCCEEDED() accepts
    // S_FALSE, so callers should compare with S_OK.
    if (decoder.hasError() || document.loadXml(text) != platform::xml::LoadResult::Loaded) {
        m_error = S_FALSE;
        return;
    }
    const platform::xml::Node root = document.documentElement();
    if (!root) {
        g_Logger << u"CheckUpdate::Check failed iXMLDoc->get_documentElement\r\n";
        m_error = E_FAIL;
        return;
    }
    m_error = S_OK;
    platform::xml::Node node = root;
    // Walks down one fixed path from the root, whose own name is not checked. A missing step gives
    // E_FAIL and leaves the stored values untouched.
    for (const char *name : {"params", "param", "value", "struct"}) {
        node = childElement(node, QString::fromLatin1(name));
        if (!node) {
            m_error = E_FAIL;
            return;
        }
    }
    // The description is built by appending, so without this a second check would add to the first
    // one's text.
    m_description.clear();
    for (platform::xml::Node member = node.firstChild(); member; member = member.nextSibling()) {
        if (!member.isElement())
            continue;
        const platform::xml::Node name = childElement(member, QStringLiteral("name"));
        const platform::xml::Node value = childElement(member, QStringLiteral("value"));
        // Incomplete members are skipped without an error, and so are unknown names below.
        if (!name || !value)
            continue;
        const QString memberName = name.text();
        if (memberName == u"Version") {
            m_version = value.text();
        } else if (memberName == u"Url") {
            m_url = value.text();
        } else if (memberName == u"Description") {
            const platform::xml::Node description = childElement(value, QStringLiteral("description"));
            // Each child element is a group and becomes a bold title followed by a bulleted list,
            // one item per child element; element names are not checked. Titles and lines are
            // escaped, so markup characters in the answer show as plain text. A missing title
            // becomes empty.
            for (platform::xml::Node group = description.firstChild(); group; group = group.nextSibling()) {
                if (!group.isElement())
                    continue;
                QString lines;
                for (platform::xml::Node line = group.firstChild(); line; line = line.nextSibling())
                    if (line.isElement())
                        lines += QStringLiteral("<li>") + line.text().toHtmlEscaped() + QStringLiteral("</li>");
                m_description += QStringLiteral("<b>") +
                                 group.attribute(QStringLiteral("title")).value_or(QString()).toHtmlEscaped() +
                                 QStringLiteral("</b>:<ul>") + lines + QStringLiteral("</ul>");
            }
        }
    }
    g_Logger << u"CheckUpdate::Check End\r\n";
}

HRESULT CheckUpdate::GetError() const
{
    auto lock = Lock();
    return m_error;
}

QString CheckUpdate::GetRequestUrl() const
{
    // Needs no lock, as no method here changes the address after construction.
    return m_requestUrl;
}

QString CheckUpdate::GetVersion() const
{
    auto lock = Lock();
    return m_version;
}

QString CheckUpdate::GetDescription() const
{
    auto lock = Lock();
    return m_description;
}

QString CheckUpdate::GetUrl() const
{
    auto lock = Lock();
    return m_url;
}

bool CheckUpdate::IsNewVersionAvail(const QString &installedVersion) const
{
    auto lock = Lock();
    // An empty m_version counts as 0 in every place, so it is not newer than an ordinary version.
    return IsVersionNewer(m_version, installedVersion);
}

bool CheckUpdate::IsMajorUpgrade(const QString &installedVersion) const
{
    auto lock = Lock();
    return IsMajorVersionUpgrade(m_version, installedVersion);
}
