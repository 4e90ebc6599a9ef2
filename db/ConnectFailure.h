#pragma once
#include "DbError.h"

// A failed connect whose cause is the stored settings, not the server: the
// data source does not exist, or the server refused the user name or
// password. Only then are the settings forgotten so that the next start asks
// for them; a server that is down, busy or not taking connections leaves them.
class ConnectSettingsRefused : public DbError {
public:
    using DbError::DbError;
};

// The PostgreSQL ODBC driver reports every failed connect with the same
// SQLSTATE (08001), and Qt's driver passes on only the text: the client
// library's words around the server's own refusal, which comes in the
// server's language. The refusals of a user name or password (28P01, 28000)
// are recognised in that text, in English and in Japanese.
bool IsCredentialRefusal(const QString& errorText);
// The narrower case among those: the password was refused, or there is no
// such role — what the setup tool puts right, not the network's settings.
bool IsPasswordRefusal(const QString& errorText);

// True when the ODBC driver manager lists a user or system data source of
// that name.
bool DataSourceExists(const QString& name);

// Why a connect failed, in the users' words: the data source is not set up,
// the user name or password was refused, or the server cannot be reached.
// The driver's own text when none of these is recognised.
QString ConnectFailureReason(const QString& dataSource, const QString& errorText);
