#pragma once
#include "MsgU.h"
#include "Session.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QVariant>
#include <functional>
#include <memory>

// Shared fixture of the test executables: a real PostgreSQL database reached
// through the ODBC data source named by KORU_TEST_DSN (password in
// KORU_TEST_DBPASS), a private per-user folder, and a recorder that stands in
// for the message boxes.
namespace TestDb {
// Connects ADOCPOST and creates any missing table. Call from initTestCase.
void Init();
QString Dsn();
QString Password();
// Empties the given tables of schema KORU (all when empty).
void Truncate(const QStringList& tables = {});
// Runs one statement as it stands (fixtures only).
void Exec(const QString& sql);
// First column of the first row, as text.
QVariant Scalar(const QString& sql);
// Opens a second connection to the test database under `name`, as another
// workstation holds one; false when it cannot connect.
bool OpenOther(const QString& name);
// Logs a user in for the windows (no login window).
void LoginAs(const QString& userId, const QString& name = QStringLiteral("テスト医師"), int jtyp = 0,
             bool wok = true, bool sok = true, bool kok = true, bool mnt = true);
QString UserFolder();
}

// Another workstation: a connection of its own to the same data source, for
// statements that interleave with those of the windows under test.
class OtherWorkstation {
public:
    OtherWorkstation();
    ~OtherWorkstation();
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;
    // Runs one statement; a failure fails the test.
    void Exec(const QString& sql);
    // Ends the server process of this process's own connection, as a server
    // restart does to every workstation.
    void DropClientConnection();
private:
    QString m_name;
};

// Records every message box and answers questions from a queue (Yes when empty).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    QVector<QPair<Msg::Kind, QString>> messages;
    QVector<bool> answers;
    // Runs while a question is open, before it is answered: what another
    // workstation does while the user reads it.
    std::function<void()> whileAsking;
    QStringList texts() const;
    QString last() const { return messages.isEmpty() ? QString() : messages.last().second; }
    void clear() { messages.clear(); answers.clear(); }
};

// Stands in for the save dialog while it lives: records the proposed file
// name and filter and answers with `answer` (empty: cancelled).
class SaveDialogRecorder {
public:
    explicit SaveDialogRecorder(const QString& answer);
    ~SaveDialogRecorder();
    QString proposed;
    QString filter;
    bool asked = false;
};
