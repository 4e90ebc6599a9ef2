/*
 * Words the messages for texts the database refuses and for other failed saves and searches. The
 * DbError names the statement parameter, FieldLabels turns it into the on-screen label, and the
 * label overload of UnstorableTextMessage builds the sentence. An empty message means the error
 * was no such refusal, and the save and search functions then fall back to another text.
 */
#include "SaveFailureText.h"
#include "DbError.h"

FieldLabels::FieldLabels(std::initializer_list<std::pair<const char*, const char*>> labels)
{
    m_labels.reserve(labels.size());
    for (const auto& [parameter, label] : labels)
        m_labels.emplace_back(QString::fromUtf8(parameter), QString::fromUtf8(label));
}

QString FieldLabels::Of(const QString& parameter) const
{
    // The labels are searched in the order given, so the first entry wins if a parameter is listed
    // twice.
    for (const auto& [p, label] : m_labels)
        if (p == parameter)
            return label;
    return QString();
}

QString UnstorableTextMessage(const QString& label, TextUse use)
{
    const QString what = (use == TextUse::Save            ? QStringLiteral("登録できない文字")
                                 : use == TextUse::Search ? QStringLiteral("検索に使えない文字")
                                                          : QStringLiteral("使用できない文字"))
        + QStringLiteral("（NUL文字または壊れた文字）が含まれています。\r\n");
    const QString then = use == TextUse::Save ? QStringLiteral("登録してください。")
        : use == TextUse::Search              ? QStringLiteral("検索してください。")
                                              : QStringLiteral("ログインしてください。");
    // Without a label the message speaks of the input as a whole; with one, the field is named
    // twice, as the place of the characters and as where to delete them.
    if (label.isEmpty())
        return QStringLiteral("入力した内容に") + what + QStringLiteral("該当の項目から削除してから") + then;
    const QString field = QStringLiteral("「") + label + QStringLiteral("」");
    return field + QStringLiteral("に") + what + field + QStringLiteral("から該当の文字を削除してから") + then;
}

QString UnstorableTextMessage(const DbError& e, const FieldLabels& labels, TextUse use)
{
    // This must be told apart from a parameter that merely has no label, which still gets the
    // generic message.
    if (e.unstorableParameter().isEmpty())
        return QString();
    return UnstorableTextMessage(labels.Of(e.unstorableParameter()), use);
}

QString SaveFailureText(const DbError& e, const FieldLabels& labels, const QString& otherwise)
{
    const QString refusal = UnstorableTextMessage(e, labels);
    if (!refusal.isEmpty())
        return refusal;
    return otherwise.isEmpty() ? e.displayText() : otherwise;
}

QString SearchFailureText(const DbError& e, const FieldLabels& labels)
{
    const QString refusal = UnstorableTextMessage(e, labels, TextUse::Search);
    return refusal.isEmpty() ? e.displayText() : refusal;
}
