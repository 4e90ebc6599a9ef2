#pragma once
#include "DbError.h"

#include <QSqlError>
#include <sql.h>

class QSqlQuery;

// What the query layer's files share among themselves; not for its callers.
namespace KoruQueryDetail {
// A failed statement as the error callers see: the lost connection as such,
// anything else with the server's text.
DbError SqlError(const QSqlError& e);
// The driver's statement handle behind a query, or null.
SQLHANDLE StatementHandle(const QSqlQuery* q);
// The SQLSTATE of the first diagnostic of a failed call on `handle`.
QString DiagnosticState(SQLHANDLE handle);
// The driver's message for a failed call on `handle`, as an error of the
// statement, like the ones QSqlQuery reports.
DbError DriverError(SQLHANDLE handle);
}
