/*
 * Reads one attribute from a data source's section of odbc.ini through the ODBC installer library.
 */
#include "DataSourceCredentials.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <odbcinst.h>

QString DataSourcePassword(const QString& dataSource)
{
    const QByteArray section = dataSource.toUtf8();
    char value[512] = {};
    const int n = SQLGetPrivateProfileString(section.constData(), "Password", "", value, int(sizeof value), "odbc.ini");
    if (n <= 0)
        return QString();
    // The length is capped at 511, leaving room for the terminating null.
    return QString::fromUtf8(value, qMin(n, int(sizeof value) - 1));
}
