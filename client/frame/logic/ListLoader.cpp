/*
 * Runs list queries and hands on their rows, either whole or as a quick head followed by batches.
 */
#include "ListLoader.h"

namespace ListLoader {
TRowSet ReadAll(TKoruQuery& q)
{
    q.Open();
    return q.FetchAll();
}

void ReadInTwo(TKoruQuery& first, int firstRows, const BuildRest& buildRest, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest)
{
    first.Open();
    TRowSet head = first.FetchAll();
    // Names and last row are copied before the head is moved away, because buildRest needs them
    // afterwards.
    const QStringList fields = head.fields;
    const QVector<QVariant> last = head.rows.isEmpty() ? QVector<QVariant>() : head.rows.last();
    // Exactly firstRows rows still start the second statement, which may then find nothing.
    const bool more = head.rowCount() >= firstRows;
    showFirst(std::move(head));
    if (!more)
        return;
    TKoruQuery rest;
    buildRest(rest, fields, last);
    rest.ReadInBatches(kBatchRows);
    rest.Open();
    while (!rest.Eof())
        appendRest(rest.FetchBatch(kBatchRows).rows);
}
}
