#pragma once

#include "dialogs/CDialogMovingParent.h"

#include <QFont>
#include <QList>
#include <QRect>

class CWizDialog;

// One page of a wizard: a child dialog made from its template when first shown. Its virtual
// operations tell the wizard whether and where to move. GUI thread.
class CWizPage : public CDialogMovingParent
{
public:
    explicit CWizPage(int templateId, QWidget *parent = nullptr);
    ~CWizPage() override;

    // Called once right after the page window was made; false keeps the page from being shown.
    virtual bool OnCreatePage() { return true; }
    // Called before the page window is destroyed.
    virtual void OnDestroyPage() {}
    // Whether the page may be left.
    virtual bool OnKillActive() { return true; }
    // The page has just been shown.
    virtual void OnSetActive() {}
    // Whether the wizard may be cancelled.
    virtual bool OnQueryCancel() { return true; }
    // Targets of Back and Next: -1 stay, 0 the neighbour in the list, else a page's template id.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    // Whether the wizard may finish.
    virtual bool OnWizardFinish() { return true; }

    CWizDialog *GetWizard() const { return m_pWizard; }
    bool IsCreated() const { return m_bCreated; }
    bool IsActive() const { return m_bActive; }
    int GetDialogId() const { return m_nDialogID; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter &painter) override;

    QFont m_titleFont;

private:
    friend class CWizDialog;

    CWizDialog *m_pWizard = nullptr;
    bool m_bCreated = false;
    bool m_bActive = false;
    int m_nDialogID = 0;
};

// The wizard frame: shows one page at a time out of its ordered list and drives the buttons Back,
// Next, Finish and Skip. The caller adds the pages before running it modally; pages are made
// lazily and destroyed with the frame. GUI thread.
class CWizDialog : public CDialogMovingParent
{
public:
    static constexpr int kBackId = 12323;
    static constexpr int kNextId = 12324;
    static constexpr int kFinishId = 12325;
    static constexpr int kSkipId = 2;
    static constexpr int kShowOnStartupId = 1387;

    explicit CWizDialog(int templateId, QWidget *parent = nullptr);
    ~CWizDialog() override;

    void AddPage(CWizPage *page, int templateId);
    // True when the page is shown now.
    bool ShowPage(CWizPage *page);
    // For a made page: when it agrees to be left, destroys its window.
    void DestroyPage(CWizPage *page);

    CWizPage *GetActivePage() const;
    CWizPage *GetFirstPage() const { return m_pages.isEmpty() ? nullptr : m_pages.first(); }
    CWizPage *GetLastPage() const { return m_pages.isEmpty() ? nullptr : m_pages.last(); }
    CWizPage *FindPageById(int templateId) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetPageIndex(const CWizPage *page) const;

    void EnableBack(bool enable) { EnableButton(kBackId, enable); }
    void EnableNext(bool enable) { EnableButton(kNextId, enable); }
    void EnableFinish(bool enable) { EnableButton(kFinishId, enable); }

    void Start();

    void OnWizardBack();
    void OnWizardNext();
    void OnWizardFinish();

    // Where pages stand; the frame's default (0, 0, 10, 10) answers false.
    virtual bool GetPageRect(QRect &rect) const;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool RouteCommand(UINT id, std::uint16_t code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // "Show on startup" was clicked; the wizard that has the check box acts on it.
    virtual void OnShowOnStartup() {}

private:
    void EnableButton(int id, bool enable);
    // Hides the active page when it agrees; true when no page is active afterwards.
    bool DeactivatePage();

    QList<CWizPage *> m_pages;
};
