#pragma once

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/UserInteractionMode.h"

#include "common/TestEnv.h"
#include "controls/CSkinMapTab.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <utility>

// The set-up shared by the view tests that load real sources: the suite's own hive files, the media
// components and filters of the program's folder, and the view created in a frame that has the
// program's menu.
namespace realview {

// For SetUpTestSuite and TearDownTestSuite.
class Suite
{
public:
    static void SetUp(const QString &hint)
    {
        s_userHive = platform::registry::userHiveFile();
        s_machineHive = platform::registry::machineHiveFile();
        const QString folder = clipwright::test::TestEnv::makeTempDir(hint);
        platform::registry::setHiveFiles(folder + QStringLiteral("/user.reg"),
                                         clipwright::test::TestEnv::binDir() + QStringLiteral("/machine.reg"));
        CSheartailAppApp::InstallMediaComponents();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
    }
    static void TearDown() { platform::registry::setHiveFiles(s_userHive, s_machineHive); }

private:
    static inline QString s_userHive, s_machineHive;
};

// Opens the settings store and gives the frame the program's menu with the items the frame adds;
// before the view is made.
inline void PrepareFrame(platform::ui::FrameWindow &frame)
{
    ASSERT_TRUE(globalSettingsStore().Open());
    RegisterMainFrameMenus();
    std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(CMainFrame::kMenuId);
    ASSERT_TRUE(menu);
    AddRunTimeMenuItems(*menu);
    frame.SetMenu(menu);
}

// Creates the view's window in the frame.
inline void PlaceView(CSheartailAppView &view, platform::ui::FrameWindow &frame)
{
    ASSERT_TRUE(view.CreateView(&frame));
    frame.setCentralWidget(view.GetWidget());
}

// Has the program make its main windows as it does at start, with a `View` for the view; `made` is
// set to the view when it is made.
template <class View>
void MakeMainWindows(CSheartailAppApp &app, View *&made)
{
    app.SetMainWindowFactory([&made](CSheartailAppApp &owner) {
        auto frame = std::make_unique<CMainFrame>();
        frame->Create(owner.GetArguments());
        auto view = std::make_unique<View>(owner);
        view->SetMainFrame(frame.get());
        EXPECT_TRUE(view->CreateView(frame.get()));
        frame->setCentralWidget(view->GetWidget());
        frame->SetView(view.get(), view.get());
        made = view.get();
        CSheartailAppApp::MainWindows windows;
        windows.view = view.get();
        windows.ownedView = std::move(view);
        windows.frame = std::move(frame);
        return windows;
    });
}

// Starts the program as at start-up with a `View` for the view (`made`), and lets its start-up
// messages run.
template <class View>
void StartProgram(std::unique_ptr<CSheartailAppApp> &app, View *&made)
{
    app = std::make_unique<CSheartailAppApp>();
    app->SetArguments({QStringLiteral("clipwright")});
    MakeMainWindows(*app, made);
    ASSERT_TRUE(app->InitInstance());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_NE(made, nullptr);
}

// The splash closes itself later; no window of it outlives a test.
inline void DeleteSplashWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowType() == Qt::SplashScreen)
            delete w;
    }
}

// Ends a program started by StartProgram, its view out of full screen and without its preview or
// source, then puts back the skin and the desktop's answer that a test may have changed.
template <class View>
void EndProgram(std::unique_ptr<CSheartailAppApp> &app, View *view)
{
    if (app) {
        view->LeaveFullScreen();
        view->DestroyPreviewPlayer();
        view->CloseCurrentSource();
        app->ExitInstance();
    }
    app.reset();
    shell::SetUserInteractionModeQuery({});
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Normal);
    platform::ui::Resources::SetRoot(QString());
    platform::ui::Resources::ClearCache();
    DeleteSplashWindows();
}


// An item of the view's media-file list, probed at once (no tile); its id, -1 when not a media file.
inline std::int32_t addProbedItem(CSheartailAppView &view, const QString &path)
{
    HRESULT hr = E_FAIL;
    CMediaTypeChecker probe(path, media::FileType::Unknown, &hr, g_ComponentProfile, QString(), 0, kProbeStreams);
    if (FAILED(hr) || probe.GetFileType() == media::FileType::Unknown)
        return -1;
    probe.ReleaseGraph();
    MediaLibraryItemInfo info;
    info.m_path = path;
    info.m_probe = probe;
    info.SetItemId(view.panels().mediaLibrary.GetFreeId());
    view.panels().mediaLibrary.AddUntiledItem(info);
    return info.GetItemId();
}

// The view's camera switch before the first update puts it over the video: a window of its own, the
// only top-level window that is a map tab strip (and not the camera strip made from one) once the
// template's controls are bound; null when there is none, or several.
inline controls::CSkinMapTab *UnplacedCameraSwitch()
{
    controls::CSkinMapTab *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (typeid(*w) != typeid(controls::CSkinMapTab))
            continue;
        if (found)
            return nullptr;
        found = static_cast<controls::CSkinMapTab *>(w);
    }
    return found;
}

} // namespace realview
