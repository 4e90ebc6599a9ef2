#pragma once
#include <QDate>
#include <QString>

// The patient header of the clinical-record windows.
struct RecordPatientHeader {
    bool found = false;
    QString kana;
    QString name;
    QString sex;
    QString birth;
    QString age;
};

namespace RecordHeader {
// Reads the patient's current row (ACTKBN = 1, DELKBN = 0).
RecordPatientHeader Read(qint64 id, const QDate& today = QDate::currentDate());
// 1950/3/5 (昭和25年3月5日); empty for no birth date.
QString BirthText(const QDate& birth);
}
