/*
 * Declares a four-page tutorial on top of the general wizard frame CWizDialog. One page class
 * carries the shared behaviour and is set up by a Content value that names its texts, pictures,
 * animation and check box; its four subclasses take no constructor arguments. Moving between pages
 * is left to CWizDialog, which calls OnCreatePage, OnSetActive and OnKillActive as a page is made,
 * shown and left.
 */
#pragma once

#include "about/CWizDialog.h"

#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"

#include <QImage>
#include <QRect>

#include <array>
#include <memory>
#include <vector>

class ITutorialHost;
class CTutorialWizardDlg;

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinStatic;
} // namespace controls

// One page of the tutorial: title, text, page number, an optional check box and its pictures on the
// page colour. GUI thread.
class CTutorialWizardPage : public CWizPage
{
public:
    struct Picture
    {
        int bitmapId;
        int top; // -1: the lower edge on the page's lower edge
    };
    // Holds bare character pointers and m_content keeps them for the page's whole life, so the
    // texts must live at least as long as the page, as string literals do.
    struct Content
    {
        const char *titleDefault;
        const char *textKey;
        const char *textDefault;
        const char *secondTextKey;     // may be null
        const char *secondTextDefault; // may be null
        int checkId;                   // 0: none
        const char *checkKey;
        const char *checkDefault;
        bool pageNumber;
        std::vector<Picture> pictures;
        int animationId; // 0: none; shown centred on the page's lower edge, playing while visible
    };

    static constexpr int kTitleId = 1386;
    static constexpr int kTextId = 1038;
    static constexpr int kSecondTextId = 1039;
    static constexpr int kPageNumberId = 1041;
    // A COLORREF stores red in the lowest byte, so 0xBE5E34 means red 0x34, green 0x5E, blue 0xBE.
    // Reading it as RRGGBB would swap red and blue.
    static constexpr COLORREF kPageColor = 0xBE5E34;

    CTutorialWizardPage(int templateId, Content content);
    ~CTutorialWizardPage() override;

    void SetHost(ITutorialHost *host) { m_host = host; }
    // The control pointers start null, so callers of these getters must expect null until the page
    // has assigned its controls.
    controls::CSkinCheckButton *GetCheckBox() const { return m_check; }
    controls::CSkinStatic *GetPageNumber() const { return m_pageNumber; }
    controls::CSkinStatic *GetTitle() const { return m_title; }
    const platform::ui::AnimatedImage &GetAnimation() const { return m_animation; }
    virtual void RecalcLayout(int width, int height);

protected:
    bool OnInitDialog() override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnPaint(QPainter &painter) override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CTutorialWizardDlg *Tutorial() const;
    QString Text(const char *key, const char *defaultText) const;

private:
    Content m_content;
    ITutorialHost *m_host = nullptr;
    controls::CSkinStatic *m_title = nullptr;
    controls::CSkinStatic *m_text = nullptr;
    controls::CSkinStatic *m_secondText = nullptr;
    controls::CSkinStatic *m_pageNumber = nullptr;
    controls::CSkinCheckButton *m_check = nullptr;
    std::vector<std::pair<Picture, QImage>> m_images;
    platform::ui::AnimatedImage m_animation;
    QImage m_animationFrame;
    bool m_animationStarted = false;
};

class CTutorialWizardMedialibPage : public CTutorialWizardPage
{
public:
    CTutorialWizardMedialibPage();
};

class CTutorialWizardModesPage : public CTutorialWizardPage
{
public:
    CTutorialWizardModesPage();
};

class CTutorialWizardCollapsedIntPage : public CTutorialWizardPage
{
public:
    CTutorialWizardCollapsedIntPage();
};

class CTutorialWizardSyncPage : public CTutorialWizardPage
{
public:
    CTutorialWizardSyncPage();
};

// The start-up tutorial: four pages in a 700 x 500 wizard whose check boxes change the program's
// settings at once. The pages belong to the wizard. GUI thread.
class CTutorialWizardDlg : public CWizDialog
{
public:
    static constexpr int kTemplateId = 589;
    // The ids have gaps, so a page's position cannot be computed from its id. The size of m_pages
    // is written separately as 4; adding a page means changing both.
    static constexpr int kPageIds[] = {591, 593, 594, 597};
    static constexpr int kCutModeCheckId = 1388;
    static constexpr int kCollapseCheckId = 1389;
    static constexpr int kSyncCheckId = 1390;
    static constexpr COLORREF kBackgroundColor = 0x464646;

    explicit CTutorialWizardDlg(ITutorialHost *host, QWidget *parent = nullptr);
    ~CTutorialWizardDlg() override;

    // CWizDialog::ShowPage uses only the top left corner of rect and ignores the returned value.
    bool GetPageRect(QRect &rect) const override;
    void RetranslateButtons();
    void ShowBackButton(bool show) { ShowButton(kBackId, show); }
    void ShowNextButton(bool show) { ShowButton(kNextId, show); }
    void ShowSkipButton(bool show) { ShowButton(kSkipId, show); }
    void ShowFinishButton(bool show) { ShowButton(kFinishId, show); }

    void OnCutModeCheck(bool checked);
    void OnCollapseCheck(bool checked);
    void OnSyncCheck(bool checked);

    ITutorialHost *GetHost() const { return m_host; }
    // The index is not checked and must be 0 to 3.
    CTutorialWizardPage *GetPage(int index) const { return m_pages[static_cast<std::size_t>(index)].get(); }

protected:
    // CWizDialog::OnInitDialog calls Start(), which shows the first page at once. The pages must
    // be added, and whatever GetPageRect needs must be ready, before that base method runs.
    bool OnInitDialog() override;
    void OnShowOnStartup() override;
    void OnPaint(QPainter &painter) override;

private:
    void ShowButton(int id, bool show);

    ITutorialHost *m_host;
    controls::CSkinButton *m_back = nullptr;
    controls::CSkinButton *m_next = nullptr;
    controls::CSkinButton *m_finish = nullptr;
    controls::CSkinButton *m_skip = nullptr;
    controls::CSkinCheckButton *m_showOnStartup = nullptr;
    QRect m_pageRect;
    QImage m_background;
    // CWizDialog keeps its own list of plain pointers. This array is destroyed before the base
    // class part, so nothing in the base destructors may touch the listed pages.
    std::array<std::unique_ptr<CTutorialWizardPage>, 4> m_pages;
};
