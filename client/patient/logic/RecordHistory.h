#pragma once
#include <QString>
#include <functional>

class TKoruQuery;

// The four kinds of a patient's clinical records share one history model: a
// row is never changed in place; a change marks the current row and inserts
// the next history number, a deletion only marks.
struct RecordKind {
    QString table; // D_KANBYO, D_KANOPE, M_ALLERGY, M_DEVICE
    QString numberField; // BNO, ONO; empty where RNO alone numbers the rows
    bool HasNumber() const { return !numberField.isEmpty(); }
};

namespace RecordKinds {
const RecordKind& Disease();
const RecordKind& Operation();
const RecordKind& Allergy();
const RecordKind& Device();
}

// The key of one row: number (0 for allergies and devices) and RNO.
struct RecordKey {
    int number = 0;
    int rno = 0;
};

namespace RecordHistory {
// Next number of a new disease or operation: every row of the patient counts,
// history and deleted rows included, so a number is never used twice.
int NextNumber(const RecordKind& kind, qint64 id);
// Next RNO: within (ID, number) for diseases and operations, within the
// patient for allergies and devices; every row counts.
int NextRno(const RecordKind& kind, qint64 id, int number);
// Marks the row as history, but only while it is still current; returns the
// number of rows marked (0 when another workstation got there first).
int MarkCurrent(const RecordKind& kind, qint64 id, const RecordKey& key);

// The list key of diseases and operations: number as five digits and RNO as
// four (12, 3 -> 000120003), and the same text computed by the server.
QString SKey(int number, int rno);
QString SKeySql(const QString& numberColumn, const QString& rnoColumn);

// Quoted, schema-qualified table name.
QString Table(const RecordKind& kind);

enum class SaveResult { Saved, Stale };

// What one save of a version needs from its window.
struct SaveSteps {
    // Extra superseding inside the transaction, after the opened row was
    // marked (the allergy rules).
    std::function<void(qint64 id)> supersede;
    // Inserts the new row with the numbers given.
    std::function<void(qint64 id, const RecordKey& key)> insert;
};

// Saves a new version in one transaction: busy guard, mark the opened row
// (opened.rno != 0) only while current, numbering, the window's insert,
// commit. On Saved `opened` holds the new numbers. Stale means the opened
// row was no longer current: nothing was kept. Throws TransactionBusy while
// another transaction is open; database errors roll back and pass on as
// DbError. `opened` is unchanged whenever nothing was saved.
SaveResult SaveVersion(const RecordKind& kind, qint64 id, RecordKey& opened, const SaveSteps& steps);

// A deletion marks exactly the selected row, on the shared connection without
// a transaction of its own. False when the row was no longer current.
bool DeleteRow(const RecordKind& kind, qint64 id, const RecordKey& key);

// Shown when a save or a deletion finds its row already superseded or
// deleted by another workstation.
QString StaleSaveMessage();
QString StaleDeleteMessage();
}
