#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// The allergy and device records of one patient or of all, as the lines of
// their CSV files. The two files share everything but the table and the
// columns in the middle. No window here.

enum class RecordCsvKind { Allergy, Device };

struct RecordCsvFilter {
    qint64 id = 0; // 0: every patient
    bool withDeleted = false; // deleted and superseded rows too
};

// One allergy or device row with what its line shows; values as stored.
struct TrecCsvRecord {
    qint64 ID = 0;
    int RNO = 0, HKBN = -1, KAFAMY = 0, KAHOSP = 0, DELKBN = 0;
    QString KNJKANA, KNJNM, ALLEHIN, HANNOU, HJIKI, DEVICE, COMM;
    QString INSUSERID, INSUSERNM, DELUSERID, DELUSERNM;
    QDate ADDDTE;
    QDateTime INSDTM, DELDTM;
};

namespace RecordCsv {
// What differs between the two files.
QString Title(RecordCsvKind kind); // 患者アレルギー情報CSV / 患者デバイス情報CSV
QString FileName(RecordCsvKind kind); // the title + ".csv"
// The header block with the column header, as fields.
QVector<QStringList> HeaderLines(RecordCsvKind kind, const RecordCsvFilter& f);
QStringList Line(RecordCsvKind kind, const TrecCsvRecord& r);
// The chosen rows by patient and number. Throws DbError.
QVector<TrecCsvRecord> Read(RecordCsvKind kind, const RecordCsvFilter& f);
}
