#include "TestDb.h"
#include "KoruQuery.h"
#include "Schema.h"
#include "UntDM.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
std::unique_ptr<QTemporaryDir>& home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}

QString TestDb::Dsn()
{
    return qEnvironmentVariable("KORU_TEST_DSN", QStringLiteral("KoruTest"));
}

QString TestDb::Password()
{
    return qEnvironmentVariable("KORU_TEST_DBPASS");
}

QString TestDb::UserFolder()
{
    return home() ? home()->path() : QString();
}

void TestDb::Init()
{
    if (!home()) {
        home() = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", (home()->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home()->path() + QStringLiteral("/data")).toUtf8());
        G().appDataFolder.clear();
    }
    if (!dmMAIN)
        dmMAIN = new TdmMAIN;
    if (!dmMAIN->Connected())
        dmMAIN->Connect(Dsn(), Password());
    Schema::CreateMissing();
}

void TestDb::Exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOCPOST")));
    if (!q.exec(sql))
        QFAIL(qPrintable(QStringLiteral("fixture statement failed: %1\n%2").arg(sql, q.lastError().text())));
}

QVariant TestDb::Scalar(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOCPOST")));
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
    Msg::SetPresenter([this](Msg::Kind kind, const QString& text) {
        messages.append({kind, text});
        if (kind != Msg::Kind::Question)
            return true;
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    Msg::SetPresenter({});
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.second;
    return out;
}

SaveDialogRecorder::SaveDialogRecorder(const QString& answer)
{
    FileDlg::SetSavePresenter([this, answer](const QString&, const QString& p, const QString& f) {
        asked = true;
        proposed = p;
        filter = f;
        return answer;
    });
}

SaveDialogRecorder::~SaveDialogRecorder()
{
    FileDlg::SetSavePresenter({});
}
