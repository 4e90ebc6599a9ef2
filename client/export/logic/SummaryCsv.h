#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TCsvLine;

// The discharge summaries chosen by the export's conditions, as the lines of
// "退院サマリCSV.csv": a header block naming the conditions, then one line of
// 114 fields per summary version. No window here.

struct SummaryCsvFilter {
    qint64 id = 0; // 0: every patient
    int kacd = -1; // -1: every department
    QString kaName; // the department's name as chosen, for the header
    QString syudr; // attending doctor's user ID; empty: anyone
    QString syudrName;
    QString tandr; // doctor in charge (any of the three); empty: anyone
    QString tandrName;
    QString byonm; // as typed; searched trimmed
    QString icd10; // as typed; searched trimmed
    bool onlyMain = false; // only diagnoses numbered "#1" are searched
    QDate ndteFrom, ndteTo;
    QDate tdteFrom, tdteTo;
    int progress = 0; // 0 all, 1 not written, 2 not approved, 3 not completed, 4 completed
    bool withDeleted = false;
    QDate elapsedTo; // the date 退院後経過日数 is counted to
};

// One diagnosis and one procedure slot of a line.
struct TrecCsvByo {
    int SNO = 0; // 0: an empty slot
    QString SNO1, SNO2, BKNO, BYONM, HJIKI, BIKO, ICD102013;
    QDate ADDDTE;
    int DISTKBN = 0, TENKI = 0;
};
struct TrecCsvOpe {
    QDate OPEDTE; // invalid: an empty slot
    QString OPENM, OPEDR1, OPEDR1NM, OPEDR2, OPEDR2NM, JYO1, JYO1NM, JYO2, JYO2NM, COMM, KCODE;
};

// One summary version with what its line shows; values as stored.
struct TrecCsv {
    int KNO = 0, VERNO = 0, ACTKBN = 0, DELKBN = 0, KACD = 0, NSYU = 0, NYUCNT = 0;
    QString KANM, KNJKANA, KNJNM;
    qint64 ID = 0;
    QDateTime NDTE, TDTE;
    QString NYURIYU, NYUBEFKEIKA, NYUKEIKA, TAIJOUHO, TAIYAKU, TAIHOU;
    QString SYUDR, SYUDRNM, TANDR1, TANDR1NM, TANDR2, TANDR2NM, TANDR3, TANDR3NM, WDR, WDRNM;
    int WFLG = 0, SFLG = 0, KFLG = 0;
    QString WUSERID, WUSERNM, SUSERID, SUSERNM, KUSERID, KUSERNM;
    QDateTime WDTM, SDTM, KDTM, VERDTE;
    QVector<TrecCsvByo> aryBYO; // at most four, by "#"
    QVector<TrecCsvOpe> aryOPE; // at most two
};

namespace SummaryCsv {
inline constexpr int kDiagnosisSlots = 4;
inline constexpr int kProcedureSlots = 2;

// The 13 lines naming the conditions and the column header, as fields.
QVector<QStringList> HeaderLines(const SummaryCsvFilter& f);
// The 114 fields of one summary.
QStringList Line(const TrecCsv& r, const QDate& elapsedTo);
// The same line added to `out`, for writing many lines without a string per field.
void AddLine(TCsvLine& out, const TrecCsv& r, const QDate& elapsedTo);
// Whole days from `from` to `to`, cut toward zero.
int ElapsedDays(const QDateTime& from, const QDateTime& to);

// Reads the chosen summaries, newest number and version first, and hands
// them over a batch at a time (each with its diagnoses and procedures), so
// that ten years of summaries never sit in memory at once. `batch` returns
// false to stop. Throws DbError.
void Read(const SummaryCsvFilter& f, const std::function<bool(const QVector<TrecCsv>&)>& batch, int batchSize = 1000);
}
