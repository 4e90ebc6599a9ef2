// The transaction guard on the shared connection: what it keeps, what it
// discards, and the connection it leaves behind, seen from a second
// connection as another workstation would see it.
#include "DbError.h"
#include "TestDb.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <optional>

Q_DECLARE_METATYPE(TransactionGuard::Mode)

namespace {
const QString kOther = QStringLiteral("KoruTestOther");

// Rows another workstation sees: only what was committed.
int CommittedRows()
{
    QSqlQuery q(QSqlDatabase::database(kOther));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM guard_probe")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A row written on the shared connection, inside whatever transaction it has
// open (the fixture connection would commit it at once).
void Insert(int n)
{
    QSqlQuery q(dmMAIN->ADOCPOST());
    if (!q.exec(QStringLiteral("INSERT INTO guard_probe VALUES (%1)").arg(n)))
        QFAIL(qPrintable(q.lastError().text()));
}
}

class TestTransactionGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        // A unique rule checked only at commit lets the server refuse a commit.
        TestDb::Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS guard_probe (n integer,"
                                    " CONSTRAINT guard_probe_n UNIQUE (n) DEFERRABLE INITIALLY DEFERRED)"));
        TestDb::Exec(QStringLiteral("GRANT SELECT, INSERT ON guard_probe TO \"%1\"").arg(TestDb::AppUser()));
        QVERIFY(TestDb::OpenOther(kOther));
    }
    void init() { TestDb::Exec(QStringLiteral("TRUNCATE guard_probe")); }

    // A guard inserts row 2, under an open transaction holding row 1 where
    // `outer` is set, and ends by commit, by the end of its scope or by an
    // error; `committed` is what another workstation sees before the outer
    // transaction ends.
    void guardKeepsOrDiscards_data()
    {
        QTest::addColumn<TransactionGuard::Mode>("mode");
        QTest::addColumn<bool>("outer");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("committed");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("plain, committed") << TransactionGuard::Mode::Plain << false << "commit" << 1 << false;
        QTest::newRow("plain, scope ended") << TransactionGuard::Mode::Plain << false << "scope" << 0 << false;
        QTest::newRow("plain, error") << TransactionGuard::Mode::Plain << false << "error" << 0 << false;
        QTest::newRow("join, commits the open one") << TransactionGuard::Mode::Join << true << "commit" << 2 << false;
        QTest::newRow("join, error discards the open one") << TransactionGuard::Mode::Join << true << "error" << 0 << false;
        QTest::newRow("join, none open") << TransactionGuard::Mode::Join << false << "commit" << 1 << false;
        QTest::newRow("busy, refused while one is open") << TransactionGuard::Mode::Busy << true << "busy" << 0 << true;
        QTest::newRow("busy, none open") << TransactionGuard::Mode::Busy << false << "commit" << 1 << false;
    }
    void guardKeepsOrDiscards()
    {
        QFETCH(TransactionGuard::Mode, mode);
        QFETCH(bool, outer);
        QFETCH(QString, ending);
        QFETCH(int, committed);
        QFETCH(bool, stillOpen);
        std::optional<TransactionGuard> open;
        if (outer) {
            open.emplace();
            Insert(1);
        }
        QString ended;
        try {
            TransactionGuard tx(mode);
            Insert(2);
            if (ending == QLatin1String("error"))
                throw DbError(QStringLiteral("EOleException"), QStringLiteral("失敗"));
            if (ending == QLatin1String("commit"))
                tx.commit();
            ended = ending;
        } catch (const TransactionBusy&) {
            ended = QStringLiteral("busy");
        } catch (const DbError&) {
            ended = QStringLiteral("error");
        }
        QCOMPARE(ended, ending);
        QCOMPARE(CommittedRows(), committed);
        QCOMPARE(dmMAIN->inTransaction(), stillOpen);
    }

    void refusedCommitLeavesTheConnectionUsable()
    {
        bool refused = false;
        try {
            TransactionGuard tx;
            Insert(1);
            Insert(1);
            tx.commit();
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(!dmMAIN->inTransaction());
        QCOMPARE(CommittedRows(), 0);
        // Outside any guard every statement stands on its own again.
        Insert(2);
        QCOMPARE(CommittedRows(), 1);
    }
};

QTEST_MAIN(TestTransactionGuard)
#include "test_transaction_guard.moc"
