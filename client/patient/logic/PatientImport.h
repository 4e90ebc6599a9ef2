#pragma once
#include "DbError.h"
#include "PatientRecord.h"

#include <QStringList>
#include <QVector>
#include <array>

// The patient CSV import without its window: the mapping of patient fields
// to columns, the reading and checking of the rows, the settings kept in
// koru.ini and the writing under the versioning rules of the patient master.

// The patient fields in the order of the mapping lists cmbFld1 to cmbFld13.
enum class ImportField {
    Id, Kana, Name, Sex, Birth, Post, Adr1, Adr2, Tel, Keitai, Fax, Mail, Biko
};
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
    int inserted = 0;   // new versions
    int superseded = 0; // versions that stopped being current
};

// Another workstation registered or changed one of the patients while the
// import was writing; nothing of the run is kept.
class ImportConflict : public DbError {
public:
    ImportConflict();
};

// Writes the records in file order in one transaction under the join rule:
// a patient on file is skipped unless `overwrite`, and skipped when nothing
// differs; otherwise its current version is superseded and the record
// inserted as the next one (RNO after every stored row of the number,
// deleted ones included). Throws DbError, with nothing written, when any
// statement fails, and ImportConflict when another workstation registered
// one of the patients since they were read.
TImportCounts WriteImportRows(const QVector<TPatient>& records, bool overwrite, const QString& userId);
