#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// A folder of the workstation user's own and the files in it, reached without
// following a symbolic link at any step the program controls. Whoever else can
// write into a folder can put a link where a file is expected, and a program
// that follows it overwrites or reads whatever the link points at; so a folder
// is used only when it is not a link itself, belongs to the user and nobody
// else may write into it, and a link found inside is never followed.
//
// On Windows the per-user folders are the user's own by their access lists; a
// link (or junction) is refused as on Linux, ownership is not checked.
class PrivateFolder {
public:
    enum class State {
        Open, // the folder may be used
        Missing, // there is no such folder (nor, when creating, its parent)
        Unsafe, // a link, not the user's own, or writable by others: refused
        Failed // it cannot be opened or created (see problem())
    };

    // Opens `path`, its last component without following a link. With
    // `create`, a missing folder is made, for its owner alone, when its
    // parent is a folder the user may use as well.
    PrivateFolder(const QString& path, bool create);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // Why the folder is not Open, as a short Japanese phrase for a message
    // ("シンボリックリンクです", "本人以外も書き込めます", …).
    QString problem() const { return m_problem; }
    // The folder the state is about: the parent when it was the parent that
    // kept a missing folder from being made.
    QString path() const { return m_path; }

    // What stands at `name` in the folder. A link, a folder or a file of
    // another user is Other, and is never opened.
    enum class Entry { None, File, Other };
    Entry entry(const QString& name) const;
    // The bytes of the user's own regular file `name`; nothing when there is
    // none or something else stands there.
    std::optional<QByteArray> read(const QString& name) const;
    // Writes `bytes` to a new file readable by its owner alone under a name
    // of its own and renames it to `name`, so a link standing at `name` is
    // replaced, never written through. False with `error` set on failure.
    bool write(const QString& name, const QByteArray& bytes, QString* error) const;
    // Removes `name` when it is the user's own regular file; anything else
    // (a link in particular) is left as it is.
    void remove(const QString& name) const;

private:
    void open(bool create);
    // Takes the state of a parent that keeps a missing folder from being
    // made; false when the parent may be used.
    bool refusedWith(const PrivateFolder& parent);
    QString m_path;
    State m_state = State::Failed;
    QString m_problem;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#endif
};
