#pragma once
#include "MsgU.h"
#include "Session.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

// Shared fixture of the test executables: a real PostgreSQL database reached
// through the ODBC data source named by KORU_TEST_DSN, prepared by the setup
// tool, a private per-user folder, and a recorder that stands in for the
// message boxes.
//
// ADOCPOST connects as the windows' code does on a workstation: as the
// client's role (KORU_TEST_APPUSER, password KORU_TEST_APPPASS), which may only
// read and write rows. The setup tests connect it as the owner instead
// (postgres, password KORU_TEST_DBPASS). Fixtures (Exec, Scalar, Truncate)
// always run on a connection of their own as the owner, in the client's time
// zone, so they may create triggers, truncate and drop.
namespace TestDb {
enum class As { Client, Owner };
// Connects ADOCPOST and the fixtures' connection. Call from initTestCase.
void Init(As as = As::Client);
// (Re)connects ADOCPOST as the client's role.
void ConnectClient();
QString Dsn();
// The owner's password.
QString Password();
QString AppUser();
QString AppPassword();
// Gives the client's role its rights as the setup tool does, e.g. after a
// fixture created the nursing-care system's schema.
void GrantClientRights();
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
void LoginAs(const QString& userId, const QString& name = QStringLiteral("テスト医師"), int jtyp = 0, bool wok = true,
    bool sok = true, bool kok = true, bool mnt = true);
QString UserFolder();
// Writes to `folder` a copy of the suite's data source file (named by ODBCINI)
// with one more source `name`: the test data source with its line `setting`
// replaced by "setting=value". Returns the new file's path; empty when the
// suite's file is missing or has no test data source.
QString OdbcIniWithCopy(const QString& folder, const QString& name, const QString& setting, const QString& value);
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
    // Each question's default answer, in the order asked.
    QVector<Msg::Harmless> harmlessAnswers;
    // Runs while a question is open, before it is answered: what another
    // workstation does while the user reads it.
    std::function<void()> whileAsking;
    // Runs while any other box is open: what timers do meanwhile.
    std::function<void()> whileShowing;
    QStringList texts() const;
    QString last() const { return messages.isEmpty() ? QString() : messages.last().second; }
    void clear()
    {
        messages.clear();
        answers.clear();
        harmlessAnswers.clear();
    }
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
