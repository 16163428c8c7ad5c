#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/IPreferencesHost.h"

#include "common/TestEnv.h"
#include "platform/ui/Resources.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace prefs::test {

// The program's skin art for the scope.
struct SkinRoot
{
    SkinRoot()
    {
        platform::ui::Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    }
    ~SkinRoot() { platform::ui::Resources::SetRoot(QString()); }
};

// Stands in for the window that owns a preferences window (with the skin art in place): records
// what the pages and the window ask of it.
class RecordingHost : public IPreferencesHost
{
public:
    RecordingHost()
    {
        owner.resize(900, 700);
        owner.show();
    }

    COLORREF GetMainTextColor() const override { return RGB(200, 200, 200); }
    void FillPreferencesPage(int kind, CDialogBGColor &) override { events.push_back({'F', kind}); }
    void ApplyPreferencesPage(int kind, CDialogBGColor &) override { events.push_back({'A', kind}); }
    void LoadSettings(CSettingsStore &, bool imported) override { events.push_back({'L', imported ? 1 : 0}); }
    void SaveSettings(CSettingsStore &) override { events.push_back({'S', 0}); }
    void SetButtonHotKey(int buttonId, const QString &keyName) override { buttonKeys.push_back({buttonId, keyName}); }
    void OnHotKeyNamesPushed() override { ++pushes; }
    void OnPreferredCodecsChanged() override { events.push_back({'P', 0}); }

    SkinRoot skin;
    QWidget owner;
    std::vector<std::pair<char, int>> events;
    std::vector<std::pair<int, QString>> buttonKeys;
    int pushes = 0;
};

// Writes what a window shows to review/ under the build folder, for judging by eye.
inline void saveReview(QWidget *w, const QString &name)
{
    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    const QPixmap shot = w->grab();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(QDir(dir).absoluteFilePath(QStringLiteral("prefs_%1.png").arg(name)))) << name.toStdString();
}

} // namespace prefs::test
