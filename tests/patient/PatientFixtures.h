/*
 * Writes patient rows straight into M_KANJA and reads them back by a raw SQL condition, so tests
 * can set up and check the table without the client's own code. A test changes the Row defaults it
 * cares about and hands the row to Insert. For races, a second connection holds an uncommitted
 * insert while the test's action runs into it.
 */
#pragma once
// Fixture rows of the patient master, written as plain statements.
#include "NextModal.h"
#include "TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <future>
#include <thread>

namespace PatientFixture {
// A null string becomes NULL, an empty one ''. Quotes are doubled: O'Neil gives 'O''Neil'.
inline QString lit(const QString& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    QString t = v;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

struct Row {
    qint64 id = 0;
    int rno = 1;
    int act = 1;
    int del = 0;
    QString name = QStringLiteral("患者");
    // Null rather than empty, so a field left alone is stored as NULL.
    QString kana = QString();
    int sex = 0;
    QString birth = QStringLiteral("1950-03-05");
    QString tel = QString();
    QString keitai = QString();
    QString adr1 = QString();
    QString adr2 = QString();
    QString post = QString();
};

inline void Insert(const Row& r)
{
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KNJNAME\", \"KNJKANA\", \"SEX\","
        " \"BIRTH\", \"TEL\", \"KEITAI\", \"ADR1\", \"ADR2\", \"POSTCD\", \"INSUSERID\", \"INSDTM\")"
        " VALUES (%1, %2, %3, %4, %5, %6, %7, TO_TIMESTAMP('%8', 'YYYY-MM-DD'), %9, %10, %11, %12, %13, 'fixture',"
        " TO_TIMESTAMP('2024-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS'))")
                     .arg(r.id)
                     .arg(r.rno)
                     .arg(r.act)
                     .arg(r.del)
                     .arg(lit(r.name), lit(r.kana))
                     .arg(r.sex)
                     .arg(r.birth)
                     .arg(lit(r.tel), lit(r.keitai), lit(r.adr1), lit(r.adr2), lit(r.post)));
}

inline int Count(const QString& where)
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"M_KANJA\" WHERE ") + where).toInt();
}

inline QString Value(const QString& column, const QString& where)
{
    // A NULL column reads as an empty string here.
    return TestDb::Scalar(QStringLiteral("SELECT \"%1\" FROM \"KORU\".\"M_KANJA\" WHERE %2").arg(column, where)).toString();
}

// Another workstation registers a patient with `insert` in a transaction
// of its own, and commits it only once a statement of this workstation waits
// for it, while `act` runs here. `opened` and `committed` tell whether the
// registration began and was committed.
inline void RegisteredWhileWaitedFor(const QString& insert, const std::function<void()>& act, bool* opened, bool* committed)
{
    // Hands over the insert's outcome: get() below blocks until it has run, so act can't start too
    // early.
    std::promise<bool> registering;
    *committed = false;
    std::thread other([&] {
        const QString name = QStringLiteral("otherWorkstation");
        {
            bool ok = TestDb::OpenOther(name);
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery q(db);
            ok = ok && db.transaction() && q.exec(insert);
            registering.set_value(ok);
            // At most 200 rounds of 50 ms, about 10 seconds; then it commits even if nothing
            // waited.
            for (int i = 0; ok && i < 200; ++i) {
                QSqlQuery waiting(db);
                if (waiting.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")) && waiting.next()
                    && waiting.value(0).toInt() > 0)
                    break;
                QThread::msleep(50);
            }
            *committed = ok && db.commit();
        }
        QSqlDatabase::removeDatabase(name);
    });
    *opened = registering.get_future().get();
    if (*opened)
        act();
    // The thread writes *committed and uses this function's locals, so it has to end before the
    // return.
    other.join();
}
}
