#pragma once

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// The request URL of the version query: the machine value UpdateURL with the interface language's
// parameter joined to it.
QString GetUpdateUrl();
// The same for a given base address and upper-cased language name: "l=ru" when the name holds
// "RUSSIAN", else "l=de" when it holds "GERMAN", joined with "?" when the address has no query yet
// and with "&" otherwise; the address unchanged for any other language.
QString UpdateUrlForLanguage(const QString &updateUrl, const QString &languageName);
// The machine value ProductURL, empty when missing.
QString GetProductUrl();

// One GET of the URL, identified as the program's update agent, bounded to 30 s and to a body
// below 102,400 bytes. True with the body, which is never empty. Any thread; the GUI thread goes on
// serving its events meanwhile. A raised stop flag abandons the download.
bool HttpDownload(const QString &url, QByteArray &body, const std::atomic<bool> *stop = nullptr);

// Version texts cut into numbers at "." and ","; a text that runs out of numbers counts the missing
// ones as 0, so 2.1 equals 2.1.0 and 1.2.3.1 is newer than 1.2.3.
bool IsVersionNewer(const QString &candidate, const QString &installed);
// True when both texts have a first number and the candidate's is larger.
bool IsMajorVersionUpgrade(const QString &candidate, const QString &installed);

// The update checker: the result of the last check of the version query. One shared instance per
// run (GetInstance); Check and the reads that depend on its result belong under Lock() when other
// threads may check too.
class CheckUpdate
{
public:
    explicit CheckUpdate(const QString &requestUrl);
    CheckUpdate(const CheckUpdate &) = delete;
    CheckUpdate &operator=(const CheckUpdate &) = delete;

    // The shared checker, made by the first call with that call's URL.
    static CheckUpdate &GetInstance(const QString &url);

    // Downloads the request URL and reads the answer; the outcome is GetError(). The download runs
    // without the lock, so readers never wait for the network; reading the answer and then, when
    // given, `after` run under it, so `after` sees the result of this very check.
    void Check(const std::atomic<bool> *stop = nullptr, const std::function<void()> &after = {});
    // Reads a downloaded answer (the download's part of Check done).
    void ReadAnswer(const QByteArray &body);

    HRESULT GetError() const;
    QString GetRequestUrl() const;
    QString GetVersion() const;
    // Release notes as an HTML fragment; every text of the answer in it is escaped.
    QString GetDescription() const;
    QString GetUrl() const;

    bool IsNewVersionAvail(const QString &installedVersion) const;
    bool IsMajorUpgrade(const QString &installedVersion) const;

    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_lock); }

private:
    mutable std::recursive_mutex m_lock;
    HRESULT m_error = 0;
    const QString m_requestUrl;
    QString m_version;
    QString m_description;
    QString m_url;
};
