/*
 * Runs tests against a PostgreSQL database over ODBC, keeping the tests' own traffic apart from
 * the client's. Fixture statements go through a connection of their own as postgres, while the
 * client's data module uses ADOCPOST, as the application user unless the owner is asked for. Init
 * sets up both and a temporary user folder, so it comes before the fixture helpers and
 * ConnectClient. The recorders stand in for the message and save dialogs while they live, and
 * OtherWorkstation adds a further session that can compete with the client's or end it.
 */
#include "TestDb.h"
#include "AppRole.h"
#include "KoruQuery.h"
#include "Schema.h"
#include "UntDM.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtTest>

namespace {
const QString kFixtures = QStringLiteral("KORU_FIXTURE");

// Returned by reference so that Init can fill it; the folder is deleted when the static is
// destroyed at program end.
std::unique_ptr<QTemporaryDir>& home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// With false, a closed connection is handed back closed instead of being opened, so openFixtures
// can set the login first.
QSqlDatabase fixtures() { return QSqlDatabase::database(kFixtures, false); }

void openFixtures()
{
    // Adding a name that exists would replace the connection and break queries still using it.
    if (!QSqlDatabase::contains(kFixtures))
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kFixtures);
    QSqlDatabase db = fixtures();
    if (db.isOpen())
        return;
    db.setDatabaseName(TestDb::Dsn());
    db.setUserName(QStringLiteral("postgres"));
    db.setPassword(TdmMAIN::QuoteOdbcValue(TestDb::Password()));
    if (!db.open())
        qFatal("fixture connection failed: %s", qPrintable(db.lastError().text()));
    // Dates written by fixtures read back as the same day on ADOCPOST; and a
    // fixture that would wait for a lock the client holds fails instead.
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(QTimeZone::systemTimeZoneId())));
    q.exec(QStringLiteral("SET lock_timeout = '20s'"));
}
}

QString TestDb::Dsn() { return qEnvironmentVariable("KORU_TEST_DSN", QStringLiteral("KoruTest")); }

QString TestDb::Password() { return qEnvironmentVariable("KORU_TEST_DBPASS"); }

QString TestDb::AppUser() { return qEnvironmentVariable("KORU_TEST_APPUSER", AppRole::DefaultName); }

QString TestDb::AppPassword() { return qEnvironmentVariable("KORU_TEST_APPPASS"); }

// Disconnecting first makes this work as a switch too, for example from the owner to the
// application user after Init(As::Owner).
void TestDb::ConnectClient()
{
    dmMAIN->Disconnect();
    dmMAIN->Connect(Dsn(), AppUser(), AppPassword());
}

void TestDb::GrantClientRights() { AppRole::GrantRights(AppUser(), kFixtures); }

// Writes the whole ODBC file plus a renamed copy of the test section with one setting changed, and
// returns its path, or a null string on failure. ODBCINI itself is left alone.
QString TestDb::OdbcIniWithCopy(const QString& folder, const QString& name, const QString& setting, const QString& value)
{
    QFile ini(qEnvironmentVariable("ODBCINI"));
    if (!ini.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(ini.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("[%1]").arg(Dsn()));
    if (start < 0)
        return QString();
    // The section runs to the next line starting with a bracket. In the last section nothing is
    // found, end is -1, and mid takes the rest of the text.
    const qsizetype end = text.indexOf(QStringLiteral("\n["), start + 1);
    QString section = text.mid(start, end < 0 ? -1 : end - start + 1).trimmed();
    section.replace(QStringLiteral("[%1]").arg(Dsn()), QStringLiteral("[%1]").arg(name));
    // Multiline mode makes ^ and $ match at each line, so only this setting's line changes. It
    // must be written without spaces around the equals sign; a setting the section lacks is not
    // added.
    const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(QRegularExpression::escape(setting)));
    section.replace(line, setting + QLatin1Char('=') + value);
    QFile own(folder + QStringLiteral("/odbc.ini"));
    if (!own.open(QIODevice::WriteOnly))
        return QString();
    own.write((text + QStringLiteral("\n") + section + QStringLiteral("\n")).toUtf8());
    return own.fileName();
}

QString TestDb::UserFolder() { return home() ? home()->path() : QString(); }

void TestDb::Init(As as)
{
    if (!home()) {
        // Done once per process and before the client connects, so settings and data go to the
        // temporary folder. Clearing appDataFolder drops a path worked out from the earlier
        // environment.
        home() = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", (home()->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home()->path() + QStringLiteral("/data")).toUtf8());
        G().appDataFolder.clear();
    }
    openFixtures();
    if (!dmMAIN)
        dmMAIN = new TdmMAIN;
    // An existing connection is kept whichever user it has, so `as` counts only when the client is
    // not connected.
    if (dmMAIN->Connected())
        return;
    if (as == As::Owner)
        dmMAIN->Connect(Dsn(), QStringLiteral("postgres"), Password());
    else
        ConnectClient();
}

void TestDb::Exec(const QString& sql)
{
    QSqlQuery q(fixtures());
    // QFAIL marks the test failed but returns only from this function; the calling test runs on.
    if (!q.exec(sql))
        QFAIL(qPrintable(QStringLiteral("fixture statement failed: %1\n%2").arg(sql, q.lastError().text())));
}

QVariant TestDb::Scalar(const QString& sql)
{
    QSqlQuery q(fixtures());
    // An invalid QVariant stands for both a failed query and one without rows.
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

bool TestDb::OpenOther(const QString& name)
{
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    other.setDatabaseName(Dsn());
    other.setUserName(QStringLiteral("postgres"));
    if (!Password().isEmpty())
        other.setPassword(TdmMAIN::QuoteOdbcValue(Password()));
    return other.open();
}

void TestDb::Truncate(const QStringList& tables)
{
    const QStringList& list = tables.isEmpty() ? Schema::TableNames() : tables;
    QStringList quoted;
    for (const QString& t : list)
        quoted << QStringLiteral("\"KORU\".\"%1\"").arg(t);
    // One statement for all tables, since PostgreSQL refuses to truncate a table that another one
    // references unless both are named together. It needs an exclusive lock, so a client
    // transaction still holding one of them makes it fail after the lock timeout.
    Exec(QStringLiteral("TRUNCATE ") + quoted.join(QStringLiteral(", ")));
}

void TestDb::LoginAs(const QString& userId, const QString& name, int jtyp, bool wok, bool sok, bool kok, bool mnt)
{
    LoginState& s = G().login;
    s.userId = userId;
    s.userName = name;
    s.jtyp = jtyp;
    s.wok = wok;
    s.sok = sok;
    s.kok = kok;
    s.mntflg = mnt;
}

MessageRecorder::MessageRecorder()
{
    // The presenter captures this object, and the destructor clears it without restoring an
    // earlier one, so recorders should not be nested.
    Msg::SetPresenter([this](Msg::Kind kind, const QString& text, Msg::Harmless harmless) {
        messages.append({kind, text});
        if (kind != Msg::Kind::Question) {
            if (whileShowing)
                whileShowing();
            return true;
        }
        // Filled for questions only, so its indexes follow the questions, not `messages`.
        harmlessAnswers.append(harmless);
        if (whileAsking)
            whileAsking();
        // Taken after whileAsking, which may still queue an answer. With answers {false}, the
        // first question gets false and later ones true.
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder() { Msg::SetPresenter({}); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.second;
    return out;
}

OtherWorkstation::OtherWorkstation() : m_name(QStringLiteral("OTHERWORKSTATION"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(TestDb::Dsn());
    db.setUserName(QStringLiteral("postgres"));
    db.setPassword(TestDb::Password());
    if (!db.open())
        qFatal("second connection failed: %s", qPrintable(db.lastError().text()));
    // A workstation of the same hospital: the same zone as this one.
    Exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(QTimeZone::systemTimeZoneId())));
}

OtherWorkstation::~OtherWorkstation()
{
    // The temporary handle is gone by the end of this statement, as removeDatabase expects no copy
    // of the connection in use.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

void OtherWorkstation::Exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql))
        QFAIL(qPrintable(QStringLiteral("statement of the other workstation failed: %1\n%2").arg(sql, q.lastError().text())));
}

void OtherWorkstation::DropClientConnection()
{
    // The client's own connection, not the fixture connection.
    QSqlQuery own(dmMAIN->ADOCPOST());
    // PG_BACKEND_PID names the process of the session that asks, so it has to run on ADOCPOST. The
    // client is not reconnected here.
    if (!own.exec(QStringLiteral("SELECT PG_BACKEND_PID()")) || !own.next())
        QFAIL(qPrintable(QStringLiteral("cannot read the client's server process: %1").arg(own.lastError().text())));
    const QVariant pid = own.value(0);
    // Waits until the process has ended, so the next statement finds it gone.
    Exec(QStringLiteral("SELECT PG_TERMINATE_BACKEND(%1, 10000)").arg(pid.toInt()));
}

SaveDialogRecorder::SaveDialogRecorder(const QString& answer)
{
    // Each request gets the same answer; `proposed` and `filter` keep the latest one's values.
    FileDlg::SetSavePresenter([this, answer](const QString&, const QString& p, const QString& f) {
        asked = true;
        proposed = p;
        filter = f;
        return answer;
    });
}

SaveDialogRecorder::~SaveDialogRecorder() { FileDlg::SetSavePresenter({}); }
