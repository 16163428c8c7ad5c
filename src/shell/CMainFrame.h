#pragma once

#include "shell/IMainFrameView.h"

#include "controls/CNewFrameExWnd.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowHandle.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>

// The program's one top-level window around the main view: the localised menu bar (menu 128)
// with its icons, the system menu's "Info..." and Languages entries, the busy state that follows
// the view's enabled state, the dropped-file list and the relays of dropped files, moves and
// menu commands to the view (0xA040, 0xA041, 0xA042). GUI thread.
class CMainFrame : public controls::CNewFrameExWnd
{
public:
    static constexpr int kMenuId = 128;
    static constexpr UINT kInfoCommand = 43434;
    // Language items: one id per entry of the language table, from the first id on.
    static constexpr UINT kFirstLanguageCommand = 41027;
    static constexpr UINT kLastLanguageCommand = 41283;
    // The component table's rows (indices 0 to 99).
    static constexpr int kMaxComponents = 100;

    struct ComponentInfo
    {
        QString name;
        QString version;
        QString path;
    };

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // The frame's place on a desktop: centred by the integer halves of its right and bottom,
    // 925 x 572 (on 1920 x 1080: 498, 254).
    static QRect InitialFrameRect(const QRect &desktop);

    // Loads menu 128 and runs the creation steps (OnCreate) with the window hidden. arguments
    // are the process's (the first names the program); desktop is the primary screen's geometry
    // when null. False when the creation failed.
    bool Create(const QStringList &arguments, const QRect &desktop = QRect());

    // The active view: its window receives the routed commands; its interface answers the
    // frame's questions. Null for none.
    void SetView(platform::ui::Window *viewWindow, IMainFrameView *view);
    IMainFrameView *GetView() const { return m_view; }

    // ---- menus ----
    void LocalizeMenuBar();
    void LocalizeMenuItems(platform::ui::Menu &menu);
    // The Languages popup and the system menu's entries, rebuilt from the language table.
    void BuildLanguagesMenu();
    // After an interface-language switch (flag non-zero): menus translated again, Languages
    // rebuilt, menu bar and window redrawn.
    void OnLanguageChanged(int flag);
    // Remembers the flag; when set, the menu icons are loaded and the bar is drawn by the kit.
    void EnableMenuDrawing(bool on);
    bool IsMenuDrawingEnabled() const { return m_menuDrawing; }
    // The Languages popup (empty until built; null never).
    platform::ui::Menu *GetLanguagesPopup() const { return m_languagesPopup.get(); }

    // ---- relays ----
    // The window that receives 0xA040, 0xA041, 0xA042 and WM_HELP; messages for it are dropped
    // while it is unset.
    void SetRelayWindow(platform::ui::WindowHandle window) { m_relayWindow = window; }
    platform::ui::WindowHandle GetRelayWindow() const { return m_relayWindow; }

    // ---- busy state ----
    // The view calls both with the negation of its enabled state: a disabled view makes the
    // frame busy (keys and mouse buttons aimed at it are dropped, the menu bar stays usable) and
    // stops dragging the window by its client area. SetDragByClientArea stores its flag's negation.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }
    void SetDragByClientArea(bool flag) { m_dragByClient = !flag; }
    bool IsDragByClientArea() const { return m_dragByClient; }

    // ---- dropped files ----
    void AddDroppedFile(const QString &path) { m_droppedFiles.append(path); }
    void ClearDroppedFiles() { m_droppedFiles.clear(); }
    int GetDroppedFileCount() const { return static_cast<int>(m_droppedFiles.size()); }
    // Empty for an index outside 0 to count - 1.
    QString GetDroppedFileName(int index) const;

    // ---- components ----
    // Stores a row of the component table; an index outside 0 to 99 is dropped.
    void SetComponentInfo(int index, const QString &name, const QString &version, const QString &path);
    // The highest index stored, -1 when none.
    int GetComponentInfoCount() const { return m_highestComponent; }
    ComponentInfo GetComponentInfo(int index) const;
    void ShowComponentInfo();

    // The font description of the localised menus, when the language gives the frame one of its
    // own; none otherwise.
    const std::optional<LOGFONTW> &GetMenuFontDescription() const { return m_menuFont; }
    void SetMenuFontDescription(std::optional<LOGFONTW> font) { m_menuFont = std::move(font); }

    // ---- size ----
    QSize GetMinTrackSize() const;
    // Puts the minimum size into force (the view calls it after its layout changed).
    void ApplyMinTrackSize();

    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    bool TranslateOwnedWindowKey(platform::ui::Msg &msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int OnCreate(const QStringList &arguments, const QRect &desktop);
    void OnMove(int x, int y);
    void OnSize(WPARAM kind);
    bool OnClose();
    void OnDropFiles(WPARAM drop);
    LRESULT OnNcHitTest(LRESULT defaultAnswer) const;
    LRESULT OnQueryEndSession();
    void OnCompositionChanged(bool enabled);
    void attachSystemMenu();
    // Rebuilds the bar after titles or popups changed.
    void redrawMenuBar();
    // The system menu at a screen point; its choice is posted as WM_SYSCOMMAND.
    void trackSystemMenu(QPoint screenPos);
    void postToRelay(UINT message, WPARAM wParam, LPARAM lParam) const;
    bool viewUsable() const;

    IMainFrameView *m_view = nullptr;
    platform::ui::Window *m_viewWindow = nullptr;
    bool m_busy = false;
    bool m_dragByClient = true;
    bool m_menuDrawing = false;
    bool m_menuBarHeld = false; // while the frame builds its menus
    // Set once the close preparation agreed to a log-out, so that the close that follows does
    // not ask again.
    bool m_closePrepared = false;
    platform::ui::WindowHandle m_relayWindow;
    QStringList m_droppedFiles;
    std::shared_ptr<platform::ui::Menu> m_languagesPopup;
    // Items of the system menu before the frame's own entries.
    int m_systemMenuBase = 0;
    std::array<ComponentInfo, kMaxComponents> m_components;
    int m_highestComponent = -1;
    std::optional<LOGFONTW> m_menuFont;
};

// Registers menu 128 (the frame's) and menu 232 (the tray icon's). Idempotent.
void RegisterMainFrameMenus();

// Adds to the frame's menu the items made at run time: the batch list's Load, Save and Save As
// after File's Save Project As, and Tools' MPEG indexing and automatic output names (a check item)
// after Repair Windows Media File. Once per menu; GUI thread.
void AddRunTimeMenuItems(platform::ui::Menu &menu);

// The tray icon's menu (232) with its three texts localised: "Show Program", "Show Progress"
// and "Exit Program".
std::shared_ptr<platform::ui::Menu> LoadTrayMenu();
