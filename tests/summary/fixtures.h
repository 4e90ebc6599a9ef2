#pragma once
// Fixture rows shared by the summary tests: departments, doctors, patients
// and summary versions.
#include "TestDb.h"

#include <QString>
#include <QtTest>

namespace SummaryFixture {
inline void User(const QString& id, const QString& name, int jtyp, const QString& from = QStringLiteral("20000101"),
    const QString& to = QStringLiteral("20991231"))
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\",\"USERNM\",\"JTYP\",\"WOK\",\"SOK\",\"KOK\","
                                "\"MNTFLG\",\"YSTRDTE\",\"YENDDTE\") VALUES ('%1','%2',%3,1,1,1,0,"
                                "TO_TIMESTAMP('%4','YYYYMMDD'),TO_TIMESTAMP('%5','YYYYMMDD'))")
                     .arg(id, name)
                     .arg(jtyp)
                     .arg(from, to));
}

inline void Patient(qint64 id, int rno, int actkbn, int delkbn, const QString& name, const QString& birth)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\",\"RNO\",\"ACTKBN\",\"DELKBN\",\"KNJKANA\","
                                "\"KNJNAME\",\"SEX\",\"BIRTH\") VALUES (%1,%2,%3,%4,'カナ','%5',1,"
                                "TO_TIMESTAMP('%6','YYYYMMDD'))")
                     .arg(id)
                     .arg(rno)
                     .arg(actkbn)
                     .arg(delkbn)
                     .arg(name, birth));
}

// Departments 内科 (10) and 外科 (20) shown, 30 hidden; doctors dr1, dr2
// valid 2000-2099, drold valid 2000-2010, the clerk dc1; patient 1001 live
// (born 1950-03-01), 1002 deleted, 1003 only as an older history row.
inline void Base()
{
    TestDb::Truncate({QStringLiteral("D_TAIYOU"), QStringLiteral("D_TAIBYO"), QStringLiteral("D_TAIOPE"),
        QStringLiteral("M_USER"), QStringLiteral("M_KA"), QStringLiteral("M_KANJA"), QStringLiteral("D_MESS")});
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\",\"KANM\",\"DSPKBN\") VALUES "
                                "(10,'内科',0),(20,'外科',0),(30,'旧科',1)"));
    User(QStringLiteral("dr1"), QStringLiteral("医師一"), 0);
    User(QStringLiteral("dr2"), QStringLiteral("医師二"), 0);
    User(QStringLiteral("drold"), QStringLiteral("旧医師"), 0, QStringLiteral("20000101"), QStringLiteral("20101231"));
    User(QStringLiteral("dc1"), QStringLiteral("事務一"), 1);
    Patient(1001, 1, 1, 0, QStringLiteral("山田 花子"), QStringLiteral("19500301"));
    Patient(1002, 1, 1, 1, QStringLiteral("削除 患者"), QStringLiteral("19600101"));
    Patient(1003, 1, 0, 0, QStringLiteral("履歴 患者"), QStringLiteral("19700101"));
}

// One summary version of patient 1001 in 内科, admitted 2024-04-01 and
// discharged 2024-04-10, attending and writing doctor dr1; `set` changes
// columns of the fresh row (an SQL SET list).
inline void Summary(int kno, int verno, const QString& set = QString())
{
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",\"NDTE\","
                       "\"TDTE\",\"NSYU\",\"NYUCNT\",\"NYURIYU\",\"NYUBEFKEIKA\",\"NYUKEIKA\",\"TAIJOUHO\",\"TAIYAKU\","
                       "\"TAIHOU\",\"SYUDR\",\"WDR\",\"WFLG\",\"WUSERID\",\"WDTM\",\"SFLG\",\"SUSERID\",\"SDTM\",\"KFLG\","
                       "\"KUSERID\",\"KDTM\",\"VERDTE\",\"INSDTM\",\"INSUSERID\") VALUES (%1,%2,0,0,10,1001,"
                       "TO_TIMESTAMP('20240401','YYYYMMDD'),TO_TIMESTAMP('20240410','YYYYMMDD'),0,2,'発熱',"
                       "'経過前','経過','状況','投薬','方針','dr1','dr1',0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),"
                       "0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),0,'',TO_TIMESTAMP('18991230','YYYYMMDD'),"
                       "TO_TIMESTAMP('18991230','YYYYMMDD'),NOW(),'dr1')")
            .arg(kno)
            .arg(verno));
    // Made current only with its changes: the database allows one current,
    // live summary per patient, department and admission day.
    QString all = set;
    if (!set.contains(QStringLiteral("\"ACTKBN\"")))
        all = set.isEmpty() ? QStringLiteral("\"ACTKBN\"=1") : set + QStringLiteral(",\"ACTKBN\"=1");
    TestDb::Exec(
        QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1 WHERE \"KNO\" = %2 AND \"VERNO\" = %3").arg(all).arg(kno).arg(verno));
}

// Marks as an SQL SET list: each letter of `marks` set by `user` at a fixed time.
inline QString Marks(const QString& marks, const QString& user = QStringLiteral("dr2"))
{
    QStringList parts;
    const QString t = QStringLiteral("TO_TIMESTAMP('20240411093015','YYYYMMDDHH24MISS')");
    for (const QChar c : marks)
        parts << QStringLiteral("\"%1FLG\"=1,\"%1USERID\"='%2',\"%1DTM\"=%3").arg(c).arg(user, t);
    if (marks.contains(u'K'))
        parts << QStringLiteral("\"VERDTE\"=") + t;
    return parts.join(u',');
}
}

// A value of the current test row, for use inside an expression.
template <typename T> T Fetch(const char* name) { return *static_cast<T*>(QTest::qData(name, ::qMetaTypeId<T>())); }
