#pragma once
#include <QString>
#include <stdexcept>

// A database failure as the windows report it: the error's class name, a line
// break and its message.
class DbError : public std::runtime_error {
public:
    DbError(const QString& className, const QString& message)
        : std::runtime_error(message.toStdString()), m_className(className), m_message(message)
    {
    }
    const QString& className() const { return m_className; }
    const QString& message() const { return m_message; }
    QString displayText() const { return m_className.isEmpty() ? m_message : m_className + QStringLiteral("\r\n") + m_message; }

    // The server cannot be reached: stopped, restarting, or the network is
    // down. Users read this in their own words, not the driver's, whatever
    // statement found it.
    static QString ConnectionLostText()
    {
        return QStringLiteral("データベースサーバーとの接続が切れました。\r\n"
                              "サーバーが復旧してから、もう一度操作してください。");
    }
    static DbError ConnectionLost() { return DbError(QString(), ConnectionLostText()); }
    bool connectionLost() const { return m_className.isEmpty() && m_message == ConnectionLostText(); }

    // A value of the parameter `parameter` holds a character the database
    // cannot store (NUL or an unpaired surrogate); refused before it was sent.
    static DbError UnstorableText(const QString& parameter)
    {
        DbError e(QStringLiteral("EDatabaseError"),
            QStringLiteral("パラメータ %1 の値に登録できない文字（NUL文字または対になっていないサロゲート）が含まれています。")
                .arg(parameter));
        e.m_unstorableParameter = parameter;
        return e;
    }
    // The parameter of an UnstorableText refusal; empty for any other error.
    const QString& unstorableParameter() const { return m_unstorableParameter; }

    // The SQLSTATE the server gave for a refused statement, when known.
    const QString& sqlState() const { return m_sqlState; }
    void setSqlState(const QString& state) { m_sqlState = state; }
    // A unique or primary key already held by another row (SQLSTATE 23505):
    // mostly another workstation that registered the same key meanwhile.
    bool isDuplicateKey() const { return m_sqlState == QLatin1String("23505"); }

private:
    QString m_className;
    QString m_message;
    QString m_unstorableParameter;
    QString m_sqlState;
};
