/*
 * Provides a Windows-style registry on top of two .reg files: a user hive that can be changed and
 * a machine hive that is only read. One process-wide State, guarded by its mutex, holds both trees
 * and a table that maps handles to a root and a path. Reads go through readKey to the tree in
 * memory, while openKey first reloads a file whose stamp has changed. Changes go through
 * changeHive, which takes the file lock, refreshes the tree, applies the edit and replaces the
 * file. Handles hold paths and not pointers, so they outlast a reload of the tree.
 */
#include "Registry.h"

#include "HiveText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

using detail::RegKey;
using detail::RegValue;

namespace {

constexpr int kMaxKeyNameLength = 255;
constexpr int kMaxValueNameLength = 16383;
constexpr auto kLockTimeout = std::chrono::seconds(10);

// Identifies one state of a file. A file replaced by renaming normally gets another inode, which
// shows the change even if size and time are equal.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// If stat fails for whatever reason, the stamp says the file does not exist and its other fields
// stay zero.
FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.exists = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

struct Hive
{
    QString file;
    bool writable = false;
    QStringList rootNames;
    std::vector<std::unique_ptr<RegKey>> roots;
    bool loaded = false;
    bool unreadable = false; // exists but cannot be read: never written over
    FileStamp stamp;

    // A key that is neither of the first two is looked up as HKEY_CLASSES_ROOT. The result is null
    // when this hive lacks the root, so callers pick the hive with hiveOf first.
    RegKey *root(HKEY key) const
    {
        const char16_t *name = key == HKEY_CURRENT_USER    ? u"HKEY_CURRENT_USER"
                               : key == HKEY_LOCAL_MACHINE ? u"HKEY_LOCAL_MACHINE"
                                                           : u"HKEY_CLASSES_ROOT";
        for (const auto &r : roots) {
            if (r->name == QStringView(name))
                return r.get();
        }
        return nullptr;
    }

    void resetTree()
    {
        // This destroys the whole tree, so no RegKey pointer may be kept across a refresh.
        roots.clear();
        for (const QString &n : rootNames) {
            roots.push_back(std::make_unique<RegKey>());
            roots.back()->name = n;
        }
    }
};

struct OpenKey
{
    HKEY root;
    QStringList path;
};

struct State
{
    std::recursive_mutex mutex;
    bool filesChosen = false;
    Hive user;
    Hive machine;
    std::unordered_map<std::uint32_t, OpenKey> handles;
    std::uint32_t nextHandle = 1;
};

// Never destroyed: stores that close their keys during static destruction still find it.
State &state()
{
    static State *s = new State;
    return *s;
}

QString programFolder()
{
    // Qt knows the application folder only once the application object exists. Before that, the
    // link to the running executable is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void chooseFiles(State &s, const QString &userFile, const QString &machineFile)
{
    // Assigning fresh hives drops the loaded trees and stamps, so the next access reads the new
    // files. Open handles stay in the table and from then on resolve against the new trees.
    s.user = Hive();
    s.user.file = userFile;
    s.user.writable = true;
    s.user.rootNames = {QStringLiteral("HKEY_CURRENT_USER")};
    s.user.resetTree();
    s.machine = Hive();
    s.machine.file = machineFile;
    s.machine.rootNames = {QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_CLASSES_ROOT")};
    s.machine.resetTree();
    s.filesChosen = true;
}

void ensureFiles(State &s)
{
    // The paths are settled on first use, and files chosen earlier through setHiveFiles are kept.
    // Each public function that uses a hive must call this before touching it.
    if (!s.filesChosen) {
        chooseFiles(s,
                    QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Clipwright/user.reg"),
                    programFolder() + QStringLiteral("/machine.reg"));
    }
}

// An exclusive lock on "<file>.lock" beside the user hive, shared by every process.
class FileLock
{
public:
    explicit FileLock(const QString &hiveFile)
    {
        // The folder may not exist on a first run, and open does not create it.
        QDir().mkpath(QFileInfo(hiveFile).absolutePath());
        const QByteArray path = QFile::encodeName(hiveFile + QStringLiteral(".lock"));
        // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
        // could hold the lock after it was closed here.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + kLockTimeout;
        // The non-blocking form is polled every 5 ms so that the wait can end at kLockTimeout. An
        // error other than a busy lock or an interrupted call gives up at once, and held() then
        // reports false.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FileLock()
    {
        // The lock file itself stays on disk. Deleting it would let one process lock the old file
        // while another locks a new one of the same name.
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

std::vector<const RegKey *> rootsOf(const Hive &hive)
{
    std::vector<const RegKey *> out;
    for (const auto &r : hive.roots)
        out.push_back(r.get());
    return out;
}

bool writeHive(Hive &hive)
{
    QDir().mkpath(QFileInfo(hive.file).absolutePath());
    const QByteArray bytes = detail::formatHiveText(rootsOf(hive));
    // QSaveFile writes to a temporary file and renames it on commit, so a reader that takes no
    // lock finds either the old content or the new, not half of it.
    QSaveFile file(hive.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        hive.loaded = false; // the tree may hold a change the file does not: read it again
        return false;
    }
    // Recording the stamp of the file just written spares the next refresh from reading back what
    // is already in memory.
    hive.stamp = stampOf(hive.file);
    return true;
}

QString asideName(const QString &file)
{
    const QString base =
        file + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // If the name for this second is taken, -2, -3 and so on are tried until one is free, so an
    // earlier damaged copy is kept.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

// Reads the hive file when it changed since the last read. A damaged user file is renamed aside and
// what could be read is written back; lockHeld says whether the caller holds the file lock.
void refresh(Hive &hive, bool lockHeld)
{
    // The stamp is taken before reading. If the file changes in between, the stored stamp no
    // longer matches and the next refresh reads it again.
    const FileStamp now = stampOf(hive.file);
    if (hive.loaded && now == hive.stamp)
        return;
    hive.resetTree();
    hive.unreadable = false;
    hive.stamp = now;
    hive.loaded = true;
    // A missing file counts as an empty hive, not as an error; the first change creates it.
    if (!now.exists)
        return;
    QFile file(hive.file);
    if (!file.open(QIODevice::ReadOnly)) {
        // The tree is empty at this point, so writing it out would wipe a file that merely could
        // not be read. changeHive checks this flag.
        hive.unreadable = true;
        std::fprintf(stderr, "Clipwright: cannot read the registry file %s\n", qPrintable(hive.file));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    std::vector<RegKey *> roots;
    for (const auto &r : hive.roots)
        roots.push_back(r.get());
    const detail::ParseReport report = detail::parseHiveText(bytes, roots);
    if (!report.damaged)
        return;
    // The machine file is left as it is, and the keys and values that did parse are used.
    if (!hive.writable) {
        std::fprintf(stderr, "Clipwright: the registry file %s is damaged at line %d (%s); using what it holds\n",
                     qPrintable(hive.file), report.firstBadLine, qPrintable(report.problem));
        return;
    }
    // Another process may have repaired the file by now, so it is parsed again under the lock. The
    // caller must say when it already holds the lock: flock treats a second open of the same file
    // as a rival, and this process would wait for itself until the timeout.
    if (!lockHeld) {
        FileLock lock(hive.file);
        hive.loaded = false;
        if (lock.held())
            refresh(hive, true);
        else
            hive.unreadable = true; // cannot set the damaged file aside safely: touch nothing
        return;
    }
    // The file is no longer the one that was parsed, for example because a program that ignores
    // the lock wrote it. It is read again, so that only content found damaged is moved aside.
    if (stampOf(hive.file) != now) {
        hive.loaded = false;
        refresh(hive, true);
        return;
    }
    const QString aside = asideName(hive.file);
    if (!QFile::rename(hive.file, aside)) {
        // Without a saved copy the damaged file must stay untouched. The flag lasts until the
        // file's stamp changes or the hive is read again.
        hive.unreadable = true;
        std::fprintf(stderr, "Clipwright: the registry file %s is damaged and cannot be set aside\n",
                     qPrintable(hive.file));
        return;
    }
    std::fprintf(stderr, "Clipwright: the registry file %s is damaged at line %d (%s); kept as %s\n",
                 qPrintable(hive.file), report.firstBadLine, qPrintable(report.problem), qPrintable(aside));
    // What was salvaged becomes the new user file, while the renamed one keeps the full original
    // text.
    writeHive(hive);
}

bool isRoot(HKEY key)
{
    return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT;
}

Hive &hiveOf(State &s, HKEY root)
{
    return root == HKEY_CURRENT_USER ? s.user : s.machine;
}

// Control characters are kept out of names because the hive file has one entry per line and a line
// feed would break it.
bool hasControl(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool splitSubKey(const QString &subKey, QStringList *parts)
{
    parts->clear();
    QString path = subKey;
    if (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty())
        return true;
    *parts = path.split(u'\\');
    for (const QString &p : *parts) {
        if (p.isEmpty() || p.size() > kMaxKeyNameLength || hasControl(p))
            return false;
    }
    return true;
}

// The root and path a handle names.
LSTATUS pathOf(State &s, HKEY key, HKEY *root, QStringList *path)
{
    // The predefined roots are not in the handle table; they work without being opened.
    if (isRoot(key)) {
        *root = key;
        path->clear();
        return ERROR_SUCCESS;
    }
    const auto it = s.handles.find(static_cast<std::uint32_t>(key));
    if (it == s.handles.end())
        return ERROR_INVALID_HANDLE;
    *root = it->second.root;
    *path = it->second.path;
    return ERROR_SUCCESS;
}

// The root and path of a sub-key named relative to a handle.
LSTATUS subKeyPathOf(State &s, HKEY parent, const QString &subKey, HKEY *root, QStringList *path)
{
    if (LSTATUS rc = pathOf(s, parent, root, path); rc != ERROR_SUCCESS)
        return rc;
    QStringList parts;
    if (!splitSubKey(subKey, &parts))
        return ERROR_INVALID_PARAMETER;
    *path += parts;
    return ERROR_SUCCESS;
}

// A missing level gives null, as does a null start. An empty path returns the starting key.
RegKey *walk(RegKey *from, const QStringList &path)
{
    for (const QString &name : path) {
        if (!from)
            return nullptr;
        from = from->findSubKey(name);
    }
    return from;
}

// The key a handle names in the current tree.
LSTATUS resolve(State &s, HKEY key, RegKey **out)
{
    HKEY root;
    QStringList path;
    if (LSTATUS rc = pathOf(s, key, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    Hive &hive = hiveOf(s, root);
    // Reads through a handle do not check the file again once the tree is loaded. Another
    // process's changes show up after the next openKey or change here, so a series of enumKey
    // calls is not shifted by them midway.
    if (!hive.loaded)
        refresh(hive, false);
    *out = walk(hive.root(root), path);
    // The handle can be valid while its key is gone. As the path is looked up each time, the
    // handle works again if the key is recreated.
    return *out ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Runs a read on the key a handle names, under the registry's lock.
template <class Read>
LSTATUS readKey(HKEY key, Read &&read)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    RegKey *k = nullptr;
    if (LSTATUS rc = resolve(s, key, &k); rc != ERROR_SUCCESS)
        return rc;
    // The key reference is good only during this call, while the mutex is held, so the callbacks
    // copy out what they need.
    return read(*k);
}

HKEY newHandle(State &s, HKEY root, const QStringList &path)
{
    std::uint32_t id = s.nextHandle++;
    // Ids run from 1 to 0x7FFFFFFF and then start again at 1, so 0 is not handed out.
    if (s.nextHandle >= 0x80000000u)
        s.nextHandle = 1;
    s.handles[id] = {root, path};
    return HKEY{id};
}

// Applies a change to the user hive under the file lock, on the latest tree, and writes the file
// when the change reports it changed something.
template <class Change>
LSTATUS changeHive(State &s, HKEY root, Change &&change)
{
    // Everything outside HKEY_CURRENT_USER lives in the read-only machine hive, so it is refused
    // before a lock is taken.
    if (root != HKEY_CURRENT_USER)
        return ERROR_ACCESS_DENIED;
    Hive &hive = s.user;
    FileLock lock(hive.file);
    if (!lock.held())
        return ERROR_CANTWRITE;
    // The refresh must come after the lock: editing an older tree and writing it would undo what
    // another process saved in between.
    refresh(hive, true);
    if (hive.unreadable)
        return ERROR_ACCESS_DENIED;
    bool changed = false;
    const LSTATUS rc = change(hive, changed);
    // A failed or empty change leaves the file alone. If writing fails, writeHive marks the tree
    // for reloading, so the unsaved edit is dropped.
    if (rc == ERROR_SUCCESS && changed && !writeHive(hive))
        return ERROR_CANTWRITE;
    return rc;
}

} // namespace

LSTATUS openKey(HKEY parent, const QString &subKey, HKEY *result)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = kNullKey;
    HKEY root;
    QStringList path;
    if (LSTATUS rc = subKeyPathOf(s, parent, subKey, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    Hive &hive = hiveOf(s, root);
    // Opening a key is the point where reads pick up changes made by other processes.
    refresh(hive, false);
    if (!walk(hive.root(root), path))
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(s, root, path);
    return ERROR_SUCCESS;
}

LSTATUS createKey(HKEY parent, const QString &subKey, HKEY *result, bool *created)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = kNullKey;
    HKEY root;
    QStringList path;
    if (LSTATUS rc = subKeyPathOf(s, parent, subKey, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    bool made = false;
    const LSTATUS rc = changeHive(s, root, [&](Hive &hive, bool &changed) -> LSTATUS {
        // The walk starts at the root and creates each missing level, including the parent's own
        // path if it was deleted after its handle was opened.
        RegKey *key = hive.root(root);
        for (const QString &name : path) {
            RegKey *next = key->findSubKey(name);
            if (!next) {
                next = key->addSubKey(name);
                made = true;
            }
            key = next;
        }
        // If the key was already there nothing is written. Even so, the call went through
        // changeHive, so creating a key under a machine root is denied whether or not it exists.
        changed = made;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (created)
        *created = made;
    *result = newHandle(s, root, path);
    return ERROR_SUCCESS;
}

LSTATUS closeKey(HKEY key)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    if (isRoot(key))
        return ERROR_SUCCESS;
    // This forgets the handle and leaves the key alone. Closing a root succeeds without effect,
    // and closing the same handle twice gives ERROR_INVALID_HANDLE.
    return s.handles.erase(static_cast<std::uint32_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS queryInfoKey(HKEY key, std::uint32_t *subKeyCount, std::uint32_t *valueCount)
{
    return readKey(key, [&](const RegKey &k) {
        if (subKeyCount)
            *subKeyCount = static_cast<std::uint32_t>(k.subKeys.size());
        if (valueCount)
            *valueCount = static_cast<std::uint32_t>(k.values.size());
        return ERROR_SUCCESS;
    });
}

LSTATUS enumKey(HKEY key, std::uint32_t index, QString *name)
{
    return readKey(key, [&](const RegKey &k) {
        // Callers count up from 0 until ERROR_NO_MORE_ITEMS. Sub-keys come in name order, so
        // adding or deleting one during the loop shifts the indexes after it.
        if (index >= k.subKeys.size())
            return ERROR_NO_MORE_ITEMS;
        if (name)
            *name = k.subKeys[index]->name;
        return ERROR_SUCCESS;
    });
}

LSTATUS enumValue(HKEY key, std::uint32_t index, QString *name, std::uint32_t *type)
{
    return readKey(key, [&](const RegKey &k) {
        if (index >= k.values.size())
            return ERROR_NO_MORE_ITEMS;
        if (name)
            *name = k.values[index].name;
        if (type)
            *type = k.values[index].type;
        return ERROR_SUCCESS;
    });
}

LSTATUS queryValue(HKEY key, const QString &name, std::uint32_t *type, void *data, std::uint32_t *size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return readKey(key, [&](RegKey &k) {
        const RegValue *v = k.findValue(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        const auto needed = static_cast<std::uint32_t>(v->data.size());
        // Without a buffer the call reports the size needed, so a caller can ask first, allocate
        // and call again.
        if (!data) {
            if (size)
                *size = needed;
            return ERROR_SUCCESS;
        }
        // Nothing is copied when the buffer is short: for 10 bytes of data and a size of 4, size
        // becomes 10 and ERROR_MORE_DATA is returned.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, v->data.constData(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    });
}

LSTATUS setValue(HKEY key, const QString &name, std::uint32_t type, const void *data, std::uint32_t size)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    // A null data pointer is accepted with size 0 and stores an empty value. An empty name is
    // accepted too and means the key's default value.
    if ((size && !data) || name.size() > kMaxValueNameLength || hasControl(name))
        return ERROR_INVALID_PARAMETER;
    HKEY root;
    QStringList path;
    if (LSTATUS rc = pathOf(s, key, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    const QByteArray bytes(static_cast<const char *>(data), size);
    return changeHive(s, root, [&](Hive &hive, bool &changed) -> LSTATUS {
        RegKey *k = walk(hive.root(root), path);
        if (!k)
            return ERROR_KEY_DELETED;
        k->setValue(name, type, bytes);
        // Set without comparing old and new data, so each successful call rewrites the user file.
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS deleteValue(HKEY key, const QString &name)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    HKEY root;
    QStringList path;
    if (LSTATUS rc = pathOf(s, key, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    return changeHive(s, root, [&](Hive &hive, bool &changed) -> LSTATUS {
        RegKey *k = walk(hive.root(root), path);
        if (!k)
            return ERROR_KEY_DELETED;
        // Deleting a value that is not there returns ERROR_FILE_NOT_FOUND and writes nothing.
        changed = k->removeValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS deleteKey(HKEY parent, const QString &subKey)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    HKEY root;
    QStringList path, parts;
    if (LSTATUS rc = pathOf(s, parent, &root, &path); rc != ERROR_SUCCESS)
        return rc;
    // An empty sub-key name is refused, so neither a root nor the key behind the handle itself can
    // be deleted this way.
    if (!splitSubKey(subKey, &parts) || parts.isEmpty())
        return ERROR_INVALID_PARAMETER;
    const QString last = parts.takeLast();
    path += parts;
    return changeHive(s, root, [&](Hive &hive, bool &changed) -> LSTATUS {
        RegKey *k = walk(hive.root(root), path);
        RegKey *target = k ? k->findSubKey(last) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // Only a key without sub-keys can go, so a tree must be deleted from its leaves upward.
        // The key's values are removed with it.
        if (!target->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        changed = k->removeSubKey(last);
        return ERROR_SUCCESS;
    });
}

void setHiveFiles(const QString &userFile, const QString &machineFile)
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    // Nothing is read or checked here; the files are first looked at when a key is opened, read or
    // changed.
    chooseFiles(s, userFile, machineFile);
}

QString userHiveFile()
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    return s.user.file;
}

QString machineHiveFile()
{
    State &s = state();
    std::lock_guard guard(s.mutex);
    ensureFiles(s);
    return s.machine.file;
}

} // namespace platform::registry
