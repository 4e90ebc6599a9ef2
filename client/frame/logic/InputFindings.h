#pragma once
#include <QString>
#include <QVector>

// What an input check found, in the order the user meets it. A refusal ends
// the check, as does a notice (nothing wrong, nothing to do: say so and stay);
// a question lets the user go on and the check continues behind it. Each
// finding names the field the user is taken to; the window alone maps it to
// its widget and shows the message.
template <typename Field> struct InputFinding {
    enum class Kind { Refusal, Notice, Question };
    Kind kind;
    QString message;
    Field field;
};

template <typename Field> class InputFindings {
public:
    using Finding = InputFinding<Field>;

    void Refuse(Field field, const QString& message) { m_found.append({Finding::Kind::Refusal, message, field}); }
    void Notice(Field field, const QString& message) { m_found.append({Finding::Kind::Notice, message, field}); }
    void Ask(Field field, const QString& message) { m_found.append({Finding::Kind::Question, message, field}); }
    // A refusal or a notice was found: the checks behind it are not reached.
    bool Ended() const { return !m_found.isEmpty() && m_found.last().kind != Finding::Kind::Question; }
    bool Accepted() const { return m_found.isEmpty(); }
    const QVector<Finding>& All() const { return m_found; }

private:
    QVector<Finding> m_found;
};
