/*
 * Decides from a statement's error whether the server is gone, first by its code, then by its
 * message.
 */
#include "SharedConnection.h"

#include <QString>

bool SharedConnection::IsConnectionLost(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    // Class 08 counts only at the start or after a semicolon, so 42P08 does not match.
    if (code.startsWith(QLatin1String("08")) || code.contains(QLatin1String(";08")) || code.contains(QLatin1String("57P0")))
        return true;
    const QString text = e.text();
    for (const char* words :
        {"server closed the connection", "no connection to the server", "terminating connection", "the connection has been lost",
            "could not send data to server", "could not receive data from server", "due to the connection lost"})
        if (text.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    return false;
}
