#pragma once
#include "Cp932.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// CSV files of the client: the forms a field is written in and the whole
// file, in code page 932 with CR LF after every line and no byte-order mark.
// A number or a date is written bare as it is and needs no helper.

// A free text made safe for one CSV field: trimmed, line breaks and commas
// replaced by `replacement`; empty when blank.
QString CsvField(const QString& text, const QString& replacement);
// A text for a double-quoted CSV field: line breaks become one blank, quotes doubled.
QString CsvEscape(const QString& text);

// The text in double quotes, every double quote in it doubled.
QString CsvQuoted(const QString& text);
// The same after cutting the text to `maxBytes` of code page 932, between
// characters; the cut counts the text as stored, before the quotes are doubled.
QString CsvQuoted(const QString& text, int maxBytes);
// A free text in double quotes through CsvEscape; a lone CR or LF counts as a
// line break too, so no stored line break can split the record.
QString CsvEscaped(const QString& text);

// One CSV line built in a single reusable buffer, field by field with the
// comma between them: the same fields as the helpers above give, without a
// string for each. For exports of many lines.
class TCsvLine {
public:
    // Empties the line, keeping its memory for the next one.
    void Clear();
    // A field as it is (a number, a date, or nothing).
    TCsvLine& Bare(QStringView field);
    TCsvLine& Number(qint64 n);
    // A date as yyyy/MM/dd; empty when it is not set (before 1900).
    TCsvLine& Date(const QDate& d);
    // As CsvQuoted.
    TCsvLine& Quoted(QStringView text);
    // As CsvQuoted(CsvField(text, replacement)).
    TCsvLine& QuotedField(QStringView text, QStringView replacement);
    const QString& Text() const { return m_text; }
    // The fields one by one, as the helpers above make them.
    QStringList Fields() const;

private:
    void Next();
    // The text with every double quote doubled.
    void AddDoubled(QStringView text);
    QString m_text;
    QVector<qsizetype> m_starts;
};

// A whole CSV file, built line by line from finished fields and written at once.
class TCsvFile {
public:
    // Adds one line of comma-separated fields. `place` names where the line
    // comes from (e.g. "患者ID 5") when characters in it have no code.
    void AddRow(const QStringList& fields, const QString& place = QString());
    // The same for a line built in place.
    void AddLine(const TCsvLine& line, const QString& place = QString());
    // The file as it will be written.
    const QByteArray& Bytes() const { return m_out.Bytes(); }
    // The characters without a code, written as "?": one entry per place,
    // "place: characters", or just the characters for lines without a place.
    QStringList Unencodable() const { return m_out.Unencodable(); }
    // Replaces the file only once everything is written; false with `error`
    // set when it cannot be written.
    bool Save(const QString& path, QString* error) const { return m_out.Save(path, error); }
    // For a file too large to hold: the rows added after Open go to a
    // temporary file beside `path`, which replaces it only at Commit.
    bool Open(const QString& path, QString* error) { return m_out.Open(path, error); }
    bool Commit(QString* error) { return m_out.Commit(error); }

private:
    Cp932::TWriter m_out;
};
