#pragma once
#include <QString>
#include <stdexcept>

// A database failure as the windows report it: the error's class name, a line
// break and its message.
class DbError : public std::runtime_error {
public:
    DbError(const QString& className, const QString& message)
        : std::runtime_error(message.toStdString()), m_className(className), m_message(message) {}
    const QString& className() const { return m_className; }
    const QString& message() const { return m_message; }
    QString displayText() const
    {
        return m_className.isEmpty() ? m_message : m_className + QStringLiteral("\r\n") + m_message;
    }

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

private:
    QString m_className;
    QString m_message;
};
