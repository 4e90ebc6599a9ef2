#pragma once
#include "KoruQuery.h"

// The master searches match every text literally, ignoring case, by the
// workstation's rules.
namespace MasterFilter {
struct Condition {
    QString field;
    QString text; // trimmed; an empty text is no condition
    bool prefix = false; // begins with (codes) instead of contains (names)
};
// The rows of `rows` meeting every condition, in their order.
TRowSet Apply(const TRowSet& rows, const QVector<Condition>& conditions);

// Every row of the disease-name master with the columns the search shows.
TRowSet LoadDiseaseMaster();
// The disease-name search's conditions: kana and name anywhere, ICD-10 code
// at the start.
TRowSet FilterDiseases(const TRowSet& master, const QString& name, const QString& kana, const QString& icd10);
// The rows of the master that the search with these conditions shows, in the
// master's order: the server narrows them, the workstation's rules decide.
TRowSet SearchDiseases(const QString& name, const QString& kana, const QString& icd10);

// Every row of the operation-code master: KCODE, SNM. Throws DbError.
TRowSet LoadOperationMaster();
TRowSet FilterOperations(const TRowSet& master, const QString& name, const QString& kcode);

// The doctors (job type 0) of department `kacd` (-1: any) whose name and kana
// contain the texts given, each matched literally by the server; an empty
// text is no condition. Throws DbError, a text too long for its parameter
// among them.
TRowSet SearchDoctors(int kacd, const QString& name, const QString& kana);
}
