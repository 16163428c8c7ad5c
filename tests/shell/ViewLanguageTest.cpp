#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "core/SettingsTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "RealViewSupport.h"
#include "tasks/CTaskListDialog.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TextDraw.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using clipwright::test::TestEnv;

namespace {

using clipwright::test::q;

// The mark that every text of the marked language starts with.
const QString kMark = QStringLiteral("\u00BB");

QString unescapeXml(QString text)
{
    text.replace(q("&quot;"), q("\"")).replace(q("&apos;"), q("'")).replace(q("&lt;"), q("<")).replace(q("&gt;"), q(">"));
    return text.replace(q("&amp;"), q("&"));
}

QString escapeXml(QString text)
{
    text.replace(q("&"), q("&amp;"));
    return text.replace(q("<"), q("&lt;")).replace(q(">"), q("&gt;")).replace(q("\""), q("&quot;"));
}

// The shipped English file with its root's id and language replaced and every text changed.
QByteArray derivedLanguage(const QByteArray &english, const char *rootId, const char *language,
                           const std::function<QString(const QString &)> &change)
{
    QString xml = QString::fromUtf8(english);
    const QString root = q("<XMLLang id=\"0\" language=\"English\"");
    EXPECT_TRUE(xml.contains(root));
    xml.replace(root, QStringLiteral("<XMLLang id=\"%1\" language=\"%2\"").arg(q(rootId), q(language)));
    static const QRegularExpression text(QStringLiteral(R"re(<Text\s[^>]*?\btext="([^"]*)")re"));
    QString out;
    qsizetype done = 0;
    for (auto it = text.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += xml.mid(done, match.capturedStart(1) - done);
        out += escapeXml(change(unescapeXml(match.captured(1))));
        done = match.capturedEnd(1);
    }
    return (out + xml.mid(done)).toUtf8();
}

QString marked(const QString &text)
{
    return kMark + text;
}

// Every word of two letters or more twice as long ("Save" "Savesave", "MEDIA" "MEDIAMEDIA"); the
// line-break sequences and the markers stay.
QString longWords(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList lines = text.split(q("\\n"));
    for (QString &line : lines) {
        QString out;
        qsizetype done = 0;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString w = match.captured(0);
            out += line.mid(done, match.capturedStart(0) - done) + w + (w == w.toUpper() ? w : w.toLower());
            done = match.capturedEnd(0);
        }
        line = out + line.mid(done);
    }
    return lines.join(q("\\n"));
}

// One text the window shows, with where it is shown.
struct Shown
{
    QString where;
    QString text;
};

class ViewLanguageTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        platform::registry::setHiveFiles(m_user, TestEnv::binDir() + q("/machine.reg"));
        m_program = TestEnv::makeTempDir(q("program"));
        m_languages = m_program + q("/Lang_Clipwright");
        ASSERT_TRUE(QDir().mkpath(m_languages));
        const QByteArray english = settings_test::readFile(TestEnv::binDir() + q("/Lang_Clipwright/eng.xml"));
        ASSERT_FALSE(english.isEmpty());
        settings_test::writeFile(m_languages + q("/eng.xml"), english);
        settings_test::writeFile(m_languages + q("/marked.xml"), derivedLanguage(english, "0", "Marked", marked));
        settings_test::writeFile(m_languages + q("/long.xml"), derivedLanguage(english, "0", "Longwords", longWords));
        // Well-formed and named, but its texts hang under the id "1", which no text is taken from.
        settings_test::writeFile(m_languages + q("/badroot.xml"), derivedLanguage(english, "1", "Badroot", marked));
    }

    void TearDown() override
    {
        if (m_app) {
            m_view->CloseCurrentSource();
            m_app->ExitInstance();
        }
        m_app.reset();
        platform::ui::Resources::ClearCache();
        realview::DeleteSplashWindows();
    }

    // Starts the program with the language choice stored by an earlier run (none: English).
    void start(const char *storedChoice = nullptr)
    {
        if (storedChoice)
            settings_test::writeFile(m_user, QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                        "[HKEY_CURRENT_USER\\Software\\Clipwright\\View]\n"
                                                        "\"LNG\"=\"") +
                                                 storedChoice + "\"\n");
        m_app = std::make_unique<CSheartailAppApp>(m_program);
        m_app->SetArguments({q("clipwright")});
        realview::MakeMainWindows(*m_app, m_view);
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_NE(m_view, nullptr);
        m_frame = dynamic_cast<CMainFrame *>(m_view->GetWidget()->window());
        ASSERT_NE(m_frame, nullptr);
        resize(1280, 800);
    }

    void resize(int width, int height)
    {
        m_frame->resize(width, height);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    controls::CSkinButton *saveButton() const
    {
        for (QWidget *w : m_frame->findChildren<QWidget *>())
            if (platform::ui::Window::ControlIdOf(w) == 1009)
                return dynamic_cast<controls::CSkinButton *>(w);
        return nullptr;
    }

    QString languageFile() const { return QFileInfo(m_app->GetLanguageFilePath()).fileName(); }

    QMenuBar *menuBar() const { return m_frame->findChild<QMenuBar *>(); }

    // The Languages popup as the View menu shows it, opened from the menu bar.
    QMenu *openLanguagesMenu()
    {
        controls::CNewMenuBarEx *bar = m_frame->GetMenuBar();
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return nullptr;
        EXPECT_EQ(bar->OpenItem(2), 1);
        QMenu *view = bar->OpenPopup();
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        for (QAction *action : view->actions()) {
            QMenu *popup = action->menu();
            if (popup && !popup->actions().isEmpty() &&
                popup->actions().first()->data().toUInt() == CMainFrame::kFirstLanguageCommand)
                return popup;
        }
        return nullptr;
    }

    QStringList offeredLanguages()
    {
        QStringList names;
        if (QMenu *languages = openLanguagesMenu()) {
            for (const QAction *action : languages->actions())
                names << action->text() + (action->isChecked() ? q(" (ticked)") : QString());
        }
        closeMenus();
        return names;
    }

    // Picks a language in the View menu's Languages popup, as a click on it does.
    void pickLanguage(const QString &name, const char *file)
    {
        QMenu *languages = openLanguagesMenu();
        ASSERT_NE(languages, nullptr);
        QAction *picked = nullptr;
        for (QAction *action : languages->actions())
            if (action->text() == name)
                picked = action;
        ASSERT_NE(picked, nullptr) << name.toStdString();
        picked->trigger();
        closeMenus();
        ASSERT_TRUE(clipwright::test::waitFor([&] { return languageFile() == q(file); }, clipwright::test::kWaitBound,
                                              "the language switch"));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void closeMenus()
    {
        if (controls::CNewMenuBarEx *bar = m_frame->GetMenuBar())
            if (QMenu *open = bar->OpenPopup())
                open->hide();
        QCoreApplication::processEvents();
    }

    // Every text the window shows now: the menu bar with all its menus as they open, and the
    // captions, labels, tab texts, cue texts and tooltips of the visible controls. The language
    // names of the Languages popup are the files' own and left out.
    std::vector<Shown> shownTexts()
    {
        std::vector<Shown> shown;
        const std::function<void(QMenu *, const QString &)> walk = [&](QMenu *menu, const QString &path) {
            emit menu->aboutToShow(); // the menu fills itself as when it opens
            for (QAction *action : menu->actions()) {
                const UINT id = action->data().toUInt();
                if (action->isSeparator() || (id >= CMainFrame::kFirstLanguageCommand &&
                                              id <= CMainFrame::kLastLanguageCommand))
                    continue;
                shown.push_back({path + q(" > ") + action->text(), action->text()});
                if (action->menu())
                    walk(action->menu(), path + q(" > ") + action->text());
            }
        };
        for (QAction *top : menuBar()->actions()) {
            shown.push_back({q("menu bar"), top->text()});
            if (top->menu())
                walk(top->menu(), top->text());
        }

        for (QWidget *w : m_frame->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(m_frame) || w->width() <= 0 || w->height() <= 0 || qobject_cast<QMenu *>(w))
                continue;
            const QString where =
                QString::fromLatin1(typeid(*w).name()) + u'#' + QString::number(platform::ui::Window::ControlIdOf(w));
            if (!w->toolTip().isEmpty())
                shown.push_back({where + q(" tooltip"), w->toolTip()});
            if (const auto *button = dynamic_cast<const controls::CSkinButton *>(w)) {
                shown.push_back({where, button->GetWindowText()});
            } else if (const auto *label = dynamic_cast<const controls::CSkinStatic *>(w)) {
                shown.push_back({where, label->GetText()});
            } else if (const auto *tabs = dynamic_cast<const controls::CSkinProjectTab *>(w)) {
                for (int i = 0; i < tabs->GetTabCount(); ++i) {
                    shown.push_back({where + q(" tab"), tabs->GetTabText(i)});
                    shown.push_back({where + q(" tab tooltip"), tabs->GetTabTooltip(i)});
                }
            } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
                shown.push_back({where + q(" cue"), edit->placeholderText()});
            }
        }
        // Texts without letters (time codes, counts) belong to no language, nor does the product's name.
        static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
        std::erase_if(shown, [](const Shown &s) { return !s.text.contains(letter) || s.text == q("Clipwright"); });
        return shown;
    }

    QString m_program, m_languages;
    std::unique_ptr<CSheartailAppApp> m_app;
    CSheartailAppView *m_view = nullptr;
    CMainFrame *m_frame = nullptr;
};

QString listed(const std::vector<Shown> &texts)
{
    QStringList lines;
    for (const Shown &s : texts)
        lines << s.where + q(": \"") + s.text + u'"';
    return lines.join(u'\n');
}

// A switch through the View menu's Languages popup changes every text the window shows at once,
// there and back.
TEST_F(ViewLanguageTest, SwitchChangesEveryShownTextAtOnce)
{
    start();
    ASSERT_EQ(languageFile(), q("eng.xml"));
    const std::vector<Shown> english = shownTexts();
    ASSERT_GT(english.size(), 100u);

    pickLanguage(q("Marked"), "marked.xml");
    std::vector<Shown> shown = shownTexts();
    EXPECT_GE(shown.size(), english.size()) << listed(english).toStdString(); // nothing went missing
    std::vector<Shown> untranslated;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(untranslated),
                 [](const Shown &s) { return !s.text.trimmed().startsWith(kMark); });
    EXPECT_TRUE(untranslated.empty()) << "shown in English after the switch:\n" << listed(untranslated).toStdString();
    EXPECT_EQ(offeredLanguages(), (QStringList{q("English"), q("Longwords"), q("Marked (ticked)")}));

    pickLanguage(q("English"), "eng.xml");
    shown = shownTexts();
    std::vector<Shown> left;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(left),
                 [](const Shown &s) { return s.text.contains(kMark); });
    EXPECT_TRUE(left.empty()) << "left in the marked language:\n" << listed(left).toStdString();
}

// The join manager and its bar follow the switch, there and back.
TEST_F(ViewLanguageTest, TheJoinManagerAndItsBarFollowTheSwitch)
{
    start();
    m_view->SendMessage(WM_COMMAND, shell::kCmdJoinManagerToolbar, 0);
    tasks::CJointDialog *join = m_view->panels().toolWindows.joinManager();
    ASSERT_NE(join, nullptr);
    tasks::CJoinerBarDlg *bar = m_view->GetJoinBar();
    ASSERT_NE(bar, nullptr);
    QAction *start = join->Action(tasks::joint_ids::kCmdStartJoining);
    ASSERT_NE(start, nullptr);

    pickLanguage(q("Marked"), "marked.xml");
    EXPECT_EQ(join->windowTitle(), kMark + q("Join Manager"));
    EXPECT_EQ(start->text(), kMark + q("Start Joining"));
    EXPECT_EQ(bar->windowTitle(), kMark + q("Join Manager Toolbar"));
    EXPECT_EQ(bar->Button(0)->toolTip(), kMark + q("Start Joining"));
    // The window's toolbar keeps its own tips, shorter than its menu's texts.
    QToolButton *deleteButton = nullptr;
    for (QToolButton *button : join->findChildren<QToolButton *>()) {
        if (button->property("command").toUInt() == tasks::joint_ids::kCmdDeleteSelected)
            deleteButton = button;
    }
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_EQ(deleteButton->toolTip(), kMark + q("Delete Selected"));
    // It keeps them when its commands are enabled or greyed.
    QAction *deleteAction = join->Action(tasks::joint_ids::kCmdDeleteSelected);
    deleteAction->setEnabled(!deleteAction->isEnabled());
    deleteAction->setEnabled(!deleteAction->isEnabled());
    EXPECT_EQ(deleteButton->toolTip(), kMark + q("Delete Selected"));

    pickLanguage(q("English"), "eng.xml");
    EXPECT_EQ(join->windowTitle(), q("Join Manager"));
    EXPECT_EQ(bar->windowTitle(), q("Join Manager Toolbar"));
}

// A file whose texts hang under another root id than "0" is never offered; chosen all the same (a
// stored choice, a switch by its path), it is refused and the language in force stays.
TEST_F(ViewLanguageTest, FileWithoutTheRootIdZeroIsNotOffered)
{
    start("badroot.xml");
    EXPECT_EQ(languageFile(), q("eng.xml"));
    EXPECT_EQ(offeredLanguages(), (QStringList{q("English (ticked)"), q("Longwords"), q("Marked")}));
    pickLanguage(q("Marked"), "marked.xml");
    m_app->ChangeLanguage(m_languages + q("/badroot.xml"));
    EXPECT_EQ(languageFile(), q("marked.xml"));
    EXPECT_EQ(m_app->GetLocalizedString(q("spl_save"), q("Save")), kMark + q("Save"));
}

// Started in a language of long words: every caption fits its control or is shortened with an
// ellipsis and has its whole text as tooltip; no label's text runs past its edge.
TEST_F(ViewLanguageTest, LongWordsFitTheirControlsOrAreElidedWithATooltip)
{
    start("long.xml");
    ASSERT_EQ(languageFile(), q("long.xml"));
    const struct
    {
        int width, height;
        const char *shot;
    } sizes[] = {{1280, 800, "shell_language_long_words.png"}, {1024, 640, nullptr}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        resize(size.width, size.height);
        int captions = 0;
        for (QWidget *w : m_frame->findChildren<QWidget *>()) {
            // What other controls cover entirely is not shown.
            if (!w->isVisibleTo(m_frame) || w->visibleRegion().isEmpty() || w->width() <= 1 || w->height() <= 1)
                continue;
            if (const auto *button = dynamic_cast<const controls::CSkinButton *>(w)) {
                const QString caption = button->GetWindowText();
                if (caption.trimmed().isEmpty())
                    continue;
                ++captions;
                SCOPED_TRACE(caption.toStdString());
                const QString drawn = button->ShownCaption();
                if (drawn == caption)
                    continue;
                EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << "drawn \"" << drawn.toStdString() << "\" in "
                                                            << button->width() << " of " << button->parentWidget()->width();
                EXPECT_TRUE(button->toolTip().contains(caption.trimmed())) << button->toolTip().toStdString();
            } else if (auto *label = dynamic_cast<controls::CSkinStatic *>(w)) {
                if (label->GetText().trimmed().isEmpty())
                    continue;
                SCOPED_TRACE(label->GetText().toStdString());
                static const QRegularExpression space(QStringLiteral("\\s"));
                const platform::ui::FontMeasurer measurer(label->LabelFont());
                QString drawn;
                for (const platform::ui::TextLine &line : label->Layout(measurer)) {
                    EXPECT_LE(line.topLeft.x() + line.width, label->width());
                    drawn += line.text;
                }
                // A label that shows only part of its text names the whole in its tooltip.
                if (drawn.remove(space) != QString(label->GetText()).remove(space)) {
                    EXPECT_TRUE(label->toolTip().contains(label->GetText())) << label->toolTip().toStdString();
                }
            }
        }
        EXPECT_GE(captions, 2); // the marker kind and Save at least

        // The Save caption leaves the icon at the button's left as the art draws it.
        controls::CSkinButton *save = saveButton();
        ASSERT_NE(save, nullptr);
        const QString caption = save->GetWindowText();
        const QImage withCaption = save->grab().toImage();
        save->SetWindowText(QString());
        const QImage artOnly = save->grab().toImage();
        save->SetWindowText(caption);
        const QRect icon(0, 0, 30, save->height());
        EXPECT_EQ(withCaption.copy(icon), artOnly.copy(icon)) << caption.toStdString();
        if (size.shot) {
            const QString review = TestEnv::binDir() + q("/../review");
            QDir().mkpath(review);
            EXPECT_TRUE(m_frame->grab().save(QDir(review).absoluteFilePath(q(size.shot))));
        }
    }
}

// The File and Tools menus as they open in the program, with the items the frame adds, in the
// marked language.
TEST_F(ViewLanguageTest, FileAndToolsMenusShowTheFramesOwnItems)
{
    start();
    pickLanguage(q("Marked"), "marked.xml");
    controls::CNewMenuBarEx *bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const struct
    {
        int position;
        std::vector<UINT> ids; // in order, each after the one before
        std::vector<UINT> withIcons;
        const char *shot;
    } menus[] = {
        {0, {33041, 32845, 33209, 32846, 0, 57665}, {32845, 32846}, "shell_menu_file.png"},
        {5, {33120, 33105, 33141, 0}, {}, "shell_menu_tools.png"},
    };
    for (const auto &menu : menus) {
        SCOPED_TRACE(menu.position);
        ASSERT_EQ(bar->OpenItem(menu.position), 1);
        QMenu *popup = bar->OpenPopup();
        ASSERT_NE(popup, nullptr);
        const QList<QAction *> actions = popup->actions();
        qsizetype at = -1;
        for (const UINT id : menu.ids) {
            SCOPED_TRACE(id);
            const auto found = std::find_if(actions.begin() + (at + 1), actions.end(), [id](const QAction *a) {
                return id == 0 ? a->isSeparator() : !a->isSeparator() && a->data().toUInt() == id;
            });
            ASSERT_NE(found, actions.end());
            EXPECT_TRUE(at < 0 || found - actions.begin() == at + 1) << "right after the one before";
            at = found - actions.begin();
            if (id == 0)
                continue;
            EXPECT_TRUE((*found)->text().startsWith(kMark)) << (*found)->text().toStdString();
            const bool icon = std::find(menu.withIcons.begin(), menu.withIcons.end(), id) != menu.withIcons.end();
            EXPECT_TRUE(!icon || !(*found)->icon().isNull());
        }
        const QString review = TestEnv::binDir() + q("/../review");
        QDir().mkpath(review);
        EXPECT_TRUE(popup->grab().save(QDir(review).absoluteFilePath(q(menu.shot))));
        closeMenus();
    }
}

// The batch manager follows a switch: its caption (the plain title again, without a list's name)
// and its menu bar.
TEST_F(ViewLanguageTest, SwitchReachesTheBatchManager)
{
    start();
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    batch->SetTaskListFileName(q("/lists/tasks.xtl"));
    ASSERT_EQ(batch->GetWindowText(), q("Batch Manager - /lists/tasks.xtl"));

    pickLanguage(q("Marked"), "marked.xml");
    EXPECT_EQ(batch->GetWindowText(), kMark + q("Batch Manager"));
    for (UINT position = 0; position < 3; ++position)
        EXPECT_TRUE(batch->GetMenu()->GetMenuString(position, MF_BYPOSITION).startsWith(kMark)) << position;

    pickLanguage(q("English"), "eng.xml");
    EXPECT_EQ(batch->GetWindowText(), q("Batch Manager"));
}

} // namespace
