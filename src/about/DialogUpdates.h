#pragma once

#include "controls/CHyperlink.h"
#include "dialogs/CDialogMovingParent.h"
#include "platform/ui/Dialog.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTextBrowser>

#include <atomic>
#include <cstdint>

namespace controls {
class CSkinButton;
class CSkinComboButton;
class CSkinStatic;
} // namespace controls

// Shows a page with nothing but the given HTML: no links are followed, no script runs and no
// resource (image, style sheet) is loaded from anywhere.
class MySimpleBrowser : public QTextBrowser
{
public:
    explicit MySimpleBrowser(QWidget *parent = nullptr);
    ~MySimpleBrowser() override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// The result of the last update check as a page, the release-notes and download links and the
// reminder choice; also the verification and reminder state that the manual and the automatic
// check share. The window: GUI thread; the static members: any thread.
class DialogUpdates : public CDialogMovingParent, public controls::IHyperLinkCB
{
public:
    static constexpr int kTemplateId = 365;
    static constexpr int kReminderComboId = 1128;
    static constexpr int kRemindLabelId = 1166;
    static constexpr int kSeparatorId = 1384;
    static constexpr int kBrowserId = 1107;
    static constexpr int kReleaseNotesLinkId = 9999;
    static constexpr int kDownloadLinkId = 9998;
    // The reminder choices in list order, with their interval values.
    static constexpr std::int32_t kReminderIntervals[] = {1, 3, 7, 15, -1};

    explicit DialogUpdates(QWidget *parent = nullptr);
    ~DialogUpdates() override;

    // Runs the shared checker on the request URL: 1 when the answer's version is newer than the
    // installed one, 0 when it is not, -1 when the check failed. A successful check stores today's date.
    static int VerifyLatestVersion(const QString &installedVersion, const std::atomic<bool> *stop = nullptr);
    static int VerifyLatestVersion(const QString &installedVersion, const QDate &today,
                                   const std::atomic<bool> *stop = nullptr);

    // Whether the automatic check runs now. A stored date that is no calendar date, or that lies
    // after now, makes the check due, so a wrong clock cannot silence the reminder for good.
    static bool IsReminderDue();
    static bool IsReminderDue(const QDateTime &now);

    static bool SaveLastCheckDate();
    static bool SaveLastCheckDate(const QDate &today);

    // The stored interval in days, -1 ("Never") when missing or unreadable.
    static std::int32_t GetReminderInterval();
    static bool SetReminderInterval(std::int32_t days);

    // The page for a result. Every text from the answer is escaped; the description is the
    // checker's already escaped fragment.
    static QString BuildPage(bool newVersion, const QString &version, const QString &installedVersion,
                             const QString &description);

    // Opens the download address of the last answer: only an https address with a host is handed to
    // the desktop; anything else is logged and opens nothing. True when it was opened.
    static bool OpenDownloadUrl(const QString &url);

    const QString &GetPageHtml() const { return m_pageHtml; }
    const QString &GetDownloadUrl() const { return m_downloadUrl; }
    MySimpleBrowser *GetBrowser() const { return m_browser; }
    controls::CSkinComboButton *GetReminderCombo() const { return m_reminder; }
    controls::CHyperlink *GetReleaseNotesLink() const { return m_releaseNotesLink; }
    controls::CHyperlink *GetDownloadLink() const { return m_downloadLink; }

    void OnHyperlinkClicked(controls::CHyperlink *link) override;
    void OnDownloadLink();

protected:
    bool OnInitDialog() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    void OnPaint(QPainter &painter) override;

private:
    QString m_pageHtml;
    QString m_downloadUrl;
    MySimpleBrowser *m_browser = nullptr;
    controls::CSkinComboButton *m_reminder = nullptr;
    controls::CSkinStatic *m_remindLabel = nullptr;
    controls::CSkinButton *m_close = nullptr;
    controls::CSkinStatic *m_separator = nullptr;
    controls::CHyperlink *m_releaseNotesLink = nullptr;
    controls::CHyperlink *m_downloadLink = nullptr;
};

// Asks for the acknowledgement of the upgrade policy before a download across a major version;
// Continue is enabled only while "Acknowledged" is checked. GUI thread.
class CDialogUpgradeNotification : public platform::ui::Dialog
{
public:
    static constexpr int kTemplateId = 453;
    static constexpr int kTextId = 1206;
    static constexpr int kPolicyLinkId = 1243;
    static constexpr int kAcknowledgedId = 1190;

    explicit CDialogUpgradeNotification(QWidget *parent = nullptr);
    ~CDialogUpgradeNotification() override;

    controls::CHyperlink *GetPolicyLink() const { return m_link; }

protected:
    bool OnInitDialog() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;

private:
    controls::CHyperlink *m_link = nullptr;
};
