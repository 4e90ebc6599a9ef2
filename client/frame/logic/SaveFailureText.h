#pragma once
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

class DbError;

// What the user is told when the database refuses what a window saves, in
// the user's terms and the same in every window.

// The on-screen labels of a window's fields by the statement parameter each
// one is stored through ("NYURIYU" → "入院理由").
class FieldLabels {
public:
    FieldLabels() = default;
    FieldLabels(std::initializer_list<std::pair<const char*, const char*>> labels);
    // The label of the field stored through `parameter`; empty when the
    // window shows none for it.
    QString Of(const QString& parameter) const;

private:
    std::vector<std::pair<QString, QString>> m_labels;
};

// What the refused text was for: stored, looked for, or logged in with.
enum class TextUse { Save, Search, Login };

// A text the database cannot take (NUL or a broken character), named by the
// field's label and saying what to do; the generic form ("入力した内容")
// when the window has no label for the parameter. Empty when `e` is no such
// refusal.
QString UnstorableTextMessage(const DbError& e, const FieldLabels& labels, TextUse use = TextUse::Save);
QString UnstorableTextMessage(const QString& label, TextUse use = TextUse::Save);

// What a window shows for a failed save: the refusal of a text as above,
// otherwise `otherwise` (a window's "更新に失敗しました。"), or when that is
// empty the database's own report (class name, line break, message).
QString SaveFailureText(const DbError& e, const FieldLabels& labels, const QString& otherwise = QString());

// What a window shows for a failed search: the refusal of a text as above,
// otherwise the database's own report.
QString SearchFailureText(const DbError& e, const FieldLabels& labels);
