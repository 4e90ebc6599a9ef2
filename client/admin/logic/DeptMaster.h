#pragma once
#include "CsvU.h"
#include "KoruQuery.h"

#include <QString>
#include <QStringList>
#include <optional>

// One department as the department window edits it.
struct DeptValues {
    int code = 0;
    QString name;
    QString shortName;
    bool hidden = false; // DSPKBN 1: left out of the pick lists
};

enum class DeptField { None, Code, Name, ShortName };
struct DeptRefusal {
    QString message; // empty: accepted
    DeptField focus = DeptField::None;
    bool accepted() const { return message.isEmpty(); }
};

// The input checks of a department save, in their order.
DeptRefusal CheckDeptInput(const DeptValues& v);

// Statements on M_KA and M_DRKA. Each throws DbError.
namespace DeptStore {
// Every department with its display mark DSPMK, ordered by code.
TRowSet LoadList();
std::optional<DeptValues> Read(int code);
// Inserts a new code, updates a stored one (keeping who inserted it).
void Save(const DeptValues& v, const QString& loginUserId);
bool UsedBySummary(int code);
// Removes the department and every doctor's membership of it.
void Delete(int code);
// The department CSV file, header first.
TCsvFile CsvFile();
}

// The department CSV file from rows of M_KA (header first).
TCsvFile DeptCsvFile(const TRowSet& depts);

// Statements on M_DRKA, the departments each doctor belongs to.
namespace DoctorDeptStore {
// Users with job type doctor, ordered by ID: USERID, USERNM.
TRowSet Doctors();
// Every department, hidden ones included, ordered by code: KACD, KANM.
TRowSet Departments();
// The doctor's departments with name and display mark, ordered by code.
TRowSet LoadList(const QString& userId);
bool Exists(const QString& userId, int code);
void Insert(const QString& userId, int code);
void Delete(const QString& userId, int code);
}
