#pragma once
#include "DbError.h"
#include "PatientRecord.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <stdexcept>

// The patient CSV import without its window: the mapping of patient fields
// to columns, the reading and checking of the rows, the settings kept in
// koru.ini and the writing under the versioning rules of the patient master.

// The patient fields in the order of the mapping lists cmbFld1 to cmbFld13.
enum class ImportField { Id, Kana, Name, Sex, Birth, Post, Adr1, Adr2, Tel, Keitai, Fax, Mail, Biko };
constexpr int kImportFieldCount = 13;

// The column of the file each field is read from, counted from 1; 0 when the
// field is not mapped.
struct TImportMapping {
    std::array<int, kImportFieldCount> column{};
    // The file's values for 男性 and 女性: other systems code sex their own way.
    QString sexMale = QStringLiteral("0");
    QString sexFemale = QStringLiteral("1");

    int& operator[](ImportField f) { return column[size_t(f)]; }
    int operator[](ImportField f) const { return column[size_t(f)]; }
    // The highest column any field is read from.
    int HighestColumn() const;
    bool operator==(const TImportMapping&) const = default;
};

// What the checks of the rows produced: the records that passed, in file
// order, and one log line per row that did not.
struct TImportRows {
    QVector<TPatient> records;
    QStringList log;
};

// Checks every data line (the first one skipped when `header`), each against
// the checks in their order; the first failure logs the row and skips it.
// Texts are trimmed at both ends; the optional texts are then cut to the
// byte length the import keeps in code page 932, between characters.
TImportRows ReadImportRows(const QStringList& lines, const TImportMapping& mapping, bool header);

// A birth date as the import takes it: year/month/day, month and day with
// or without a leading zero, or the eight digits yyyymmdd. Invalid when the
// text is no such date.
QDate ParseImportDate(const QString& text);

// The settings of the import in the section "IMPKANJA" of koru.ini; a
// missing key reads as 0 or empty.
struct TImportSettings {
    QString file;
    TImportMapping mapping;
    bool header = false;
    bool overwrite = false;
};
TImportSettings LoadImportSettings();
// False when koru.ini cannot be written.
bool SaveImportSettings(const TImportSettings& s);

// How the records were written.
struct TImportCounts {
    int inserted = 0; // new versions
    int superseded = 0; // versions that stopped being current
};

// Another workstation registered or changed one of the patients while the
// import was writing; nothing of the run is kept.
class ImportConflict : public DbError {
public:
    ImportConflict();
};

// The file could not be read, before or while the rows were taken; the
// message says why, for the user. Nothing of the run is kept.
class ImportFileUnreadable : public std::runtime_error {
public:
    explicit ImportFileUnreadable(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped the run (中止); nothing of it is kept.
class ImportStopped : public std::runtime_error {
public:
    ImportStopped();
};

// What a run did: the counts and one log line per row not taken, in file
// order.
struct TImportOutcome {
    TImportCounts counts;
    QStringList log;
};

// Where the time of a run went, added to what the fields hold (for the
// benchmark).
struct TImportTimes {
    qint64 readingNs = 0; // reading and decoding the file
    qint64 checkingNs = 0; // checking the rows
    qint64 writingNs = 0; // the statements and the commit
};

// The patient CSV import: reads the file (see CsvLineReader), checks its
// rows (see ReadImportRows) and writes the records in file order, all in one
// transaction, a part of the file at a time so that the file never sits whole
// in memory. Under the join rule a patient on file is skipped unless
// `overwrite`, and skipped when nothing differs; otherwise its current
// version is superseded and the record inserted as the next one (RNO after
// every stored row of the number, deleted ones included). Without
// `overwrite` a later row of a number the file already gave is not taken and
// logged (DuplicateInFileLine). Throws ImportFileUnreadable when the file
// cannot be read; DbError, with nothing written, when any statement fails;
// and ImportConflict when another workstation registered or changed one of
// the patients while the run wrote. `going`, when given, hears the count of
// rows read after each part and stops the run by returning false (throws
// ImportStopped, with nothing written).
TImportOutcome ImportPatientFile(const QString& path, const TImportMapping& mapping, bool header, bool overwrite,
    const QString& userId, TImportTimes* times = nullptr, const std::function<bool(int rowsRead)>& going = {});

// The log line of a row whose patient number an earlier row of the same file
// gave: "N件目の患者番号は同じファイルのM件目と重複しています。（番号）".
QString DuplicateInFileLine(int row, int firstRow, qint64 id);

// A value as the log quotes it: cut after 200 characters, with "…", so that
// an over-long field does not fill the log.
QString LoggedValue(const QString& value);
