#pragma once

#include "dialogs/CDialogMovingParent.h"
#include "dialogs/DialogIds.h"
#include "platform/ui/Painting.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace controls {
class CSkinButton;
class CSkinListCtrlRecoverFiles;
class CSkinStatic;
} // namespace controls

namespace platform::ui {
class Menu;
}

namespace dialogs {

// What the recovery dialog needs of the main view.
class IProjectRecoveryView
{
public:
    virtual ~IProjectRecoveryView() = default;
    // Opens a file as the user's own Open does; while the recovery flag is set, what it opens
    // (project, task list or join list) stays unnamed and changed, so that saving asks for a name
    // and never writes over the backup. False when it was not taken (a task list a running batch
    // refuses, or one given up at a question).
    virtual bool LoadFile(const QString &path) = 0;
    virtual void SetRecoveryFlag(bool on) = 0;
    // The folder the Output Files preferences choose.
    virtual QString GetOutputFolder() const = 0;
    // The message text colour of the view's colour settings.
    virtual COLORREF GetMessageTextColor() const = 0;
};

// Lists the backups found at start-up under readable names; the user opens one (the dialog
// stays), saves a copy under a new name, drags one out, and on closing decides whether the backups
// are deleted. Modeless, moved by dragging its body. GUI thread.
class CDialogProjectFilesRecovery : public CDialogMovingParent
{
public:
    static constexpr int kTitle = recovery::kTitle;
    static constexpr int kMessage1 = recovery::kMessage1;
    static constexpr int kMessage2 = recovery::kMessage2;
    static constexpr int kListCaption = recovery::kListCaption;
    static constexpr int kList = recovery::kList;
    static constexpr int kOpen = recovery::kOpen;
    static constexpr UINT kCommandOpen = recovery::kCommandOpen;
    static constexpr UINT kCommandSaveAs = recovery::kCommandSaveAs;

    struct Record
    {
        QString displayName;
        QString path;
    };

    explicit CDialogProjectFilesRecovery(IProjectRecoveryView *view, QWidget *parent = nullptr);
    ~CDialogProjectFilesRecovery() override;

    // Before the window is made.
    void SetFiles(const QStringList &paths) { m_files = paths; }
    // The name a backup is listed under.
    static QString DisplayNameOf(const QString &path);

    void OpenSelected();
    void SaveSelectedAs();
    void AskDeleteBackups();

    controls::CSkinListCtrlRecoverFiles *List() const { return m_list; }
    platform::ui::Menu *ContextMenu() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override { OpenSelected(); }
    void OnCancel() override;
    void OnPaint(QPainter &painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillList();
    void FitColumnWidth();
    void LocalizeMenu();
    void OnListCommand(WPARAM code, LPARAM lParam);
    void RunMenu(QPoint at, bool rightAligned);
    bool OnCommand(UINT id);
    const Record *SelectedRecord() const;

    IProjectRecoveryView *m_view;
    QStringList m_files;
    controls::CSkinStatic *m_title = nullptr;
    controls::CSkinStatic *m_message1 = nullptr;
    controls::CSkinStatic *m_message2 = nullptr;
    controls::CSkinStatic *m_caption = nullptr;
    controls::CSkinButton *m_openButton = nullptr;
    controls::CSkinButton *m_cancelButton = nullptr;
    controls::CSkinListCtrlRecoverFiles *m_list = nullptr;
    std::vector<std::unique_ptr<Record>> m_records;
    std::shared_ptr<platform::ui::Menu> m_menu;
};

} // namespace dialogs
