#pragma once
#include "KoruQuery.h"

#include <functional>

// Reading of the lists the windows show: the statements run here, the rows
// go to whoever shows them.
namespace ListLoader {
// Rows read from a cursor at a time while a long list is appended.
constexpr int kBatchRows = 5000;

// Opens the query and gives every row. Throws DbError.
TRowSet ReadAll(TKoruQuery& q);

// Builds the statement for the rows after `lastRow` (given with the field
// names of the first part).
using BuildRest = std::function<void(TKoruQuery& rest, const QStringList& fields, const QVector<QVariant>& lastRow)>;

// Reads a long list in two statements: `first` gives at most `firstRows`
// rows and is planned for them; they go to `showFirst` at once. When that
// many came, `buildRest` makes the statement for the rows after the last of
// them, planned for its whole result and read through a cursor, and its rows
// go to `appendRest` batch by batch. Throws DbError.
void ReadInTwo(TKoruQuery& first, int firstRows, const BuildRest& buildRest, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest);
}
