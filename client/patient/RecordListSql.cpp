/*
 * Builds the text fragments that record list queries splice in: a formatted stamp column, and user
 * names whose aliases UI and UD exist only through the joins.
 */
#include "RecordListSql.h"

namespace RecordListSql {
QString Stamp(const QString& column, const QString& alias)
{
    return QStringLiteral("TO_CHAR(%1, 'YYYY/MM/DD HH24:MI:SS') AS \"%2\"").arg(column, alias);
}

QString UserNames()
{
    return QStringLiteral("UI.\"USERNM\" AS \"INSUNM\", UD.\"USERNM\" AS \"DELUNM\"");
}

QString UserJoins(const QString& t)
{
    return QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" UI ON UI.\"USERID\" = %1.\"INSUSERID\"\n"
                          "LEFT JOIN \"KORU\".\"M_USER\" UD ON UD.\"USERID\" = %1.\"DELUSERID\"")
        .arg(t);
}
}
