/*
 * Keeps a run log as list rows and, while a log file is chosen, mirrors each new row into that
 * file. AddLine is the one way in: it builds the row, adds it, appends it to the file and widens
 * the rows when needed. The non-empty m_logFile is the whole "logging to file" state, read by the
 * menu's check mark, the toggle and AddLine alike. Menu choices and WM_COMMAND messages both end
 * in OnCommand, which calls the public methods, so code and menu behave the same. Changes that
 * concern the owner go out through PostOwner.
 */
#include "controls/CSkinLogView.h"

#include "controls/CommonMenu.h"
#include "controls/MenuIcons.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"

#include <QFile>
#include <QFontMetrics>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace controls {

using namespace platform::ui;

namespace {

// The tag brings its own separators on both sides, so AddLine can join stamp, tag and text without
// adding blanks. An unknown level, such as 0 from Clear, gets the bare " : ".
QString levelTag(int level)
{
    switch (level) {
    case 1:
        return GetLocalizedString("spl_log_error", " : [ERROR] : ");
    case 2:
        return GetLocalizedString("spl_log_starting", " : [STARTING] : ");
    case 3:
        return GetLocalizedString("spl_log_finished", " : [FINISHED] : ");
    case 4:
        return GetLocalizedString("spl_log_warning", " : [WARNING] : ");
    default:
        return QStringLiteral(" : ");
    }
}

QString logFileFilter()
{
    // Text and pattern alternate, separated by "|", and "||" ends the list; a translation has to
    // keep that structure.
    QString filter = QStringLiteral("Log file (*.log)|*.log|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    return filter;
}

} // namespace

QString FormatLogTime(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Pads with zeros to two digits: 7 becomes "07", 12 stays "12".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(d.year()) + u'.' + two(d.month()) + u'.' + two(d.day()) + u' ' + two(t.hour()) + u':' +
           two(t.minute()) + u':' + two(t.second());
}

// Every line is one row of the font's height, as wide as the widest line so far: the view never
// measures all lines again.
class CSkinLogView::Delegate : public QStyledItemDelegate
{
public:
    // The view is the QObject parent and so deletes the delegate; setItemDelegate alone doesn't
    // take ownership.
    explicit Delegate(CSkinLogView *view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Reads m_widest at the moment of the call, so a new width counts only once the view asks
        // again. The 10 and 2 pixels are added to the text's own size.
        return QSize(m_view->m_widest + 10, m_view->fontMetrics().height() + 2);
    }

private:
    CSkinLogView *m_view;
};

CSkinLogView::CSkinLogView(QWidget *parent) : QListWidget(parent)
{
    // Lets the view ask for one row's size and use it for all, which fits the delegate's answer
    // and keeps long logs cheap.
    setUniformItemSizes(true);
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    RegisterCommonMenu();
    m_menu = MenuResources::LoadMenu(IDR_COMMON_MENU);
    if (Menu *popup = GetContextMenu()) {
        // The strip's "save as" disk and its copy glyph.
        popup->SetMenuItemIcon(ID_LOG_SAVE_AS, MF_BYCOMMAND, MenuIconOfCell(4));
        popup->SetMenuItemIcon(ID_LOG_COPY, MF_BYCOMMAND, MenuIconOfCell(8));
    }
    // Needs the menu loaded above, because it takes each item's present text as the default.
    InitMenu();
    Attach(this);
}

CSkinLogView::~CSkinLogView() = default;

// Null when the menu resource didn't load; the callers here test for it.
Menu *CSkinLogView::GetContextMenu() const
{
    return m_menu ? m_menu->GetSubMenu(kLogWindowPopup) : nullptr;
}

QStringList CSkinLogView::GetLines() const
{
    QStringList lines;
    lines.reserve(count());
    for (int i = 0; i < count(); ++i)
        lines << item(i)->text();
    return lines;
}

// Returns S_OK even when the log file can't be opened: the row is in the view either way.
HRESULT CSkinLogView::AddLine(const QString &text, int level)
{
    QString cleaned = text;
    for (QChar &c : cleaned)
        if (c.unicode() < 0x20)
            c = u' ';
    const QString line = FormatLogTime() + levelTag(level) + cleaned;
    // The view follows the newest line, unless the user scrolled back to read an earlier one.
    const QScrollBar *bar = verticalScrollBar();
    // Must be read before addItem, which can raise the maximum and make a view at its end look
    // scrolled back. A hidden view has no reader to disturb, so it follows too.
    const bool following = !isVisible() || bar->value() >= bar->maximum();
    addItem(line);
    if (following)
        scrollToBottom();
    if (!m_logFile.isEmpty())
        AppendToLogFile(line);
    // Measures only the new line, so the cost of adding doesn't grow with the log.
    const int width = fontMetrics().horizontalAdvance(line);
    if (width > m_widest) {
        m_widest = width;
        // Uniform rows keep their measured size until the rows are laid out again.
        scheduleDelayedItemsLayout();
    }
    return S_OK;
}

// Opens and closes the file for each line, so no handle is held between lines and what was written
// is already there if the program ends abruptly. A missing file is created by the first append.
void CSkinLogView::AppendToLogFile(const QString &line)
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Reported once per chosen file, or a bad path would fill the program's log with one entry
        // per line. StartLogFile rearms it.
        if (!m_openFailureLogged) {
            m_openFailureLogged = true;
            g_Logger.Write(QStringLiteral("CSkinLogView::AddLine: can't open the log file ") + m_logFile +
                           QStringLiteral(": ") + file.errorString());
        }
        return;
    }
    // Opened without the Text flag, so the line end is a single "\n" on every platform.
    file.write((line + u'\n').toUtf8());
}

void CSkinLogView::Clear()
{
    clear();
    // Reset before AddLine, so that the "cleared" line sets the new width. That line also goes to
    // the log file, whose earlier content stays.
    m_widest = 0;
    (void)AddLine(GetLocalizedString("spl_log_cleared", "Log cleared."), 0);
}

HRESULT CSkinLogView::StartLogFile()
{
    // No overwrite question: the chosen file is appended to, never replaced.
    FileDialog dialog(false, GetLocalizedString("spl_log", "log"), GetLocalizedString("spl_runtimelog", "RunTimeLog"),
                      OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, logFileFilter(), this);
    // A cancelled dialog leaves a log file chosen earlier in use.
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return E_FAIL;
    m_logFile = dialog.GetPathName();
    m_openFailureLogged = false;
    PostOwner(1, 0);
    return S_OK;
}

// Forgetting the path is enough, as no file is open between lines. The message is posted even when
// no file was chosen.
void CSkinLogView::StopLogFile()
{
    m_logFile.clear();
    PostOwner(0, 0);
}

void CSkinLogView::OnWriteLogFile()
{
    if (!m_logFile.isEmpty())
        StopLogFile();
    else
        (void)StartLogFile();
}

HRESULT CSkinLogView::OnSaveLogAs()
{
    FileDialog dialog(false, GetLocalizedString("spl_log", "log"), GetLocalizedString("spl_log_noname", "Noname"),
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, logFileFilter(),
                      this);
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return E_FAIL;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // midway leaves an existing file as it was.
    QSaveFile file(dialog.GetPathName());
    if (!file.open(QIODevice::WriteOnly))
        return E_FAIL;
    QString text = GetLocalizedString("spl_log_file_title", "Korvane Clipwright's log file.") + u'\n';
    text += GetLocalizedString("spl_log_created_at", "Created at") + u' ' + FormatLogTime() + QStringLiteral("\n\n");
    for (int i = 0; i < count(); ++i)
        text += item(i)->text() + u'\n';
    file.write(text.toUtf8());
    // A failed write is remembered by QSaveFile and makes commit return false, so this one test
    // covers the write as well.
    return file.commit() ? S_OK : E_FAIL;
}

// Lines end in "\r\n", the clipboard's usual text line end on Windows, the last one included.
void CSkinLogView::CopyToClipboard()
{
    QString text;
    for (int i = 0; i < count(); ++i)
        text += item(i)->text() + QStringLiteral("\r\n");
    (void)SetClipboardText(text);
}

// Nothing is hidden here; the view stays as it is until the owner handles the message.
void CSkinLogView::OnHideLog()
{
    PostOwner(0, 1);
}

void CSkinLogView::InitMenu()
{
    Menu *popup = GetContextMenu();
    if (!popup)
        return;
    static const std::pair<UINT, const char *> kKeys[] = {
        {ID_LOG_SAVE_AS, "spl_save_log_as"},     {ID_LOG_WRITE_FILE, "spl_write_log_file"},
        {ID_LOG_COPY, "spl_copy_log_to_clipboard"}, {ID_LOG_HIDE, "spl_hide_log"},
        {ID_LOG_CLEAR, "spl_clear_log"}};
    for (const auto &[id, key] : kKeys)
        popup->SetMenuItemText(id, MF_BYCOMMAND,
                               GetLocalizedString(QString::fromLatin1(key), popup->GetMenuString(id, MF_BYCOMMAND)));
}

void CSkinLogView::PostOwner(WPARAM wParam, LPARAM lParam)
{
    // Without a parent, or when the parent has no Window, the message is dropped. Posting lets the
    // present call finish before the owner reacts.
    if (Window *owner = parentWidget() ? Window::FromWidget(parentWidget()) : nullptr)
        owner->PostMessage(WM_LOGWINDOW_CMD, wParam, lParam);
}

// True means the id was one of the log's own; WindowProc passes any other command on to the base
// class.
bool CSkinLogView::OnCommand(UINT id)
{
    switch (id) {
    case ID_LOG_SAVE_AS:
        (void)OnSaveLogAs();
        return true;
    case ID_LOG_WRITE_FILE:
        OnWriteLogFile();
        return true;
    case ID_LOG_COPY:
        CopyToClipboard();
        return true;
    case ID_LOG_HIDE:
        OnHideLog();
        return true;
    case ID_LOG_CLEAR:
        Clear();
        return true;
    default:
        return false;
    }
}

LRESULT CSkinLogView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        Menu *popup = GetContextMenu();
        if (!popup)
            return 0;
        // Set just before the menu opens, so the mark needs no update when logging starts or
        // stops.
        popup->CheckMenuItem(ID_LOG_WRITE_FILE, MF_BYCOMMAND | (m_logFile.isEmpty() ? MF_UNCHECKED : MF_CHECKED));
        QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A position of -1 means the menu was asked for by keyboard; it then opens at the view's
        // centre instead of at screen point (-1, -1).
        if (lParam == -1)
            at = mapToGlobal(rect().center());
        // The chosen id comes back as the result, and 0 means the menu was closed without a
        // choice.
        if (const UINT id = TrackPopupMenu(*popup, at, GetSafeHwnd(), true))
            OnCommand(id);
        return 0;
    }
    if (message == WM_COMMAND && OnCommand(LOWORD(wParam)))
        return 0;
    return Window::WindowProc(message, wParam, lParam);
}

} // namespace controls
