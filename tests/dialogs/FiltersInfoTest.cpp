// The filter information dialogs: the graph's filters with the last enumerated on top, Properties
// on the filter of the chosen row, the list as text on the clipboard and in a UTF-16LE file, and the
// component blocks.
#include "DialogsTestSupport.h"
#include "dialogs/CDialogFilterInformation.h"
#include "dialogs/CDialogShowFiltersInfo.h"
#include "platform/graph/BaseFilter.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"

#include "common/TestFiles.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace dialogs;
using namespace dialogs::test;
using namespace platform::ui;
using namespace platform::graph;

namespace {

// A filter without pins that notes when its property pages are asked for.
class PagesProbe : public BaseFilter
{
public:
    explicit PagesProbe(const CLSID &classId) : BaseFilter(classId) {}
    int pagesAsked = 0;
    int pinCount() override { return 0; }
    FilterPin *pin(int) override { return nullptr; }

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override
    {
        if (iid == IID_ISpecifyPropertyPages)
            ++pagesAsked;
        return BaseFilter::queryFilterInterface(iid, object);
    }
};

using clipwright::test::readFile;

QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

struct FiltersFixture : ::testing::Test
{
    platform::ComPtr<IGraphBuilder> graph;
    std::vector<PagesProbe *> probes; // owned by the graph
    CDialogShowFiltersInfo dialog;
    QTemporaryDir dir;

    void build(std::initializer_list<const char16_t *> names)
    {
        ASSERT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
        int n = 0;
        for (const char16_t *name : names) {
            const std::string id = "{5D1E0000-0000-0000-0000-00000000000" + std::to_string(++n) + "}";
            auto *probe = new PagesProbe(platform::Guid::fromString(id.c_str()));
            ASSERT_EQ(graph->AddFilter(probe, name), S_OK);
            probe->Release();
            probes.push_back(probe);
        }
        ASSERT_EQ(dialog.FillFromGraph(graph.get()), S_OK);
        ASSERT_TRUE(dialog.Create());
    }
    QTreeWidget &list() { return *dialog.List(); }
    QString cell(int row, int column) { return list().topLevelItem(row)->text(column); }
};

} // namespace

// Enumerated A, B, C: shown C 1, B 2, A 3; Properties on the row numbered 1 asks C for its pages.
TEST_F(FiltersFixture, LastEnumeratedFilterIsOnTop)
{
    build({u"A", u"B", u"C"});
    ASSERT_EQ(list().topLevelItemCount(), 3);
    ASSERT_EQ(list().columnCount(), 4);
    const char *names[] = {"C", "B", "A"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(r, 0), QString::number(r + 1));
        EXPECT_EQ(cell(r, 1), QString::fromLatin1(names[r]));
        // Unregistered classes: no module, so no version.
        EXPECT_EQ(cell(r, 2), QString());
        EXPECT_EQ(cell(r, 3), QString());
    }

    // No selection: Properties does nothing, and the menu shows it greyed.
    dialog.OnProperties();
    {
        ModalScript script;
        script.answerPopupMenu(0);
        Msg press{WindowHandle::of(list().viewport()), WM_RBUTTONDOWN, MK_RBUTTON, MAKEPOINTLPARAM(5, 300)};
        EXPECT_TRUE(dialog.PreTranslateMessage(press));
        EXPECT_EQ(script.asked().size(), 1u);
    }
    EXPECT_NE(dialog.ContextMenu()->GetMenuState(CDialogShowFiltersInfo::kProperties, MF_BYCOMMAND) & MF_GRAYED, 0u);
    for (PagesProbe *probe : probes)
        EXPECT_EQ(probe->pagesAsked, 0);

    // A right press on a row selects it before the menu opens, and Properties is then enabled.
    {
        ModalScript script;
        script.answerPopupMenu(CDialogShowFiltersInfo::kProperties);
        const QPoint onFirst = list().visualItemRect(list().topLevelItem(0)).center();
        Msg press{WindowHandle::of(list().viewport()), WM_RBUTTONDOWN, MK_RBUTTON, MAKEPOINTLPARAM(onFirst.x(), onFirst.y())};
        EXPECT_TRUE(dialog.PreTranslateMessage(press));
    }
    EXPECT_EQ(dialog.GetSelectedRow(), 0);
    EXPECT_EQ(dialog.ContextMenu()->GetMenuState(CDialogShowFiltersInfo::kProperties, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(probes[2]->pagesAsked, 1);
    EXPECT_EQ(probes[0]->pagesAsked + probes[1]->pagesAsked, 0);
    saveReview(dialog.GetWidget(), QStringLiteral("filters"));
}

// Copy All and Save All give every row as number, name, version, path, each followed by a tab, the
// row ended by CR LF; the file is UTF-16LE without a byte-order mark, written whole or not at all.
TEST_F(FiltersFixture, CopyAllAndSaveAll)
{
    build({u"Splitter Ä"});
    const QString row = QStringLiteral("1\tSplitter Ä\t\t\t\r\n");
    EXPECT_EQ(dialog.GetListText(), row);
    dialog.OnCopyAll();
    EXPECT_EQ(GetClipboardText(), row);

    const QString path = dir.filePath(QStringLiteral("filters.txt"));
    {
        ModalScript script;
        script.answerFileDialog({path});
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogShowFiltersInfo::kSaveAll, BN_CLICKED), 0);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("Filters"));
        EXPECT_TRUE(script.unanswered().empty());
    }
    EXPECT_EQ(readFile(path), utf16le(row));

    // A folder that does not exist: the error, and nothing written.
    {
        ModalScript script;
        script.answerFileDialog({dir.filePath(QStringLiteral("no/such/filters.txt"))});
        script.answerMessageBox(IDOK, QStringLiteral("Can't create file"));
        dialog.OnSaveAll();
        EXPECT_EQ(script.asked().size(), 2u);
        EXPECT_TRUE(script.unanswered().empty());
    }
}

TEST(FiltersInfo, EmptyOrMissingGraph)
{
    QTemporaryDir dir;
    CDialogShowFiltersInfo none;
    EXPECT_EQ(none.FillFromGraph(nullptr), E_POINTER);

    platform::ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
    CDialogShowFiltersInfo empty;
    ASSERT_EQ(empty.FillFromGraph(graph.get()), S_OK);
    ASSERT_TRUE(empty.Create());
    EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
    ASSERT_TRUE(SetClipboardText(QStringLiteral("before")));
    empty.OnCopyAll();
    EXPECT_EQ(GetClipboardText(), QString());
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    ModalScript script;
    script.answerFileDialog({path});
    empty.OnSaveAll();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
}

// Registered components show version, state and path; unregistered ones only their state. A block
// set twice keeps the second; indexes outside 0..99 are ignored.
TEST(FilterInformation, ComponentBlocks)
{
    SkinRoot skin;
    FakeMainView view;
    CDialogFilterInformation info(&view.window);
    info.AddFilter(0, QStringLiteral("Editing engine"), QStringLiteral("1.2.3.4"), QStringLiteral("/opt/cw/engine.so"));
    info.AddFilter(1, QStringLiteral("Old splitter"), QString(), QStringLiteral("/ignored"));
    info.AddFilter(2, QStringLiteral("first"), QString(), QString());
    info.AddFilter(2, QStringLiteral("Thumbnails"), QStringLiteral("5.6.7.8"), QStringLiteral("/opt/cw/thumbs.so"));
    info.AddFilter(100, QStringLiteral("beyond"), QStringLiteral("1"), QStringLiteral("/x"));
    info.AddFilter(-1, QStringLiteral("before"), QStringLiteral("1"), QStringLiteral("/x"));
    const QString expected = QStringLiteral(
        "Editing engine\r\nversion:\t1.2.3.4\r\nstate:\tregistered\r\npath:\t/opt/cw/engine.so\r\n\r\n"
        "Old splitter\r\nstate:\tnot registered\r\n\r\n"
        "Thumbnails\r\nversion:\t5.6.7.8\r\nstate:\tregistered\r\npath:\t/opt/cw/thumbs.so\r\n\r\n");
    EXPECT_EQ(info.GetText(), expected);
    ASSERT_TRUE(info.Create());
    EXPECT_EQ(info.TextBox()->toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(info.TextBox()->isReadOnly());
    EXPECT_EQ(info.GetWidget()->size(), QSize(337, 394));
    EXPECT_EQ(info.TextBox()->geometry(), QRect(10, 15, 317, 329));
    info.ShowWindow(true);
    saveReview(info.GetWidget(), QStringLiteral("filter_information"));
}

// A registered server path longer than 129 characters is read whole (no module there: no version).
TEST(FiltersInfo, LongRegisteredServerPath)
{
    QTemporaryDir dir;
    const QString user = platform::registry::userHiveFile();
    const QString machine = platform::registry::machineHiveFile();
    const QString path = QStringLiteral("/opt/") + QString(195, u'm') + QStringLiteral(".so");
    ASSERT_EQ(path.size(), 203);
    const char *classId = "{5D1E0000-0000-0000-0000-0000000000AA}";
    QFile hive(dir.filePath(QStringLiteral("machine.reg")));
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    hive.write("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\CLSID\\" + QByteArray(classId) +
               "\\InprocServer32]\n@=\"" + path.toUtf8() + "\"\n");
    hive.close();
    platform::registry::setHiveFiles(dir.filePath(QStringLiteral("user.reg")), hive.fileName());
    EXPECT_EQ(CDialogShowFiltersInfo::GetFilterPath(platform::Guid::fromString(classId)), path);
    EXPECT_EQ(CDialogShowFiltersInfo::GetFilterVersion(platform::Guid::fromString(classId)), QString());
    platform::registry::setHiveFiles(user, machine);
}
