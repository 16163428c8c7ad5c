/*
 * Checks where the open and save dialogs start, what folder they remember, and how the save
 * options change the file name and the main view. The remembered folder lives in the global
 * settings store, which outlasts a single dialog, so the folder tests write their starting value
 * first. Some tests only construct a dialog and read its getters; others open it, and a
 * ModalScript handler works the option boxes by control id and then cancels. Options have to be
 * set before DoModal, since they decide which template is shown.
 */
#include "DialogsTestSupport.h"

#include "core/CSettingsStore.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogOpenSourceFile.h"
#include "dialogs/CDialogSaveFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

using namespace dialogs::test;
using platform::ui::FileDialog;
using platform::ui::ModalScript;

namespace {

// Label and pattern alternate, separated by bars, with a double bar at the end. Type indexes count
// the pairs from 1, so in kSaveFilter 1 is AVI, 2 is MP4 and 3 is all files.
const QString kMediaFilter = QStringLiteral("Media files (*.mp4;*.avi)|*.mp4;*.avi|All files (*.*)|*.*||");
const QString kSaveFilter =
    QStringLiteral("AVI Files (*.avi)|*.avi|MP4 Files (*.mp4)|*.mp4|All files (*.*)|*.*||");

QString storedPath(const QString &key)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + key;
}

// An empty folder stands for nothing remembered. A failed ASSERT leaves only this helper, not the
// calling test, which then goes on with whatever was stored before.
void store(const QString &key, const QString &folder)
{
    // The registry, as the program opens it at start-up.
    ASSERT_TRUE(globalSettingsStore().Open());
    ASSERT_TRUE(globalSettingsStore().SetString(storedPath(key), folder));
}

// A failed read gives an empty string, so a caller cannot tell a missing value from an empty one.
// chars goes in as the capacity of the buffer.
QString stored(const QString &key)
{
    char16_t buffer[1100] = {};
    std::uint32_t chars = 1100;
    if (!globalSettingsStore().GetString(storedPath(key), buffer, &chars))
        return QString();
    return QString::fromUtf16(buffer);
}

// Searches at any depth below the extra widget. Null means that the dialog has no such option,
// which the template tests use as their check for absence.
QWidget *option(FileDialog &f, int id)
{
    QWidget *extra = f.GetExtraWidget();
    if (!extra)
        return nullptr;
    for (QWidget *w : extra->findChildren<QWidget *>())
        if (platform::ui::Window::ControlIdOf(w) == id)
            return w;
    return nullptr;
}

// click() runs the box's signals as a user's click would, and does nothing on a disabled box. The
// ASSERT stops before a null box is used.
void toggle(FileDialog &f, int id)
{
    auto *box = qobject_cast<QCheckBox *>(option(f, id));
    ASSERT_NE(box, nullptr) << id;
    box->click();
}

} // namespace

TEST(FileDialogs, SharedKeyRemembersTheFolderAndKeepsTheCurrentDirectory)
{
    const QString videos = clipwright::test::TestEnv::makeTempDir(QStringLiteral("videos"));
    const QString before = QDir::currentPath();
    // Clears what an earlier test may have left, so the folder read back later must come from this
    // dialog.
    store(dialogs::kOpenSourceKey, QString());
    {
        CDialogOpenSourceFile open(true, QString(), QString(), platform::ui::OFN_ALLOWMULTISELECT, kMediaFilter);
        ModalScript script;
        // Both files are only named, not created; the folder they share is what ends up stored.
        script.answerFileDialog({videos + QStringLiteral("/a.mp4"), videos + QStringLiteral("/b.mp4")});
        EXPECT_EQ(open.DoModal(), IDOK);
        EXPECT_EQ(open.GetPathNames().size(), 2);
    }
    EXPECT_EQ(stored(dialogs::kOpenSourceKey), videos);
    EXPECT_EQ(QDir::currentPath(), before);

    // A project open dialog shares the key: it starts where the media file was opened.
    CDialogSeparateInitialPath project(true, QStringLiteral("cwp"), QString(), 0, kMediaFilter, nullptr,
                                       dialogs::kProductSection, dialogs::kOpenSourceKey);
    // The first dialog and its script are already gone with the inner scope, so this script alone
    // answers the project dialog.
    ModalScript script;
    script.answerFileDialogCancel();
    EXPECT_EQ(project.DoModal(), IDCANCEL);
    // ASSERT rather than EXPECT, because asked()[0] below needs the entry to exist.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].initialFolder, videos);
    EXPECT_EQ(stored(dialogs::kOpenSourceKey), videos) << "cancel stores nothing";
}

TEST(FileDialogs, InitialNameFromTheRememberedFolder)
{
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("remembered"));
    const QString v = root + QStringLiteral("/v");
    // Only this folder is created. The rows with "/gone" depend on that path not existing.
    QDir().mkpath(v);
    // A bare name is joined to the remembered folder, and the folder getter stays empty because
    // the name now carries the path. Without a name the folder is returned by itself. A folder
    // that is missing, or too long to be read back (1201 characters in that row), counts as not
    // remembered, and the name stays bare.
    struct Row
    {
        const char *name;
        QString storedFolder;
        QString initialName;
        QString expectedName;
        QString expectedFolder;
    } rows[] = {
        {"bare name", v, QStringLiteral("out.mp4"), v + QStringLiteral("/out.mp4"), QString()},
        {"folder ends with slash", v + QStringLiteral("/"), QStringLiteral("out.mp4"), v + QStringLiteral("/out.mp4"),
         QString()},
        {"nothing remembered", QString(), QStringLiteral("out.mp4"), QStringLiteral("out.mp4"), QString()},
        {"remembered folder gone", root + QStringLiteral("/gone"), QStringLiteral("out.mp4"), QStringLiteral("out.mp4"),
         QString()},
        {"over the read buffer", QStringLiteral("/") + QString(1200, QLatin1Char('x')), QStringLiteral("out.mp4"),
         QStringLiteral("out.mp4"), QString()},
        {"name with folder", v, QStringLiteral("/elsewhere/out.mp4"), QStringLiteral("/elsewhere/out.mp4"), QString()},
        {"no name", v, QString(), QString(), v},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Stored before the dialog is constructed, since the getters are read without the dialog
        // ever opening.
        store(dialogs::kSaveFileKey, row.storedFolder);
        CDialogSaveFile save(QStringLiteral("mp4"), row.initialName, 0, kSaveFilter);
        EXPECT_EQ(save.GetInitialFileName(), row.expectedName);
        EXPECT_EQ(save.GetInitialFolder(), row.expectedFolder);
    }
}

// While nothing usable is remembered, a dialog opens in the folder its caller gives (the source's)
// rather than the process's current directory; a remembered folder or a name with a folder wins.
TEST(FileDialogs, FolderWhenNoneRemembered)
{
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("fallback"));
    const QString v = root + QStringLiteral("/v");
    const QString source = root + QStringLiteral("/source");
    QDir().mkpath(v);
    QDir().mkpath(source);
    // Usable means that the folder exists. With "/gone" remembered and the source folder as
    // fallback, "out.mp4" becomes the source folder plus "/out.mp4"; with nothing remembered and
    // "/gone" as fallback it stays "out.mp4".
    struct Row
    {
        const char *name;
        QString storedFolder;
        QString initialName;
        QString fallback;
        QString expectedName;
        QString expectedFolder;
    } rows[] = {
        {"bare name", QString(), QStringLiteral("out.mp4"), source, source + QStringLiteral("/out.mp4"), QString()},
        {"fallback with slash", QString(), QStringLiteral("out.mp4"), source + QStringLiteral("/"),
         source + QStringLiteral("/out.mp4"), QString()},
        {"remembered folder gone", root + QStringLiteral("/gone"), QStringLiteral("out.mp4"), source,
         source + QStringLiteral("/out.mp4"), QString()},
        {"no name", QString(), QString(), source, QString(), source},
        {"remembered folder wins", v, QStringLiteral("out.mp4"), source, v + QStringLiteral("/out.mp4"), QString()},
        {"name with folder", QString(), QStringLiteral("/elsewhere/out.mp4"), source,
         QStringLiteral("/elsewhere/out.mp4"), QString()},
        {"fallback gone", QString(), QStringLiteral("out.mp4"), root + QStringLiteral("/gone"),
         QStringLiteral("out.mp4"), QString()},
        {"no fallback", QString(), QStringLiteral("out.mp4"), QString(), QStringLiteral("out.mp4"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store(dialogs::kSaveFileKey, row.storedFolder);
        CDialogSaveFile save(QStringLiteral("mp4"), row.initialName, 0, kSaveFilter);
        // Arrives after the constructor has been given the name, so both getters have to take the
        // fallback into account from here on.
        save.SetFolderWhenNoneRemembered(row.fallback);
        EXPECT_EQ(save.GetInitialFileName(), row.expectedName);
        EXPECT_EQ(save.GetInitialFolder(), row.expectedFolder);
    }
}

// SaveFolder takes the path of a file and keeps its folder: dir plus "/clip.mp4" stores dir. An
// empty path changes nothing, so the earlier folder is still there at the end.
TEST(FileDialogs, SaveFolderStoresWithoutTrailingSlash)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("out"));
    store(dialogs::kSaveFileKey, QString());
    CDialogSaveFile save(QStringLiteral("mp4"), QString(), 0, kSaveFilter);
    save.SaveFolder(dir + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(stored(dialogs::kSaveFileKey), dir);
    EXPECT_EQ(save.GetStoredFolder(), dir);
    save.SaveFolder(QString());
    EXPECT_EQ(stored(dialogs::kSaveFileKey), dir);
}

// extendedOptions decides first: at 0 the template is 366 even though showKeepCut is 1. With
// extended options, showKeepCut picks between 567, which has box 1378, and 568, which lacks it.
TEST(SaveDialog, TemplatePerParameters)
{
    struct Row
    {
        int extended;
        int showKeepCut;
        int templateId;
        bool keepShown;
        bool maskShown;
        bool streamsShown;
    } rows[] = {{1, 1, 567, true, true, true}, {1, 0, 568, false, true, true}, {0, 1, 366, false, false, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.templateId);
        CDialogSaveFile save(QStringLiteral("mp4"), QStringLiteral("clip.mp4"), 0, kSaveFilter);
        SaveDialogParams params;
        params.extendedOptions = row.extended;
        params.showKeepCut = row.showKeepCut;
        params.title = QStringLiteral("Save trimmed file");
        save.SetOptions(params);
        EXPECT_EQ(save.GetTemplateId(), row.templateId);
        ModalScript script;
        script.answerFileDialog([&](FileDialog &f) {
            EXPECT_EQ(option(f, 1378) != nullptr, row.keepShown);
            QWidget *mask = option(f, 1190);
            // The mask box may be absent or just hidden, and either counts as not shown.
            // isVisibleTo() asks about the box relative to the dialog, so it does not depend on
            // the dialog being on screen.
            EXPECT_EQ(mask && mask->isVisibleTo(f.GetFileDialogWidget()), row.maskShown);
            EXPECT_EQ(option(f, 1322) != nullptr, row.streamsShown);
            EXPECT_EQ(f.GetFileDialogWidget()->windowTitle(), params.title);
            return IDCANCEL;
        });
        save.DoModal();
    }
}

TEST(SaveDialog, NameFollowsTypeFragmentsAndMask)
{
    FakeMainView view;
    // One entry per type; the last ("All files") keeps the name's extension.
    SaveTypeMap types = {{1, {nullptr, 0}}, {2, {nullptr, 0}}, {3, {nullptr, 0}}};
    struct Row
    {
        const char *name;
        QString typed;
        std::function<void(FileDialog &)> act;
        QString expected;
        bool maskChecked;
    } rows[] = {
        {"avi to mp4 type", QStringLiteral("clip.avi"),
         [](FileDialog &f) {
             // Selects the MP4 entry and then emits the signal by hand, standing in for a user's
             // pick in the type list, so that the code that adjusts the name runs.
             f.SelectFilter(2);
             emit f.GetFileDialogWidget()->filterSelected(f.GetFileDialogWidget()->selectedNameFilter());
         },
         QStringLiteral("clip.mp4"), false},
        {"no extension gets one", QStringLiteral("clip"),
         [](FileDialog &f) {
             f.SelectFilter(2);
             emit f.GetFileDialogWidget()->filterSelected(f.GetFileDialogWidget()->selectedNameFilter());
         },
         QStringLiteral("clip.mp4"), false},
        {"all files keeps the extension", QStringLiteral("clip.avi"),
         [](FileDialog &f) {
             // The pattern of the third entry is *.*, which names no extension to apply, so
             // "clip.avi" is left alone.
             f.SelectFilter(3);
             emit f.GetFileDialogWidget()->filterSelected(f.GetFileDialogWidget()->selectedNameFilter());
         },
         QStringLiteral("clip.avi"), false},
        {"fragment box ticked then cleared", QStringLiteral("my own name.avi"),
         [](FileDialog &f) {
             // The fake view's base name is "/out/base_name", and the field shows it without the
             // folder. The two boxes are cleared in the order they were ticked, and the name the
             // user typed has to come back, not defaultName.
             toggle(f, 1233);
             EXPECT_EQ(f.GetFileNameText(), QStringLiteral("base_name"));
             toggle(f, 1378);
             toggle(f, 1233);
             toggle(f, 1378);
         },
         QStringLiteral("my own name.avi"), false},
        {"mask with numbering", QStringLiteral("clip.avi"), [](FileDialog &f) { toggle(f, 1190); },
         QStringLiteral("Holiday_1.avi"), true},
        {"mask on then off restores", QStringLiteral("clip.avi"),
         [](FileDialog &f) {
             // The first click puts "Holiday_1.avi" in the field: [source] becomes the source
             // title, [n] becomes 1, and the AVI type gives the extension. The second click brings
             // the typed name back.
             toggle(f, 1190);
             toggle(f, 1190);
         },
         QStringLiteral("clip.avi"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        view.mask = QStringLiteral("[source]_[n]");
        CDialogSaveFile save(QStringLiteral("avi"), row.typed, 0, kSaveFilter);
        SaveDialogParams params;
        params.fileTypeIndex = 1;
        params.typeMap = &types;
        params.sourceTitle = QStringLiteral("Holiday");
        params.defaultName = QStringLiteral("/videos/Holiday_trimmed.avi");
        save.SetOptions(params);
        QString name;
        bool maskChecked = false;
        ModalScript script;
        script.answerFileDialog([&](FileDialog &f) {
            row.act(f);
            // Read inside the handler, while the dialog and its name field are still there.
            name = f.GetFileNameText();
            maskChecked = qobject_cast<QCheckBox *>(option(f, 1190))->isChecked();
            return IDCANCEL;
        });
        save.DoModal();
        EXPECT_EQ(name, row.expected);
        EXPECT_EQ(maskChecked, row.maskChecked);
        // The view is shared by the rows, so useMask keeps its value from one row to the next
        // unless a dialog writes it. Keep that in mind when adding a row after one that leaves the
        // mask on.
        EXPECT_EQ(view.useMask, row.maskChecked);
    }
}

// The mask has no [n], so ticking 1190 makes the dialog ask the view, which refuses here. The box
// must then go back to unticked without asking a second time, control 1125 must be disabled, and
// the name must stay as it was.
TEST(SaveDialog, MaskWithoutNumberingAsksAndRefusalLeavesBoxAndName)
{
    FakeMainView view;
    view.mask = QStringLiteral("[source]_cut");
    view.confirmMask = false;
    CDialogSaveFile save(QStringLiteral("avi"), QStringLiteral("clip.avi"), 0, kSaveFilter);
    SaveDialogParams params;
    params.sourceTitle = QStringLiteral("Holiday");
    save.SetOptions(params);
    ModalScript script;
    script.answerFileDialog([&](FileDialog &f) {
        toggle(f, 1190);
        EXPECT_EQ(view.confirmAsked, 1);
        EXPECT_FALSE(qobject_cast<QCheckBox *>(option(f, 1190))->isChecked());
        EXPECT_FALSE(option(f, 1125)->isEnabled());
        EXPECT_EQ(f.GetFileNameText(), QStringLiteral("clip.avi"));
        EXPECT_FALSE(view.useMask) << "the preference follows the refused box";
        toggle(f, 1377);
        return IDCANCEL;
    });
    save.DoModal();
    EXPECT_TRUE(view.browse);
    // Exactly one write shows that the click on 1377 was reported once and that opening and
    // closing the dialog wrote nothing.
    EXPECT_EQ(view.browseWrites, 1);
}

// SetOptions returns true when it moves the type. Entries 2 and 3 both have state 3, so starting
// from index 1 it stops at 2. If the view does not ask for such a type, or no map is given, it
// returns false and the index stays 1.
TEST(SaveDialog, SelectRequiredTypeTakesTheFirstStateThreeEntry)
{
    FakeMainView view;
    SaveTypeMap types = {{1, {nullptr, 0}}, {2, {nullptr, 3}}, {3, {nullptr, 3}}};
    struct Row
    {
        bool selection;
        const SaveTypeMap *map;
        bool changed;
        int index;
    } rows[] = {{true, &types, true, 2}, {false, &types, false, 1}, {true, nullptr, false, 1}};
    for (const Row &row : rows) {
        // Set before SetOptions, which is the call that acts on it.
        view.selectionNeedsType = row.selection;
        CDialogSaveFile save(QStringLiteral("avi"), QStringLiteral("clip.avi"), 0, kSaveFilter);
        SaveDialogParams params;
        params.fileTypeIndex = 1;
        params.typeMap = row.map;
        EXPECT_EQ(save.SetOptions(params), row.changed);
        EXPECT_EQ(save.GetFilterIndex(), row.index);
    }
}

TEST(SaveDialog, ReviewImage)
{
    FakeMainView view;
    CDialogSaveFile save(QStringLiteral("mp4"), QStringLiteral("Holiday_trimmed.mp4"), 0, kSaveFilter);
    SaveDialogParams params;
    params.fileTypeIndex = 2;
    params.title = QStringLiteral("Save trimmed file");
    params.browseOutput = 1;
    save.SetOptions(params);
    ModalScript script;
    script.answerFileDialog([](FileDialog &f) {
        QWidget *w = f.GetFileDialogWidget();
        // A fixed size keeps the picture and the layout check independent of the size the dialog
        // opens with.
        w->resize(760, 520);
        saveReview(w, QStringLiteral("save_567"));
        expectLaidOut(w, QStringLiteral("save_567"));
        return IDCANCEL;
    });
    save.DoModal();
}

TEST(SaveDialog, RussianInterfaceWidensTheOptions)
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("lang"));
    const QString file = folder + QStringLiteral("/rus.xml");
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the language
        // file is loaded.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<XMLLang id=\"0\" language=\"Russian\" version=\"1.0\">\n"
                  "  <Text id=\"spl_save_options\" text=\"Save options (ru):\"/>\n"
                  "</XMLLang>\n");
    }
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(file));
    // Hands out a pointer to a local object, so it is cleared after DoModal, before language goes
    // out of scope. Checks placed in between should be EXPECT: a failed ASSERT would return with
    // the pointer still set.
    SetApplicationLanguage(&language);
    CDialogSaveFile save(QStringLiteral("mp4"), QStringLiteral("clip.mp4"), 0, kSaveFilter);
    save.SetOptions(SaveDialogParams{});
    int width = 0;
    QString label;
    ModalScript script;
    script.answerFileDialog([&](FileDialog &f) {
        // Width and label are copied out while the dialog is open; the comparisons wait until the
        // language has been reset.
        width = f.GetFileDialogWidget()->width();
        label = platform::ui::Window::WidgetText(option(f, 1376));
        return IDCANCEL;
    });
    save.DoModal();
    SetApplicationLanguage(nullptr);
    EXPECT_GE(width, 750);
    EXPECT_EQ(label, QStringLiteral("Save options (ru):"));
}
