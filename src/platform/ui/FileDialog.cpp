/*
 * Runs an open, save or folder dialog on Qt's widget-based QFileDialog and keeps its outcome in
 * the object. DoModal builds the dialog from the stored settings, attaches it to the Window base,
 * blocks in exec, then copies out the result and destroys the window. While the window exists, the
 * name, folder and filter calls work on it; otherwise they use the stored fields. A run is
 * finished either by Qt, with the paths read from the widget, or by EndDialog, which stores them
 * itself; m_ended tells the two apart.
 */
#include "platform/ui/FileDialog.h"

#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/ModalHook.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

namespace platform::ui {

FileDialog::FileDialog(bool open, const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                       QWidget *parent)
    : FileDialog(open ? Mode::Open : Mode::Save, defaultExt, fileName, flags, filter, parent)
{}

FileDialog::FileDialog(Mode mode, const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
                       QWidget *parent)
    : m_mode(mode), m_defaultExt(defaultExt), m_fileName(fileName), m_flags(flags), m_parent(parent)
{
    parseFilter(filter);
}

FileDialog::~FileDialog() = default;

// "Text|*.txt;*.md|All|*||" becomes two filters, the first with the Qt form "Text (*.txt *.md)".
// The empty parts left by the closing bars are dropped first, and a last description without a
// pattern is ignored.
void FileDialog::parseFilter(const QString &filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.back().isEmpty())
        parts.pop_back();
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        Filter f;
        f.description = parts[i];
        f.patterns = parts[i + 1];
        QString patterns = f.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses; the box shows the description alone.
        f.qtFilter = f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
        m_filters.push_back(f);
    }
}

// Gives the 1-based index, or 0 for no match. If only the description is reported, two types
// sharing one resolve to the first.
int FileDialog::indexOfQtFilter(const QString &selected) const
{
    // Depending on the Qt version the dialog reports the full filter or the text its box shows.
    for (std::size_t i = 0; i < m_filters.size(); ++i)
        if (m_filters[i].qtFilter == selected || m_filters[i].description == selected)
            return static_cast<int>(i) + 1;
    return 0;
}

QStringList FileDialog::GetFilterDescriptions() const
{
    QStringList out;
    for (const Filter &f : m_filters)
        out << f.description;
    return out;
}

// Null while there is no window, which is how the accessors below choose between the live widget
// and the stored field.
QFileDialog *FileDialog::GetFileDialogWidget() const
{
    return qobject_cast<QFileDialog *>(GetWidget());
}

QString FileDialog::GetFileName() const
{
    return QFileInfo(GetPathName()).fileName();
}

QString FileDialog::GetFileExt() const
{
    // Takes what follows the last dot: "a.tar.gz" gives "gz".
    return QFileInfo(GetPathName()).suffix();
}

QString FileDialog::GetFileNameText() const
{
    if (QFileDialog *dlg = GetFileDialogWidget()) {
        // The name box is found by the object name Qt gives it inside QFileDialog; if it is not
        // found, the stored name is used.
        if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            return edit->text();
    }
    return m_fileName;
}

void FileDialog::SetFileNameText(const QString &text)
{
    if (QFileDialog *dlg = GetFileDialogWidget()) {
        if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            edit->setText(text);
            return;
        }
    }
    m_fileName = text;
}

QString FileDialog::GetCurrentFilterText() const
{
    if (m_filterIndex < 1 || m_filterIndex > static_cast<int>(m_filters.size()))
        return {};
    return m_filters[static_cast<std::size_t>(m_filterIndex - 1)].description;
}

void FileDialog::SelectFilter(int index)
{
    // An index out of range is ignored and the current type stays.
    if (index < 1 || index > static_cast<int>(m_filters.size()))
        return;
    m_filterIndex = index;
    if (QFileDialog *dlg = GetFileDialogWidget()) {
        // If Qt signals the change during this call, the handler in DoModal sees the flag and
        // skips OnTypeChange.
        m_selecting = true;
        dlg->selectNameFilter(m_filters[static_cast<std::size_t>(index - 1)].qtFilter);
        m_selecting = false;
    }
}

void FileDialog::SetDefaultExt(const QString &ext)
{
    m_defaultExt = ext;
    if (QFileDialog *dlg = GetFileDialogWidget())
        dlg->setDefaultSuffix(ext);
}

QString FileDialog::GetCurrentFolder() const
{
    if (QFileDialog *dlg = GetFileDialogWidget())
        return dlg->directory().absolutePath();
    return m_initialFolder;
}

void FileDialog::SetExtraWidget(QWidget *widget)
{
    // Kept even when no window exists yet, because DoModal calls this again with m_extra once it
    // does. The dialog then becomes the widget's parent and deletes it with itself, after which
    // the QPointer reads null.
    m_extra = widget;
    QFileDialog *dlg = GetFileDialogWidget();
    if (!dlg || !widget)
        return;
    // Goes in a new row below the existing ones, across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(dlg->layout()))
        grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
    else
        widget->setParent(dlg);
}

QString FileDialog::withDefaultExt(const QString &path) const
{
    // With "avi" as default, "clip" becomes "clip.avi", but "clip.v2" stays as it is, because "v2"
    // already counts as a suffix.
    if (m_mode == Mode::Folder || m_defaultExt.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + m_defaultExt;
}

// An absolute typed name wins over the current folder, since absoluteFilePath returns it
// unchanged. An empty name means the folder itself in Folder mode and no path in the others.
QStringList FileDialog::currentPaths() const
{
    const QString name = GetFileNameText();
    const QString folder = GetCurrentFolder();
    if (m_mode == Mode::Folder)
        return {name.isEmpty() ? folder : QDir(folder).absoluteFilePath(name)};
    if (name.isEmpty())
        return {};
    return {withDefaultExt(QDir(folder).absoluteFilePath(name))};
}

void FileDialog::EndDialog(int code, const QStringList &paths)
{
    QFileDialog *dlg = GetFileDialogWidget();
    // The first call in a run decides; later ones, and calls outside a run, do nothing.
    if (!m_running || m_ended || !dlg)
        return;
    // Set before the dialog closes, so that DoModal keeps the paths stored here instead of
    // replacing them with the widget's selection.
    m_ended = true;
    // Any code other than IDOK counts as Cancel.
    m_result = code == IDOK ? IDOK : IDCANCEL;
    if (m_result == IDOK) {
        m_paths.clear();
        const QString folder = GetCurrentFolder();
        for (const QString &p : paths)
            m_paths << withDefaultExt(QDir(folder).absoluteFilePath(p));
        if (m_paths.isEmpty())
            m_paths = currentPaths();
    }
    // The qualified call goes straight to QDialog, past QFileDialog's override and without its
    // accept(), whose checks on the name could keep the dialog open.
    dlg->QDialog::done(m_result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

int FileDialog::DoModal()
{
    // A nested call on a running object returns Cancel and leaves the first run alone.
    if (m_running)
        return IDCANCEL;
    const KeyboardReturnScope keyboard;
    auto *dlg = new QFileDialog(m_parent.data());
    // The name box and the grid layout used in this class exist only in Qt's own dialog, not in a
    // native one.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setOption(QFileDialog::HideNameFilterDetails);
    if (!m_title.isEmpty())
        dlg->setWindowTitle(m_title);
    switch (m_mode) {
    case Mode::Open:
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        // Multiple selection is tested first, so it applies whether or not OFN_FILEMUSTEXIST is
        // set; ExistingFiles itself requires the files to exist.
        if (m_flags & OFN_ALLOWMULTISELECT)
            dlg->setFileMode(QFileDialog::ExistingFiles);
        else
            dlg->setFileMode((m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        break;
    case Mode::Save:
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        // The flag and Qt's option have opposite senses: with OFN_OVERWRITEPROMPT set,
        // DontConfirmOverwrite is off and Qt asks.
        dlg->setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
        break;
    case Mode::Folder:
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    QStringList qtFilters;
    for (const Filter &f : m_filters)
        qtFilters << f.qtFilter;
    if (!qtFilters.isEmpty())
        dlg->setNameFilters(qtFilters);
    if (m_mode != Mode::Folder && !m_defaultExt.isEmpty())
        dlg->setDefaultSuffix(m_defaultExt);
    QString folder = m_initialFolder;
    QString name = m_fileName;
    // A name with a path overrides the initial folder: "/media/a.avi" gives folder "/media" and
    // name "a.avi".
    if (!name.isEmpty() && name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        folder = info.path();
        name = info.fileName();
    }
    if (!folder.isEmpty())
        dlg->setDirectory(folder);
    // Must precede the calls below, which reach the dialog through GetWidget. The signals are
    // connected after them, so filling in the starting values does not run the change hooks.
    AttachOwned(dlg);
    if (!name.isEmpty())
        SetFileNameText(name);
    if (m_filterIndex >= 1 && m_filterIndex <= static_cast<int>(m_filters.size()))
        SelectFilter(m_filterIndex);
    else
        m_filterIndex = m_filters.empty() ? 0 : 1;
    if (m_extra)
        SetExtraWidget(m_extra);

    // The dialog window is deleted later than this object may be (a run can end without its events
    // served, as when the program's loop was told to end), so what calls back into this object is
    // tied to the run instead.
    QObject run;
    // The index is updated before OnTypeChange runs, so an override already sees the new type.
    QObject::connect(dlg, &QFileDialog::filterSelected, &run, [this, dlg] {
        const int index = indexOfQtFilter(dlg->selectedNameFilter());
        if (index > 0)
            m_filterIndex = index;
        if (!m_selecting)
            OnTypeChange();
    });
    if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        QObject::connect(edit, &QLineEdit::textChanged, &run, [this] { OnFileNameChange(); });

    // Clears what an earlier run left, so the object can be run again. Starting from IDCANCEL
    // makes any end without an OK a cancel.
    m_running = true;
    m_ended = false;
    m_result = IDCANCEL;
    m_paths.clear();
    OnInitDone();

    if (ModalScript::mustNotBlock()) {
        ModalRequest request;
        request.kind = ModalRequest::Kind::FileDialog;
        request.caption = m_title;
        request.text = name;
        request.style = m_flags;
        request.filters = GetFilterDescriptions();
        request.filterIndex = m_filterIndex;
        request.initialFolder = folder;
        request.open = m_mode == Mode::Open;
        request.folder = m_mode == Mode::Folder;
        ModalScript::Answer answer;
        const bool scripted = ModalScript::current() && ModalScript::current()->take(request, &answer);
        // The zero timer fires once exec runs its event loop, so the answer reaches a dialog that
        // is already running. Without a scripted answer it cancels, or exec would wait for a user.
        QTimer::singleShot(0, &run, [this, scripted, answer] {
            if (!scripted) {
                EndDialog(IDCANCEL);
                return;
            }
            if (answer.fileAction) {
                // The action may drive this object and even call EndDialog itself; the call after
                // it is then ignored.
                const int code = answer.fileAction(*this);
                EndDialog(code);
                return;
            }
            // Only the stored index changes, without OnTypeChange; 0 keeps the current one.
            if (answer.filterIndex != 0)
                m_filterIndex = answer.filterIndex;
            EndDialog(answer.code, answer.paths);
        });
        dlg->exec();
    } else if (dlg->exec() == QDialog::Accepted && !m_ended) {
        // Reached when Qt accepted the dialog itself, so the paths and the type have yet to be
        // read from the widget.
        m_result = IDOK;
        m_paths = dlg->selectedFiles();
        const int index = indexOfQtFilter(dlg->selectedNameFilter());
        if (index > 0)
            m_filterIndex = index;
    }
    m_running = false;
    // Whatever is needed from the widget has to be copied out before this.
    DestroyWindow();
    return m_result;
}

} // namespace platform::ui
