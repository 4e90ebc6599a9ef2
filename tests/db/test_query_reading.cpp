// How the query layer reads: long results through cursors of its own, a
// batch at a time, inside their own transaction or the caller's; and values
// come back exactly as they were sent, whatever characters they hold.
#include "DbError.h"
#include "KoruQuery.h"
#include "StatementPlans.h"
#include "TestDb.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <optional>

namespace {
// The numbers 1..rows, read through a cursor `batch` rows at a time.
void Numbers(TKoruQuery& q, int rows, int batch)
{
    q.Add(QStringLiteral("SELECT N, 'row ' || N AS T FROM GENERATE_SERIES(1, :ROWS) AS G(N) ORDER BY N"));
    q.ParamInt(QStringLiteral("ROWS"), rows);
    q.ReadInBatches(batch);
}

const QString kOther = QStringLiteral("KoruTestOther");

// Whether the server holds a transaction open on the shared connection, as
// another connection sees it.
bool ServerInTransaction()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT PG_BACKEND_PID() AS PID"));
    q.Open();
    const int pid = q.AsInteger(QStringLiteral("PID"));
    q.Close();
    QSqlQuery other(QSqlDatabase::database(kOther));
    if (!other.exec(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid)) || !other.next())
        return true;
    return other.value(0).toString() != QLatin1String("idle");
}

// The server ends the shared connection's session, as a restart would.
bool EndOwnSession()
{
    TKoruQuery pid;
    pid.Add(QStringLiteral("SELECT PG_BACKEND_PID() AS PID"));
    pid.Open();
    QSqlQuery other(QSqlDatabase::database(kOther));
    const bool ended = other.exec(QStringLiteral("SELECT PG_TERMINATE_BACKEND(%1)").arg(pid.AsInteger(QStringLiteral("PID"))));
    pid.Close();
    QTest::qWait(100);
    return ended;
}
}

class TestQueryReading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS reading_probe (t text)"));
        TestDb::Exec(QStringLiteral("GRANT SELECT, INSERT, DELETE ON reading_probe TO \"%1\"").arg(TestDb::AppUser()));
        QVERIFY(TestDb::OpenOther(kOther));
    }

    // Every row once, in order, whether read by batches or row by row, for
    // results shorter than, equal to and longer than a batch, and inside a
    // transaction the caller holds open.
    void cursorGivesEveryRowOnce_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("batch");
        QTest::addColumn<bool>("byBatches");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("none") << 0 << 3 << true << false;
        QTest::newRow("fewer than a batch") << 2 << 3 << true << false;
        QTest::newRow("exactly two batches") << 6 << 3 << true << false;
        QTest::newRow("several batches, row by row") << 10 << 3 << false << false;
        QTest::newRow("several batches, by larger batches") << 10 << 3 << true << false;
        QTest::newRow("in the caller's transaction") << 10 << 3 << false << true;
    }
    void cursorGivesEveryRowOnce()
    {
        QFETCH(int, rows);
        QFETCH(int, batch);
        QFETCH(bool, byBatches);
        QFETCH(bool, inTransaction);
        std::optional<TransactionGuard> tx;
        if (inTransaction)
            tx.emplace();
        QVector<int> seen;
        {
            TKoruQuery q;
            Numbers(q, rows, batch);
            q.Open();
            if (byBatches) {
                while (!q.Eof())
                    for (const QVector<QVariant>& row : q.FetchBatch(4).rows)
                        seen << row[0].toInt();
            } else {
                for (; !q.Eof(); q.Next()) {
                    QCOMPARE(q.AsString(QStringLiteral("T")), QStringLiteral("row %1").arg(q.AsInteger(QStringLiteral("N"))));
                    seen << q.AsInteger(QStringLiteral("N"));
                }
            }
        }
        QVector<int> expected;
        for (int n = 1; n <= rows; ++n)
            expected << n;
        QCOMPARE(seen, expected);
        // The caller's transaction is still the caller's, and usable.
        QCOMPARE(dmMAIN->inTransaction(), inTransaction);
        if (tx) {
            TKoruQuery w;
            w.Add(QStringLiteral("INSERT INTO reading_probe VALUES ('in')"));
            w.ExecSQL();
            tx->rollback();
        }
        QVERIFY(!ServerInTransaction());
    }

    // A cursor left before its end, or whose statement fails, leaves no
    // transaction behind: the next one begins and commits as usual.
    void cursorLeftEarlyOrFailingEndsItsTransaction()
    {
        {
            TKoruQuery q;
            Numbers(q, 10, 3);
            q.Open();
            q.Next();
            QVERIFY(dmMAIN->inTransaction());
            QVERIFY(ServerInTransaction());
        }
        QVERIFY(!dmMAIN->inTransaction());
        QVERIFY(!ServerInTransaction());
        {
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT 1 / (N - 5) AS X FROM GENERATE_SERIES(1, 10) AS G(N)"));
            q.ReadInBatches(2);
            bool failed = false;
            try {
                q.Open();
                while (!q.Eof())
                    q.FetchBatch(100);
            } catch (const DbError&) {
                failed = true;
            }
            QVERIFY(failed);
        }
        QVERIFY(!dmMAIN->inTransaction());
        TransactionGuard tx;
        TKoruQuery w;
        w.Add(QStringLiteral("INSERT INTO reading_probe VALUES ('after')"));
        w.ExecSQL();
        tx.commit();
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM reading_probe WHERE t = 'after'")).toInt(), 1);
        TestDb::Exec(QStringLiteral("DELETE FROM reading_probe"));
    }

    // A statement run again is taken prepared from its last run, with only
    // this run's values: one left unset is NULL, not the last run's.
    void statementsStayPreparedWithFreshValues()
    {
        const QString sql = QStringLiteral("SELECT CAST(:V AS INTEGER) AS V /* kept probe */");
        for (int v : {7, 8, -1}) {
            TKoruQuery q;
            q.Add(sql);
            if (v >= 0)
                q.ParamInt(QStringLiteral("V"), v);
            q.Open();
            if (v >= 0)
                QCOMPARE(q.AsInteger(QStringLiteral("V")), v);
            else
                QVERIFY(q.IsNull(QStringLiteral("V")));
        }
        TKoruQuery count;
        count.Add(QStringLiteral("SELECT COUNT(*) AS N FROM PG_PREPARED_STATEMENTS WHERE STATEMENT LIKE '%kept' || ' probe%'"));
        count.Open();
        QCOMPARE(count.AsInteger(QStringLiteral("N")), 1);
    }

    // A kept statement whose table was dropped and made anew with another
    // shape, or whose session the server ended, runs again as written, on
    // its own and inside a transaction that then goes on.
    void keptStatementsSurviveChangesAndLostSessions()
    {
        const auto remake = [](const QString& columns) {
            TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS kept_probe"));
            TestDb::Exec(QStringLiteral("CREATE TABLE kept_probe (%1)").arg(columns));
            TestDb::Exec(QStringLiteral("INSERT INTO kept_probe (a) VALUES (1)"));
            TestDb::Exec(QStringLiteral("GRANT SELECT, INSERT ON kept_probe TO \"%1\"").arg(TestDb::AppUser()));
        };
        const auto columnsRead = [] {
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT * FROM kept_probe WHERE a = :A"));
            q.ParamInt(QStringLiteral("A"), 1);
            q.Open();
            return q.FetchAll().fields.size();
        };
        remake(QStringLiteral("a int"));
        QCOMPARE(columnsRead(), qsizetype(1));
        remake(QStringLiteral("a int, b text"));
        QCOMPARE(columnsRead(), qsizetype(2));
        {
            TransactionGuard tx;
            remake(QStringLiteral("a int, b text, c date"));
            QCOMPARE(columnsRead(), qsizetype(3));
            TKoruQuery w;
            w.Add(QStringLiteral("INSERT INTO kept_probe (a) VALUES (2)"));
            w.ExecSQL();
            tx.commit();
        }
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM kept_probe")).toInt(), 2);

        QVERIFY(EndOwnSession());
        QCOMPARE(columnsRead(), qsizetype(3));
        TestDb::Exec(QStringLiteral("DROP TABLE kept_probe"));
    }

    // Inside a scope of keyed reads a kept statement is planned once for all
    // its values; outside (and after the outermost nested scope ends) every
    // run is planned for its own. A session lost inside the scope comes back
    // planning every run, and the scope's end does not fail.
    void keyedReadsPlanOnceInTheirScope()
    {
        const QString sql = QStringLiteral("SELECT CAST(:V AS INTEGER) + 1 AS V /* keyed probe */");
        const auto run = [&sql](int v) {
            TKoruQuery q;
            q.Add(sql);
            q.ParamInt(QStringLiteral("V"), v);
            q.Open();
            QCOMPARE(q.AsInteger(QStringLiteral("V")), v + 1);
        };
        // Generic and custom plans made so far for the probe statement.
        const auto plans = [] {
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT GENERIC_PLANS AS G, CUSTOM_PLANS AS C FROM PG_PREPARED_STATEMENTS"
                                 " WHERE STATEMENT LIKE '%keyed' || ' probe%'"));
            q.Open();
            return q.Eof() ? qMakePair(0, 0) : qMakePair(q.AsInteger(QStringLiteral("G")), q.AsInteger(QStringLiteral("C")));
        };
        const auto mode = [] {
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT CURRENT_SETTING('plan_cache_mode') AS M"));
            q.Open();
            return q.AsString(QStringLiteral("M"));
        };
        run(1);
        QCOMPARE(plans(), qMakePair(0, 1));
        {
            KeyedReads outer;
            {
                KeyedReads inner;
                run(2);
                run(3);
            }
            QCOMPARE(mode(), QStringLiteral("force_generic_plan"));
            run(4);
        }
        // One plan made without values served the three runs in the scope.
        QCOMPARE(plans(), qMakePair(3, 1));
        QCOMPARE(mode(), QStringLiteral("force_custom_plan"));
        run(5);
        QCOMPARE(plans(), qMakePair(3, 2));

        {
            KeyedReads keyed;
            QVERIFY(EndOwnSession());
            run(6);
        }
        QCOMPARE(mode(), QStringLiteral("force_custom_plan"));
    }

    // A result of one text column is read from the driver directly: each
    // value comes back whole and exactly, null apart from empty, the same
    // whether read row by row, all at once or through a cursor. The long
    // values come in several parts of the driver's, one of them split in
    // the middle of a character outside the BMP.
    void textRowsComeBackWhole_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("row by row") << 0;
        QTest::newRow("all at once") << 1;
        QTest::newRow("through a cursor") << 2;
    }
    void textRowsComeBackWhole()
    {
        QFETCH(int, how);
        const QString straddling = QString(4094, QLatin1Char('a')) + QStringLiteral("𠮷") + QString(5000, QLatin1Char('b'));
        const QVector<QVariant> expected = {QVariant(QMetaType(QMetaType::QString)), QString(QLatin1String("")),
            QStringLiteral("髙橋　𠮷野🍣～"), straddling, QString(20000, QChar(0x9AD9))};
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT T FROM (VALUES (1, CAST(NULL AS TEXT)), (2, ''), (3, :J),"));
        q.Add(QStringLiteral(" (4, REPEAT('a', 4094) || :S || REPEAT('b', 5000)), (5, CAST(REPEAT(:K, 20000) AS VARCHAR)))"));
        q.Add(QStringLiteral(" AS V(N, T) ORDER BY N"));
        q.ParamStr(QStringLiteral("J"), expected[2].toString(), 20);
        q.ParamStr(QStringLiteral("S"), QStringLiteral("𠮷"), 1);
        q.ParamStr(QStringLiteral("K"), QString(QChar(0x9AD9)), 1);
        if (how == 2)
            q.ReadInBatches(2);
        q.Open();
        QVector<QVariant> seen;
        if (how == 1) {
            const TRowSet all = q.FetchAll();
            QCOMPARE(all.fields, QStringList{QStringLiteral("T")});
            for (const QVector<QVariant>& row : all.rows)
                seen << row[0];
        } else {
            for (; !q.Eof(); q.Next()) {
                QCOMPARE(q.IsNull(QStringLiteral("T")), seen.isEmpty());
                seen << q.Field(QStringLiteral("T"));
            }
        }
        QCOMPARE(seen.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(seen[i].isNull(), expected[i].isNull());
            QCOMPARE(seen[i].toString().isNull(), expected[i].isNull());
            QCOMPARE(seen[i].toString(), expected[i].toString());
        }
    }

    // Values travel apart from the statement: none of these can change what
    // it does, and each comes back unchanged, written and read.
    void valuesTravelUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("O'Brien ''x'' \"y\"");
        QTest::newRow("ending the statement") << QStringLiteral("'); DELETE FROM reading_probe; --");
        QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\' \\");
        QTest::newRow("placeholders") << QStringLiteral("? :T $1 $$ {fn x}");
        QTest::newRow("Japanese and emoji") << QStringLiteral("髙橋　𠮷野🍣～");
        QTest::newRow("empty") << QString(QLatin1String(""));
    }
    void valuesTravelUnchanged()
    {
        QFETCH(QString, text);
        TestDb::Exec(QStringLiteral("DELETE FROM reading_probe"));
        TestDb::Exec(QStringLiteral("INSERT INTO reading_probe VALUES ('kept')"));
        TKoruQuery w;
        w.Add(QStringLiteral("INSERT INTO reading_probe VALUES (:T)"));
        w.ParamStr(QStringLiteral("T"), text, 100);
        QCOMPARE(w.ExecSQL(), 1);
        TKoruQuery r;
        r.Add(QStringLiteral("SELECT COUNT(*) AS CNT FROM reading_probe WHERE t = :T AND :T = t"));
        r.ParamStr(QStringLiteral("T"), text, 100);
        r.Open();
        QCOMPARE(r.AsInteger(QStringLiteral("CNT")), 1);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM reading_probe")).toInt(), 2);
    }
};

QTEST_MAIN(TestQueryReading)
#include "test_query_reading.moc"
