#pragma once
#include <QString>

// Pieces of SQL the list queries of the clinical records share.
namespace RecordListSql {
// A stamp as text the list shows with its time: yyyy/mm/dd hh:nn:ss.
QString Stamp(const QString& column, const QString& alias);
// The names of the writing and the removing user, joined on the alias `t`.
QString UserNames();
QString UserJoins(const QString& t);
}
