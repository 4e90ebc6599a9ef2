#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {
const QString kLink = QStringLiteral("シンボリックリンクです");
const QString kNotFolder = QStringLiteral("フォルダではありません");
const QString kMissing = QStringLiteral("フォルダがありません");
}

PrivateFolder::PrivateFolder(const QString& path, bool create)
    // A trailing separator would make the system resolve a link in the last
    // component even where it is told not to follow one.
    : m_path(QDir::cleanPath(path))
{
    open(create);
}

bool PrivateFolder::refusedWith(const PrivateFolder& parent)
{
    if (parent.isOpen())
        return false;
    m_state = parent.m_state;
    m_problem = parent.m_problem;
    m_path = parent.m_path;
    return true;
}

#ifdef Q_OS_UNIX

namespace {
const QString kNotOwn = QStringLiteral("本人の所有ではありません");
const QString kOthersWrite = QStringLiteral("本人以外も書き込めます");

// A name of its own for a file being written, in the same folder so that
// the rename replaces the old file in one step.
QString temporaryName(const QString& name)
{
    return QStringLiteral(".%1.%2").arg(name).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Empty when a folder or file opened without following links is the
// user's own and nobody else may write into it.
QString unsafeReason(const struct stat& st)
{
    if (st.st_uid != geteuid())
        return kNotOwn;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return kOthersWrite;
    return QString();
}

QByteArray nameBytes(const QString& name) { return QFile::encodeName(name); }
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PrivateFolder::open(bool create)
{
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT && create) {
        // The folder is made inside its parent as that parent was checked,
        // so nothing swapped in meanwhile can redirect it.
        const QFileInfo info(m_path);
        const PrivateFolder parent(info.path(), false);
        if (refusedWith(parent))
            return;
        const QByteArray name = nameBytes(info.fileName());
        if (::mkdirat(parent.m_fd, name.constData(), 0700) != 0 && errno != EEXIST) {
            m_problem = qt_error_string(errno);
            return;
        }
        m_fd = ::openat(parent.m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (m_fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            m_state = State::Missing;
            m_problem = kMissing;
        } else if (code == ELOOP || code == ENOTDIR) {
            // A link to a folder is refused as not a folder when it must be
            // one; which of the two it was shows only without following it.
            struct stat st { };
            const bool link = ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
            m_state = link ? State::Unsafe : State::Failed;
            m_problem = link ? kLink : kNotFolder;
        } else {
            m_problem = qt_error_string(code);
        }
        return;
    }
    struct stat st { };
    if (::fstat(m_fd, &st) != 0) {
        m_problem = qt_error_string(errno);
        return;
    }
    m_problem = unsafeReason(st);
    m_state = m_problem.isEmpty() ? State::Open : State::Unsafe;
}

PrivateFolder::Entry PrivateFolder::entry(const QString& name) const
{
    if (!isOpen())
        return Entry::None;
    struct stat st { };
    if (::fstatat(m_fd, nameBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Entry::None : Entry::Other;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() ? Entry::File : Entry::Other;
}

std::optional<QByteArray> PrivateFolder::read(const QString& name) const
{
    if (!isOpen())
        return std::nullopt;
    // Not blocking either: a pipe put there must not stop the program.
    const int fd = ::openat(m_fd, nameBytes(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
        QByteArray all;
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    bytes = all;
                break;
            }
            all.append(buffer, n);
        }
    }
    ::close(fd);
    return bytes;
}

bool PrivateFolder::write(const QString& name, const QByteArray& bytes, QString* error) const
{
    const QString target = QDir(m_path).filePath(name);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = target + QStringLiteral(": ") + why;
        return false;
    };
    if (!isOpen())
        return fail(m_problem);
    // A fresh name, created here and now: nothing planted in advance can
    // stand in its place.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 5; ++attempt) {
        temp = nameBytes(temporaryName(name));
        fd = ::openat(m_fd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(qt_error_string(errno));
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // On disk before it replaces the old file: a crash then leaves the old
    // file or the new one, never an empty one.
    ok = ok && ::fsync(fd) == 0;
    const int code = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::renameat(m_fd, temp.constData(), m_fd, nameBytes(name).constData()) == 0)
        return true;
    const int failure = ok ? errno : code;
    ::unlinkat(m_fd, temp.constData(), 0);
    return fail(qt_error_string(failure));
}

void PrivateFolder::remove(const QString& name) const
{
    if (entry(name) == Entry::File)
        ::unlinkat(m_fd, nameBytes(name).constData(), 0);
}

#else

PrivateFolder::~PrivateFolder() = default;

void PrivateFolder::open(bool create)
{
    QFileInfo info(m_path);
    if (info.isSymLink() || info.isJunction()) {
        m_state = State::Unsafe;
        m_problem = kLink;
        return;
    }
    if (!info.exists()) {
        if (!create) {
            m_state = State::Missing;
            m_problem = kMissing;
            return;
        }
        const PrivateFolder parent(info.path(), false);
        if (refusedWith(parent))
            return;
        if (!QDir(parent.path()).mkdir(info.fileName())) {
            m_problem = QStringLiteral("作成できません");
            return;
        }
        info.refresh();
    }
    if (!info.isDir()) {
        m_problem = kNotFolder;
        return;
    }
    m_state = State::Open;
}

PrivateFolder::Entry PrivateFolder::entry(const QString& name) const
{
    if (!isOpen())
        return Entry::None;
    const QFileInfo info(QDir(m_path).filePath(name));
    if (info.isSymLink() || info.isJunction() || info.isShortcut())
        return Entry::Other;
    if (!info.exists())
        return Entry::None;
    return info.isFile() ? Entry::File : Entry::Other;
}

std::optional<QByteArray> PrivateFolder::read(const QString& name) const
{
    if (entry(name) != Entry::File)
        return std::nullopt;
    QFile f(QDir(m_path).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool PrivateFolder::write(const QString& name, const QByteArray& bytes, QString* error) const
{
    const QString target = QDir(m_path).filePath(name);
    if (!isOpen()) {
        if (error)
            *error = target + QStringLiteral(": ") + m_problem;
        return false;
    }
    // A link is taken away first: the saved file would go to its target.
    if (entry(name) == Entry::Other && !QFile::remove(target)) {
        if (error)
            *error = target + QStringLiteral(": ") + kLink;
        return false;
    }
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = target + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

void PrivateFolder::remove(const QString& name) const
{
    if (entry(name) == Entry::File)
        QFile::remove(QDir(m_path).filePath(name));
}

#endif
