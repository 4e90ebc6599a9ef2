#pragma once
#include "CsvU.h"
#include "KoruQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// The review of the access log (アクセスログ照会): its conditions, the list
// in time order, its count and its CSV file.
struct AccessLogFilter {
    QDate from; // first day, the hospital's
    QDate to; // last day, inclusive
    QString userId; // empty: every user
    qint64 patientId = 0; // 0: every patient
    int kind = 0; // LOGKBN; 0: every kind
    bool operator==(const AccessLogFilter&) const = default;
};

namespace AccessLogStore {
// The list shows at most this many rows (the count says how many there are;
// the CSV file takes them all): ten years of a hospital are tens of millions.
inline constexpr int kShownRows = 10000;
// The first part of the list, read and shown before the rest.
inline constexpr int kFirstRows = 100;

// Up to this many rows come in one statement; a longer list shows its first
// rows before the rest is read.
inline constexpr int kOneStatementRows = 2000;

// How many rows meet the conditions. Throws DbError.
int Count(const AccessLogFilter& f);
// The rows in time order, at most kShownRows. When `count` (from Count)
// is at most kOneStatementRows they all go to `showFirst` from one
// statement; else the first kFirstRows go there and the rest batch by batch
// to `appendRest`. Fields LOGNO,
// LOGTEXT (yyyy/mm/dd hh:mm:ss), USERID, USERNM, KINDNM, ID, KNJNAME, SKEY,
// DETAIL, DBUSER, TERMADDR, CLTEXT. Throws DbError.
void Read(const AccessLogFilter& f, int count, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest);
// Every row that meets the conditions, in time order, batch by batch;
// `batch` returns false to stop. Throws DbError.
void ReadAll(const AccessLogFilter& f, const std::function<bool(const TRowSet& rows)>& batch);

// The CSV file's lines: the conditions, the column titles, one line per row.
QVector<QStringList> CsvHeaderLines(const AccessLogFilter& f, const QString& kindName);
QStringList CsvLine(const TRowSet& rows, int row);
}
