#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// The records office's monthly figures: how many of a month's discharges had
// their summary completed within the hospital's limit of days. Everything
// here is arithmetic on rows already read; CompletionStore reads them.

// Which workflow mark counts as "completed".
enum class CompletionMark { Written = 0, Approved = 1, Confirmed = 2 };
// "記載完了", "承認", "完成確認".
QString CompletionMarkText(CompletionMark mark);

// The limit and the target kept in the hospital's settings.
struct CompletionLimits {
    int limitDays = 14; // counted from the day after discharge
    int targetPercent = 90; // share in time the hospital aims at
};

// One summary discharged in the period, as its current version says, with
// the hospital day its mark was first set on any version (invalid: never).
struct DischargeRow {
    int kno = 0;
    int verno = 0;
    qint64 patientId = 0;
    QString patientName; // read only for a summary without the mark

    int kacd = 0;
    QString department;
    QString doctorId;
    QString doctor;
    QDate discharged;
    QDate completed;
    // The marks of the current version, for the state of an open summary.
    bool written = false;
    bool approved = false;
    bool confirmed = false;
};

enum class CompletionState { InTime, Late, Open };

// The last day a summary discharged on `discharged` is in time.
QDate CompletionDeadline(const QDate& discharged, int limitDays);
CompletionState ClassifyCompletion(const DischargeRow& row, int limitDays);

// The counts of one department, doctor or month.
struct CompletionFigures {
    QString name;
    int discharges = 0;
    int inTime = 0;
    int late = 0;
    int open = 0;
    void Add(CompletionState s);
    // Share in time in percent; 0 without discharges.
    double SharePercent() const;
    // Below the target; a group without discharges is never below it.
    bool BelowTarget(int targetPercent) const;
};

// The first day of each month from `firstMonth` to `lastMonth`.
QVector<QDate> MonthsBetween(const QDate& firstMonth, const QDate& lastMonth);

// The figures by department (department code order) and by attending doctor
// (name order; "（未設定）" for a summary without one) of the rows discharged
// in [from, to] (hospital days).
QVector<CompletionFigures> FiguresByDepartment(
    const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays);
QVector<CompletionFigures> FiguresByDoctor(const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays);
// The figures of all rows of [from, to] together ("合計").
CompletionFigures FiguresTotal(const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays);

// The share in time of each department for each month of `months`:
// departments in code order, one value per month, or -1 for a month without
// discharges of the department.
struct DepartmentShares {
    QString department;
    QVector<double> percent;
};
QVector<DepartmentShares> MonthlyShares(const QVector<DischargeRow>& rows, const QVector<QDate>& months, int limitDays);

// The summaries of [from, to] not completed whose deadline has passed by
// `today`, oldest discharge first.
QVector<DischargeRow> OverdueRows(
    const QVector<DischargeRow>& rows, const QDate& from, const QDate& to, int limitDays, const QDate& today);
// What an open summary waits for: "記載完了前", "承認前" or "完成確認前".
QString OpenStateText(const DischargeRow& row);

// The report's CSV lines (fields finished, as CsvQuoted and bare numbers):
// title, the conditions, then one line per department, per doctor and the total.
struct CompletionConditions {
    QDate firstMonth;
    QDate lastMonth;
    QString department; // "全て" or the name
    QString doctor; // "全て" or the name
    CompletionMark mark = CompletionMark::Confirmed;
    CompletionLimits limits;
};
QVector<QStringList> CompletionCsvLines(const CompletionConditions& c, const QVector<CompletionFigures>& departments,
    const QVector<CompletionFigures>& doctors, const CompletionFigures& total);
// "80.0%"-style share as the tables, the CSV and the printout show it: one decimal.
QString ShareText(const CompletionFigures& f);
