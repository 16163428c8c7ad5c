/*
 * Names index files, finds and validates existing ones, opens one for reading and starts the
 * engine job that writes a new one. FindIndexFile asks ValidateIndex about each candidate; a full
 * validation uses a temporary CIndexEx and leaves the object's own reader alone. OpenIndexFile
 * validates first, then OpenIndex opens the file on the object's reader and fills the stored media
 * path and stream index that the getters return. CreateIndex is static and shares none of this
 * state: it hands the job to a new engine as parameters, the start parameter last.
 */
#include "MPEG2Helper.h"

#include "IndexFiles.h"
#include "IndexUi.h"

#include "core/ComponentLoader.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/ProfileParser.h"
#include "mediaindex/IndexFolder.h"
#include "platform/ui/FileDialog.h"

#include <QFileInfo>

using platform::ComPtr;
using platform::Variant;

namespace {

QString fileNameOf(const QString &path)
{
    // Both separators count, whichever comes last: "C:\clips/a.mpg" gives "a.mpg". With neither,
    // both searches give -1 and the whole text is kept.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

bool isAbsoluteStoredPath(const QString &path)
{
    // A colon in second place marks a drive path such as "C:\a.mpg".
    return path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':')) ||
           path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"));
}

// The size of a file opened for reading; 0 when it cannot be opened or is not a file.
std::int64_t sizeOf(const QString &path)
{
    return QFileInfo(path).isFile() ? GetFileSize64(path) : 0;
}

} // namespace

QString GetIndexFileName(const QString &mediaPath, bool inIndexFolder, bool withoutMediaExtension, int kind)
{
    const QString extension = kind == kIndexKindMpaidx ? QStringLiteral(".mpaidx") : QStringLiteral(".mlmix");
    // For "/v/a.mpg" the result beside the media is "/v/a.mpg.mlmix", or "/v/a.mlmix" without the
    // media extension.
    const QString base =
        withoutMediaExtension ? GetFolderPart(mediaPath) + GetFileNamePart(mediaPath, true) : mediaPath;
    QString name;
    if (!inIndexFolder) {
        name = base + extension;
    } else {
        const QString folder = mediaindex::GetIndexFolder();
        if (folder.isEmpty())
            return {};
        // Only the last part of the path is kept, so equally named media from different folders
        // map to the same name here.
        name = folder + QLatin1Char('/') + fileNameOf(base) + extension;
    }
    // An empty name means unusable to the callers: FindIndexFile skips it and TryCreateIndexFile
    // refuses it.
    return name.size() < media::kMaxIndexPath ? name : QString();
}

bool IsMlmixFile(const QString &path)
{
    return path.endsWith(QStringLiteral(".mlmix"), Qt::CaseSensitive);
}

void ShowCannotCreateFileMessage(const QString &path)
{
    const QString text =
        GetLocalizedString(QStringLiteral("spl_cantcreatefile"),
                           QStringLiteral("Korvane Clipwright cannot create file:")) +
        QLatin1Char('\n') + path + QLatin1Char('\n') +
        GetLocalizedString(QStringLiteral("spl_diskfull"),
                           QStringLiteral("May be the disk is full, write-protected, or damaged.")) +
        QLatin1Char('\n') +
        GetLocalizedString(QStringLiteral("spl_choosepath"), QStringLiteral("Please, choose other file path."));
    media::GetIndexUi().MessageBox(text, QStringLiteral("Korvane Clipwright"), MB_ICONEXCLAMATION);
}

QString ResolveStoredMediaPath(const QString &indexPath, const QString &storedPath)
{
    if (storedPath.isEmpty() || isAbsoluteStoredPath(storedPath))
        return storedPath;
    // Folders in a relative stored path are dropped: "sub/a.mpg" stored in "/idx/a.mlmix" becomes
    // "/idx/a.mpg". An index moved together with its media thus still finds it.
    return GetFolderPart(indexPath) + fileNameOf(storedPath);
}

MPEG2Helper::MPEG2Helper(const QString &componentsLocation, const QString &profile, HRESULT *result)
    : m_strComponentsLocation(componentsLocation), m_strProfile(profile)
{
    if (result)
        *result = S_OK;
    try {
        HRESULT created = S_OK;
        // If this throws, m_pIndex stays null, and OpenIndex then reports REGDB_E_CLASSNOTREG
        // instead of using a reader.
        m_pIndex = std::make_unique<CIndexEx>(ReaderModulePath(), &created);
    } catch (...) {
        if (result)
            *result = E_FAIL;
    }
}

MPEG2Helper::~MPEG2Helper()
{
    // The stream interface came from the index, so it is released before the index goes.
    m_pStreamIndex = nullptr;
    m_pIndex.reset();
}

QString MPEG2Helper::ReaderModulePath() const
{
    // The reader's module as the codec profile and the components location name it; empty asks
    // the reader factory for the program's own component.
    ProfileParser profile(m_strProfile);
    const CLSID reader = profile.GetComponentCLSID(ProfileParser::IndexReader, ProfileParser::Container, 0);
    return reader.isNull() ? QString() : GetComponentPathFromKey(m_strComponentsLocation, reader);
}

HRESULT MPEG2Helper::ValidateIndex(const QString &indexPath, int existenceOnly)
{
    // sizeOf gives 0 for a missing file, a folder and an empty file alike, so one test refuses
    // them all.
    if (sizeOf(indexPath) <= 0)
        return E_NOTIMPL;
    if (existenceOnly == 1)
        return S_OK;
    HRESULT hr = S_OK;
    std::unique_ptr<CIndexEx> index;
    try {
        index = std::make_unique<CIndexEx>(ReaderModulePath(), indexPath, &hr);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    // The stored path is resolved before the size check, since a relative one would otherwise be
    // looked up in the process's current folder.
    const QString mediaPath = ResolveStoredMediaPath(indexPath, index->GetMediaPath());
    if (sizeOf(mediaPath) <= 0)
        return E_NOTIMPL;
    if (!index->GetStreamIndex(0))
        return E_NOTIMPL;
    // The code that the CIndexEx constructor reported is passed on, so an index that met the
    // checks above may still be refused here.
    return hr;
}

HRESULT MPEG2Helper::FindIndexFile(const QString &mediaPath, QString *found, int existenceOnly)
{
    if (!found)
        return E_POINTER;
    found->clear();
    // The order is the preference: beside the media before the index folder, and the name with the
    // media extension before the one without.
    const QString candidates[] = {
        GetIndexFileName(mediaPath, false, false, kIndexKindMlmix),
        GetIndexFileName(mediaPath, false, true, kIndexKindMlmix),
        GetIndexFileName(mediaPath, true, false, kIndexKindMlmix),
        GetIndexFileName(mediaPath, true, true, kIndexKindMlmix),
    };
    for (const QString &candidate : candidates) {
        // The cheap tests come first; ValidateIndex may have to open the file. Only a plain S_OK
        // is accepted, not other success codes.
        if (!candidate.isEmpty() && QFileInfo::exists(candidate) && ValidateIndex(candidate, existenceOnly) == S_OK) {
            *found = candidate;
            break;
        }
    }
    return S_OK;
}

bool MPEG2Helper::IsIndexCurrent(const QString &mediaPath, const QString &indexPath, int existenceOnly)
{
    std::int64_t mediaTime = 0, indexTime = 0;
    if (!GetFileLastWriteTime(mediaPath, mediaTime) || !GetFileLastWriteTime(indexPath, indexTime))
        return false;
    if (existenceOnly == 1)
        return true;
    // The times must be equal; an index newer than its media counts as out of date just like an
    // older one.
    if (mediaTime != indexTime)
        return false;
    HRESULT hr = S_OK;
    // A second helper does the opening, so the index path, stored media path and stream index of
    // this object stay as they are.
    MPEG2Helper temporary(media::GetComponentsLocation(), m_strProfile, &hr);
    bool opened = false;
    (void)temporary.OpenIndexFile(indexPath, &opened);
    // Folders are ignored: a stored "/old/a.mpg" matches "/new/a.mpg", while "A.mpg" does not
    // match "a.mpg".
    return opened && fileNameOf(temporary.GetStoredMediaPath()) == fileNameOf(mediaPath);
}

HRESULT MPEG2Helper::OpenIndexFile(const QString &indexPath, bool *opened)
{
    if (opened)
        *opened = false;
    // Another extension is no failure: the result is S_OK with opened left false, so callers have
    // to look at opened as well.
    if (!IsMlmixFile(indexPath))
        return S_OK;
    const HRESULT hr = ValidateIndex(indexPath, 0);
    if (FAILED(hr))
        return hr;
    if (opened)
        *opened = true;
    // Held from setting the path to the end of the open, so that no other OpenIndexFile can change
    // the path in between. OpenIndex takes the same lock again, which is why the mutex is
    // recursive.
    std::lock_guard lock(m_lock);
    m_strIndexPath = indexPath;
    return OpenIndex();
}

HRESULT MPEG2Helper::OpenIndex()
{
    std::lock_guard lock(m_lock);
    IMIxReader2 *reader = m_pIndex ? m_pIndex->GetReader() : nullptr;
    // A missing reader is turned into a failure code, so it takes the same message and return as a
    // failed open.
    HRESULT hr =
        reader ? reader->Open(reinterpret_cast<const char16_t *>(m_strIndexPath.utf16())) : REGDB_E_CLASSNOTREG;
    if (FAILED(hr)) {
        media::GetIndexUi().MessageBox(QStringLiteral("Unable to open Index file"), QStringLiteral("Error"),
                                       MB_ICONEXCLAMATION);
        return hr;
    }
    QString stored;
    hr = reader->GetSourcePath(&stored);
    m_strStoredMediaPath = ResolveStoredMediaPath(m_strIndexPath, stored);
    const QString unreadable =
        GetLocalizedString(QStringLiteral("spl_err_read_index_file"), QStringLiteral("Unable to read Index file"));
    const QString caption = GetLocalizedString(QStringLiteral("spl_err_error"), QStringLiteral("Error"));
    if (FAILED(hr)) {
        media::GetIndexUi().MessageBox(unreadable, caption, MB_ICONEXCLAMATION);
        return hr;
    }
    // The old stream interface is let go before the reader is asked for the new one.
    m_pStreamIndex = nullptr;
    m_pStreamIndex = m_pIndex->GetStreamIndex(0);
    if (!m_pStreamIndex)
        media::GetIndexUi().MessageBox(unreadable, caption, MB_ICONEXCLAMATION);
    return hr;
}

// Creates and configures the engine, settles the output path, then starts. From the engine's
// creation on, the caller holds it even when the result is a failure or S_FALSE, in which case
// indexing was not started. The caller's indexPath changes only once a usable path is found.
HRESULT MPEG2Helper::CreateIndex(const QString &mediaPath, IEditEngineControlCB *callback, const QString &profile,
                                 QString *indexPath, ComPtr<IEditEngineControl> *engine, bool mpegAudio)
{
    if (!indexPath || !engine)
        return E_POINTER;
    HRESULT hr = media::CreateEditEngine(engine);
    if (FAILED(hr))
        return hr;
    const ComPtr<IModuleConfig> config = engine->as<IModuleConfig>(IID_IModuleConfig);
    if (!config)
        return E_FAIL;
    const Variant language(GetApplicationLanguageFilePath()), source(mediaPath), profileText(profile);
    (void)config->SetValue(&editengine::Param::LanguageFile, &language);
    (void)config->SetValue(&editengine::Param::Source, &source);
    const QString components = media::GetComponentsLocation();
    // With no key registered the parameter is left unset rather than set to an empty text.
    if (!components.isEmpty()) {
        const Variant location(components);
        (void)config->SetValue(&editengine::Param::ComponentsKey, &location);
    }
    (void)config->SetValue(&editengine::Param::ComponentProfile, &profileText);

    QString chosen = *indexPath;
    // A wished path that cannot be written is not an error; the default names are tried in its
    // place.
    if (chosen.isEmpty() || !media::TryCreateIndexFile(chosen)) {
        // MPEG audio has one place, the index folder, and gives up silently. Other media try
        // beside the file, then the index folder, and only then bother the user with a message and
        // a dialog.
        if (mpegAudio) {
            chosen = GetIndexFileName(mediaPath, true, false, kIndexKindMpaidx);
            if (!media::TryCreateIndexFile(chosen))
                return S_FALSE;
        } else {
            chosen = GetIndexFileName(mediaPath, false, false, kIndexKindMlmix);
            if (!media::TryCreateIndexFile(chosen)) {
                chosen = GetIndexFileName(mediaPath, true, false, kIndexKindMlmix);
                if (!media::TryCreateIndexFile(chosen)) {
                    ShowCannotCreateFileMessage(chosen);
                    chosen = AskIndexFileName(mediaPath);
                    if (chosen.isEmpty())
                        return S_FALSE;
                }
            }
        }
    }
    *indexPath = chosen;

    const Variant output(chosen);
    (void)config->SetValue(&editengine::Param::IndexOutput, &output);
    (void)(*engine)->SetCallback(callback);
    // Set last, so that source, profile, output path and callback are in place when the engine
    // begins. Of all the SetValue results only this one is returned.
    const Variant start(true);
    return config->SetValue(&editengine::Param::StartIndexing, &start);
}

QString MPEG2Helper::AskIndexFileName(const QString &mediaPath)
{
    const QString initial = GetIndexFileName(mediaPath, false, false, kIndexKindMlmix);
    // A label and its pattern are separated by a bar, and two bars close the list.
    const QString filter =
        GetLocalizedString(QStringLiteral("spl_mpeg2_index_files"), QStringLiteral("MPEG2 Index files")) +
        QStringLiteral(" (*.mlmix)|*.mlmix||");
    // Ends with a writable path or a cancel; after a refused choice the dialog opens again with
    // the same initial name.
    for (;;) {
        const QString chosen = media::GetIndexUi().AskSaveFileName(
            QStringLiteral(".mlmix"), initial,
            platform::ui::OFN_OVERWRITEPROMPT | platform::ui::OFN_HIDEREADONLY | platform::ui::OFN_ENABLESIZING,
            filter);
        if (chosen.isEmpty())
            return {};
        if (media::TryCreateIndexFile(chosen))
            return chosen;
        ShowCannotCreateFileMessage(chosen);
    }
}

HRESULT MPEG2Helper::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(this, iid, object, {{IID_IEditEngineControlCB, this}});
}
