#pragma once

#include "platform/ui/Window.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QFileDialog;
class QWidget;

namespace platform::ui {

// File dialog flags with their Windows numbers, as the callers pass them.
constexpr UINT OFN_READONLY = 0x00000001;
constexpr UINT OFN_OVERWRITEPROMPT = 0x00000002;
constexpr UINT OFN_HIDEREADONLY = 0x00000004;
constexpr UINT OFN_NOCHANGEDIR = 0x00000008;
constexpr UINT OFN_ENABLEHOOK = 0x00000020;
constexpr UINT OFN_ENABLETEMPLATE = 0x00000040;
constexpr UINT OFN_ALLOWMULTISELECT = 0x00000200;
constexpr UINT OFN_PATHMUSTEXIST = 0x00000800;
constexpr UINT OFN_FILEMUSTEXIST = 0x00001000;
constexpr UINT OFN_EXPLORER = 0x00080000;
constexpr UINT OFN_ENABLESIZING = 0x00800000;

// The open, save and folder dialogs over Qt's own (non-native) file dialog, so that option widgets
// can be added and the dialog read and changed while it is open. The filter is the "Desc|pattern|
// ...||" form; filter indices are 1-based. OFN_FILEMUSTEXIST applies to open dialogs only,
// OFN_OVERWRITEPROMPT to save dialogs, OFN_ALLOWMULTISELECT to open dialogs. Modal runs are
// answered by ModalScript in tests. GUI thread.
class FileDialog : public Window
{
public:
    enum class Mode { Open, Save, Folder };

    FileDialog(bool open, const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
               QWidget *parent = nullptr);
    FileDialog(Mode mode, const QString &defaultExt, const QString &fileName, UINT flags, const QString &filter,
               QWidget *parent = nullptr);
    ~FileDialog() override;

    // Before DoModal.
    void SetTitle(const QString &title) { m_title = title; }
    void SetInitialFolder(const QString &folder) { m_initialFolder = folder; }
    void SetInitialFileName(const QString &name) { m_fileName = name; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    void SetFlags(UINT flags) { m_flags = flags; }
    UINT GetFlags() const { return m_flags; }
    QString GetInitialFolder() const { return m_initialFolder; }
    QString GetInitialFileName() const { return m_fileName; }
    Mode GetMode() const { return m_mode; }

    // IDOK or IDCANCEL.
    int DoModal();

    // After DoModal (and live while open for the filter and the name).
    QString GetPathName() const { return m_paths.isEmpty() ? QString() : m_paths.front(); }
    QStringList GetPathNames() const { return m_paths; }
    QString GetFileName() const;
    QString GetFileExt() const;
    int GetFilterIndex() const { return m_filterIndex; }
    QStringList GetFilterDescriptions() const;
    QString GetDefaultExt() const { return m_defaultExt; }

    // While open.
    QString GetFileNameText() const;
    void SetFileNameText(const QString &text);
    // The description of the current file type, as its box shows it.
    QString GetCurrentFilterText() const;
    // Selects a type without running OnTypeChange.
    void SelectFilter(int index);
    void SetDefaultExt(const QString &ext);
    QString GetCurrentFolder() const;
    // A widget shown under the standard controls (taken over by the dialog window).
    void SetExtraWidget(QWidget *widget);
    QWidget *GetExtraWidget() const { return m_extra.data(); }
    QFileDialog *GetFileDialogWidget() const;
    bool IsModalRunning() const { return m_running; }
    // Ends a running dialog as OK with the current name (or the given paths), or as Cancel.
    void EndDialog(int code, const QStringList &paths = {});

protected:
    // After the dialog window exists and before it shows.
    virtual void OnInitDone() {}
    // The user chose another file type (not called for SelectFilter).
    virtual void OnTypeChange() {}
    virtual void OnFileNameChange() {}

private:
    struct Filter
    {
        QString description;
        QString patterns;
        QString qtFilter;
    };
    void parseFilter(const QString &filter);
    int indexOfQtFilter(const QString &selected) const;
    QStringList currentPaths() const;
    QString withDefaultExt(const QString &path) const;

    Mode m_mode;
    QString m_defaultExt;
    QString m_fileName;
    UINT m_flags;
    QString m_title;
    QString m_initialFolder;
    int m_filterIndex = 1;
    std::vector<Filter> m_filters;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_extra;
    QStringList m_paths;
    bool m_running = false;
    bool m_ended = false;
    bool m_selecting = false;
    int m_result = 2; // IDCANCEL
};

} // namespace platform::ui
