/*
 * Runs a patient import in blocks and keeps its settings in the ini section IMPKANJA.
 * ImportPatientFile reads up to kRecordsPerStatement lines, has CheckLines turn them into records
 * and log lines, and passes the records to WriteRecords before it reads the next block. The row
 * number, the log, the counts and the first row of each patient carry over between blocks. All
 * blocks share one RunJoined call, so an exception in a late block also undoes the earlier ones.
 */
#include "CommonU.h"
#include "CsvReadU.h"
#include "PatientImport.h"
#include "PatientImportParts.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

using namespace PatientImportParts;

namespace {
const QString kSection = QStringLiteral("IMPKANJA");

// Keys count from 1 while the mapping's array counts from 0, so column[0] is kept under FLD1.
QString key(int list) { return QStringLiteral("FLD%1").arg(list); }
}

TImportSettings LoadImportSettings()
{
    TImportSettings s;
    ReadIniString(kSection, QStringLiteral("KANJAFILE"), s.file);
    for (int i = 0; i < kImportFieldCount; ++i) {
        // A new v for each key: if a read leaves it untouched, the field gets 0 and not the column
        // of the field before.
        int v = 0;
        ReadIniInteger(kSection, key(i + 1), v);
        // A negative column becomes 0: -3 is taken as 0, 4 stays 4.
        s.mapping.column[size_t(i)] = std::max(v, 0);
    }
    int v = 0;
    ReadIniInteger(kSection, QStringLiteral("CBHEAD"), v);
    s.header = v == 1;
    v = 0;
    ReadIniInteger(kSection, QStringLiteral("CBUPD"), v);
    s.overwrite = v == 1;
    // Files of earlier versions keep no sex values: 0 and 1, as before.
    QString male, female;
    ReadIniString(kSection, QStringLiteral("SEXMALE"), male);
    ReadIniString(kSection, QStringLiteral("SEXFEMALE"), female);
    // The two values are taken only as a pair. If one is missing, or both are the same text, a
    // row's sex could not be told from them, so the mapping keeps its defaults.
    if (!male.isEmpty() && !female.isEmpty() && male != female) {
        s.mapping.sexMale = male;
        s.mapping.sexFemale = female;
    }
    return s;
}

bool SaveImportSettings(const TImportSettings& s)
{
    bool ok = WriteIniString(kSection, QStringLiteral("KANJAFILE"), s.file);
    // The write stands left of && so that it runs even after an earlier one failed; the result is
    // true only when every key was written.
    for (int i = 0; i < kImportFieldCount; ++i)
        ok = WriteIniInteger(kSection, key(i + 1), s.mapping.column[size_t(i)]) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBHEAD"), s.header ? 1 : 0) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBUPD"), s.overwrite ? 1 : 0) && ok;
    ok = WriteIniString(kSection, QStringLiteral("SEXMALE"), s.mapping.sexMale) && ok;
    ok = WriteIniString(kSection, QStringLiteral("SEXFEMALE"), s.mapping.sexFemale) && ok;
    return ok;
}

ImportFileUnreadable::ImportFileUnreadable(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString DuplicateInFileLine(int row, int firstRow, qint64 id)
{
    return QStringLiteral("%1件目の患者番号は同じファイルの%2件目と重複しています。（%3）").arg(row).arg(firstRow).arg(id);
}

ImportStopped::ImportStopped() : std::runtime_error("import stopped") { }

TImportOutcome ImportPatientFile(const QString& path, const TImportMapping& mapping, bool header, bool overwrite,
    const QString& userId, TImportTimes* times, const std::function<bool(int rowsRead)>& going)
{
    CsvLineReader reader;
    QString error;
    QElapsedTimer clock;
    clock.start();
    qint64 mark = 0;
    // Adds the time since the last mark to `spent`.
    const auto lap = [&](qint64 TImportTimes::*spent) {
        const qint64 now = clock.nsecsElapsed();
        if (times)
            times->*spent += now - mark;
        mark = now;
    };
    if (!reader.Open(path, &error))
        throw ImportFileUnreadable(error);
    lap(&TImportTimes::readingNs);
    TImportOutcome out;
    RunJoined([&] {
        // The number of the first row of each patient the file gives; only
        // numbers, so that a file of a million patients stays small here.
        QHash<qint64, int> firstRowOf;
        int nextRow = 1;
        bool first = true;
        for (;;) {
            QStringList lines;
            // An error returns false and throws; the end of the file is a successful read that
            // gives no lines.
            if (!reader.ReadLines(kRecordsPerStatement, &lines, &error))
                throw ImportFileUnreadable(error);
            if (lines.isEmpty())
                break;
            // Only the first block can hold the header line. It gets no row number, so the line
            // after it is row 1.
            const qsizetype from = header && first ? 1 : 0;
            first = false;
            lap(&TImportTimes::readingNs);
            CheckedRows checked = CheckLines(lines, mapping, from, nextRow);
            // With a header, a first block of 50000 lines holds rows 1 to 49999, and the next
            // block starts at row 50000.
            nextRow += int(lines.size() - from);
            lines.clear();
            // Without overwriting, a second row of a number in the file is
            // refused and logged: only its first row is taken. The log keeps
            // the file's order.
            QVector<TPatient> records;
            records.reserve(checked.records.size());
            qsizetype logAt = 0;
            for (qsizetype i = 0; i < checked.records.size(); ++i) {
                const int row = checked.recordRows[i];
                // Log lines of earlier rows go out first. With records at rows 1 and 3 and a log
                // line for row 2, that line is written before row 3 can add its own duplicate
                // line.
                for (; logAt < checked.log.size() && checked.logRows[logAt] < row; ++logAt)
                    out.log << checked.log[logAt];
                TPatient& p = checked.records[i];
                // When overwriting, repeated numbers pass through, and WriteRecords makes a
                // further version of each one that differs.
                if (!overwrite) {
                    const auto earlier = firstRowOf.constFind(p.id);
                    if (earlier != firstRowOf.cend()) {
                        out.log << DuplicateInFileLine(row, *earlier, p.id);
                        continue;
                    }
                    // Refused rows never get here, so the map keeps the first row: for a number at
                    // rows 3, 7 and 9, both later lines name row 3.
                    firstRowOf.insert(p.id, row);
                }
                records << std::move(p);
            }
            // Log lines after the block's last record, or all of them when no row gave a record.
            for (; logAt < checked.log.size(); ++logAt)
                out.log << checked.log[logAt];
            checked = CheckedRows();
            lap(&TImportTimes::checkingNs);
            WriteRecords(records, overwrite, userId, out.counts);
            lap(&TImportTimes::writingNs);
            // Leaving here rolls the whole run back.
            if (going && !going(nextRow - 1))
                throw ImportStopped();
        }
    });
    // Counts the end of the RunJoined call as writing, together with the last read that found no
    // more lines.
    lap(&TImportTimes::writingNs);
    return out;
}
