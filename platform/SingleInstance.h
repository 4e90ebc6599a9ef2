#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

// One running client per user session. The first process holds a lock file
// and listens on a local socket, both in the session's runtime folder
// (XDG_RUNTIME_DIR), so a client of the same user in another session neither
// holds this session's lock nor answers on its socket. A second start finds
// the lock taken, asks the first process to bring its main window to the
// front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;
    // True when this process is the first; false when another holds the lock
    // (that process has then been asked to come to the front).
    bool acquire();
signals:
    void raiseRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
