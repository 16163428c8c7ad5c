/*
 * Keeps the reminder's state in the settings store and decides from it whether an automatic check
 * is due. The interval and the date of the last successful check are two separate values of four
 * bytes each. A successful check writes the date, which the next due test compares with the
 * current time; the interval changes only through its setter.
 */
#include "about/CheckUpdate.h"
#include "about/DialogUpdates.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"

#include <QTime>

#include <algorithm>
#include <array>

namespace {

const QString kIntervalPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\URemainderInterval");
const QString kLastPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\URemainderLast");

// Asks for the size first, with a null buffer, and reads only when it is exactly four, so a longer
// value cannot overrun the array. The size is tested again in case the value changed between the
// calls.
bool readFourBytes(const QString &path, std::array<std::uint8_t, 4> &bytes)
{
    std::uint32_t size = 0;
    CSettingsStore &store = globalSettingsStore();
    if (!store.GetBinary(path, nullptr, &size) || size != bytes.size())
        return false;
    return store.GetBinary(path, bytes.data(), &size) && size == bytes.size();
}

} // namespace

std::int32_t DialogUpdates::GetReminderInterval()
{
    std::array<std::uint8_t, 4> bytes{};
    if (!readFourBytes(kIntervalPath, bytes))
        return -1;
    // Lowest byte first, whatever the machine's own order: 7, 0, 0, 0 gives 7, and four bytes of
    // 255 give -1.
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

bool DialogUpdates::SetReminderInterval(std::int32_t days)
{
    // The cast to unsigned turns -1 into four bytes of 255, which the getter reads back as -1.
    const auto value = static_cast<std::uint32_t>(days);
    const std::array<std::uint8_t, 4> bytes{std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                            std::uint8_t(value >> 24)};
    return globalSettingsStore().SetBinary(kIntervalPath, bytes.data(), bytes.size());
}

bool DialogUpdates::SaveLastCheckDate()
{
    return SaveLastCheckDate(QDate::currentDate());
}

bool DialogUpdates::SaveLastCheckDate(const QDate &today)
{
    // The year is kept as its distance from 2010 in one byte: 15 March 2024 becomes 14, 3, 15, 0.
    // IsReminderDue adds the 2010 back.
    const std::array<std::uint8_t, 4> bytes{std::uint8_t(today.year() - 2010), std::uint8_t(today.month()),
                                            std::uint8_t(today.day()), 0};
    return globalSettingsStore().SetBinary(kLastPath, bytes.data(), bytes.size());
}

bool DialogUpdates::IsReminderDue()
{
    return IsReminderDue(QDateTime::currentDateTime());
}

bool DialogUpdates::IsReminderDue(const QDateTime &now)
{
    std::array<std::uint8_t, 4> last{};
    const bool haveLast = readFourBytes(kLastPath, last);
    std::array<std::uint8_t, 4> intervalBytes{};
    // With no readable interval the answer is no, even if no check was ever made.
    if (!readFourBytes(kIntervalPath, intervalBytes))
        return false;
    const std::int32_t interval = GetReminderInterval();
    if (interval < 0)
        return false;
    // An interval of 0 makes each test due, and so does a missing date once an interval of 0 or
    // more is stored.
    if (interval == 0 || !haveLast)
        return true;
    const QDate date(2010 + last[0], last[1], last[2]);
    if (!date.isValid())
        return true;
    const QDateTime midnight(date, QTime(0, 0));
    const qint64 seconds = midnight.secsTo(now);
    if (seconds < 0)
        return true;
    const qint64 days = seconds / 86'400;
    // The full days since the stored date's midnight must exceed the interval. With 7 and a check
    // on 1 March, 8 March gives 7 and is not due, while 9 March gives 8 and is. Intervals above 30
    // count as 30.
    return days > std::min<std::int32_t>(interval, 30);
}

int DialogUpdates::VerifyLatestVersion(const QString &installedVersion, const std::atomic<bool> *stop)
{
    return VerifyLatestVersion(installedVersion, QDate::currentDate(), stop);
}

int DialogUpdates::VerifyLatestVersion(const QString &installedVersion, const QDate &today,
                                       const std::atomic<bool> *stop)
{
    g_Logger << u"DialogUpdates::VerifyLatestVersion Begin\r\n";
    CheckUpdate &checker = CheckUpdate::GetInstance(GetUpdateUrl());
    int result = -1;
    // The function runs under the checker's lock, so the error and version belong to this check.
    // On an error the result stays -1 and the old date is kept, so a failed check does not
    // postpone the next one.
    checker.Check(stop, [&] {
        if (checker.GetError() == 0) {
            SaveLastCheckDate(today);
            result = checker.IsNewVersionAvail(installedVersion) ? 1 : 0;
        }
    });
    g_Logger << u"DialogUpdates::VerifyLatestVersion End \r\n";
    return result;
}
