/*
 * Makes a file dialog start in the folder last used under a given settings key and stores the new
 * folder after a choice. The constructor reads the stored folder and applies it to the initial
 * folder or file name before the dialog runs; DoModal runs the base dialog and passes the first
 * chosen path to SaveFolder. An empty section or key turns the remembering off.
 */
#include "dialogs/CDialogSeparateInitialPath.h"

#include "core/CSettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

// Remembered folders are read into a buffer of this many characters; a longer one is not used.
constexpr std::uint32_t kFolderBufferChars = 1000;

QString withoutTrailingSlash(QString folder)
{
    // The size test keeps the root folder "/" from being cut down to an empty string.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

CDialogSeparateInitialPath::CDialogSeparateInitialPath(bool open, const QString &defaultExt, const QString &fileName,
                                                       UINT flags, const QString &filter, QWidget *parent,
                                                       const QString &section, const QString &key)
    : FileDialog(open, defaultExt, fileName, flags, filter, parent), m_strSection(section), m_strKey(key)
{
    InitFromStoredFolder();
}

QString CDialogSeparateInitialPath::GetStoredFolder() const
{
    if (m_strSection.isEmpty() || m_strKey.isEmpty())
        return QString();
    std::array<char16_t, kFolderBufferChars> buffer{};
    std::uint32_t chars = kFolderBufferChars;
    const QString path = QStringLiteral("HKEY_CURRENT_USER\\") + m_strSection + QLatin1Char('\\') + m_strKey;
    if (!globalSettingsStore().GetString(path, buffer.data(), &chars))
        return QString();
    // No length is passed, so the text ends at the first zero character of the buffer.
    const QString folder = QString::fromUtf16(buffer.data());
    // A folder that is gone (or was never one) leaves the default folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

void CDialogSeparateInitialPath::InitFromStoredFolder()
{
    if (m_strSection.isEmpty() || m_strKey.isEmpty())
        return;
    m_strStoredFolder = GetStoredFolder();
    const QString name = GetInitialFileName();
    if (name.isEmpty()) {
        SetInitialFolder(m_strStoredFolder);
        return;
    }
    // A name that already carries a folder wins over the remembered one.
    if (name.contains(QLatin1Char('/')))
        return;
    // A bare name: in the remembered folder, or left bare (the dialog's default folder).
    if (m_strStoredFolder.isEmpty())
        return;
    // The test avoids a doubled slash: "/home/a" and "clip.avi" give "/home/a/clip.avi", while the
    // root "/" gives "/clip.avi".
    const QString separator = m_strStoredFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    SetInitialFileName(m_strStoredFolder + separator + name);
}

void CDialogSeparateInitialPath::SetFolderWhenNoneRemembered(const QString &folder)
{
    // A remembered folder has priority, so this call changes nothing once InitFromStoredFolder or
    // SaveFolder has set one.
    if (!m_strStoredFolder.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString name = GetInitialFileName();
    if (name.isEmpty()) {
        SetInitialFolder(folder);
        return;
    }
    if (name.contains(QLatin1Char('/')))
        return;
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    SetInitialFileName(folder + separator + name);
}

void CDialogSeparateInitialPath::SaveFolder(const QString &path)
{
    if (m_strSection.isEmpty() || m_strKey.isEmpty() || path.isEmpty())
        return;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    // A file directly under the root has its slash at 0, where left(0) would give an empty folder.
    // "/a//c.txt" cuts to "/a/" and then to "/a".
    const QString folder = withoutTrailingSlash(slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\") + m_strSection + QLatin1Char('\\') + m_strKey;
    // The member follows the store: after a failed write it still holds the folder that was
    // remembered before.
    if (globalSettingsStore().SetString(key, folder))
        m_strStoredFolder = folder;
}

int CDialogSeparateInitialPath::DoModal()
{
    const QString currentDirectory = QDir::currentPath();
    const int result = FileDialog::DoModal();
    if (result != IDCANCEL) {
        const QStringList paths = GetPathNames();
        if (!paths.isEmpty())
            SaveFolder(paths.front());
    }
    // Put back after a cancel as well, since browsing in the dialog may have moved the process to
    // another directory.
    QDir::setCurrent(currentDirectory);
    return result;
}
