#include "ConnectFailure.h"

#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

bool IsCredentialRefusal(const QString& errorText)
{
    // A failed password (or other authentication method), no or a rejecting
    // pg_hba.conf line, a role that does not exist or may not log in; and the
    // client library's own answer when the server wants a password and none
    // was given.
    static const QRegularExpression refusal(
        QStringLiteral("authentication failed|pg_hba\\.conf|no password supplied|not permitted to log in"
                       "|role \".*\" does not exist"
                       "|認証に失敗しました|ログインが許可されません|ロール\".*\"は存在しません"),
        QRegularExpression::CaseInsensitiveOption);
    return refusal.match(errorText).hasMatch();
}

bool IsPasswordRefusal(const QString& errorText)
{
    static const QRegularExpression refusal(
        QStringLiteral("password authentication failed|no password supplied|role \".*\" does not exist"
                       "|パスワード認証に失敗しました|ロール\".*\"は存在しません"),
        QRegularExpression::CaseInsensitiveOption);
    return refusal.match(errorText).hasMatch();
}

bool DataSourceExists(const QString& name)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return true; // cannot tell: keep the settings
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT dsnLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (!found
        && SQL_SUCCEEDED(
            SQLDataSources(env, direction, dsn, sizeof dsn, &dsnLength, description, sizeof description, &descriptionLength))) {
        found = QString::fromLocal8Bit(reinterpret_cast<const char*>(dsn), dsnLength).compare(name, Qt::CaseInsensitive) == 0;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

QString ConnectFailureReason(const QString& dataSource, const QString& errorText)
{
    if (!DataSourceExists(dataSource))
        return QStringLiteral("データソース「%1」が登録されていません。").arg(dataSource);
    if (IsPasswordRefusal(errorText))
        return QStringLiteral("データベースのユーザー名またはパスワードが正しくありません。");
    if (IsCredentialRefusal(errorText))
        return QStringLiteral("データベースサーバーがこのユーザーの接続を許可していません。");
    // The client library's words for a server that is down, unknown or out
    // of reach, in English and in Japanese.
    static const QRegularExpression unreachable(
        QStringLiteral("could not connect|connection refused|could not translate host name|timeout expired"
                       "|no route to host|server closed the connection"
                       "|サーバに接続できませんでした|接続を拒否されました|ホスト名.*を変換できませんでした|タイムアウト"),
        QRegularExpression::CaseInsensitiveOption);
    if (unreachable.match(errorText).hasMatch())
        return QStringLiteral(
            "データベースサーバーに接続できません。サーバーが起動しているか、ネットワークの設定を確認してください。");
    return errorText;
}
