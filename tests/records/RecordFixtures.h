#pragma once
#include "NextModal.h"
#include "TestDb.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Fixtures of the clinical-record tests: patients, users and a way to drive
// the modal windows a click opens.
namespace RecordFixtures {
inline void Patient(
    qint64 id, const QString& name = QStringLiteral("記録　太郎"), int sex = 0, const QString& birth = QStringLiteral("19500305"))
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJKANA\", \"KNJNAME\","
                                " \"SEX\", \"BIRTH\", \"DELKBN\") VALUES (%1, 1, 1, 'きろく　たろう', '%2', %3,"
                                " TO_TIMESTAMP('%4', 'YYYYMMDD'), 0)")
                     .arg(id)
                     .arg(name)
                     .arg(sex)
                     .arg(birth));
}

inline void Doctor(const QString& id, const QString& name, const QString& from, const QString& to, int jtyp = 0)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"USERNM\", \"USERKANA\", \"JTYP\","
                                " \"YSTRDTE\", \"YENDDTE\") VALUES ('%1', '%2', '%2', %3,"
                                " TO_TIMESTAMP('%4', 'YYYYMMDD'), TO_TIMESTAMP('%5', 'YYYYMMDD'))")
                     .arg(id, name)
                     .arg(jtyp)
                     .arg(from, to));
}

inline int Count(const QString& table, const QString& where)
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"%1\" WHERE %2").arg(table, where)).toInt();
}

}

namespace RecordFixtures {
// Clicks `button`, which opens an edit window of type T modally; `act` works
// in it, and the window is closed when `act` left it open.
template <class T> void ViaButton(QPushButton* button, std::function<void(T*)> act)
{
    OnNextModal<T>(act, 5000, AfterAct::Reject);
    QTest::mouseClick(button, Qt::LeftButton);
}
}
