// The update check's answer over arbitrary bytes: read as a downloaded body is read, compared with
// installed versions, and made into the updates window's page; the download address is parsed as
// the window parses it before opening it.
#include "about/CheckUpdate.h"
#include "about/DialogUpdates.h"

#include "common/fuzz/FuzzInput.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckUpdate checker(QStringLiteral("https://updates.invalid/check"));
    checker.ReadAnswer(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (checker.GetError() != S_OK)
        return 0;
    const QString version = checker.GetVersion();
    for (const QString &installed : {QStringLiteral("1.2.3.4"), QStringLiteral("0"), QString(), version}) {
        const bool newer = checker.IsNewVersionAvail(installed);
        (void)checker.IsMajorUpgrade(installed);
        (void)IsVersionNewer(installed, version);
        (void)DialogUpdates::BuildPage(newer, version, installed, checker.GetDescription());
    }
    const QUrl address(checker.GetUrl(), QUrl::StrictMode);
    (void)address.toString(QUrl::FullyEncoded);
    return 0;
}
