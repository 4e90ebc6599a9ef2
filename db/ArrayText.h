#pragma once
#include "KoruQuery.h"

#include <QDate>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <charconv>

// PostgreSQL array literals, so that a whole batch travels as one parameter
// per column and one statement writes it. Built straight into one text per
// column: a batch holds hundreds of thousands of elements.
class ArrayText {
public:
    explicit ArrayText(qsizetype reserve)
    {
        m_text.reserve(reserve + 2);
        m_text += u'{';
    }
    void AddNumber(qint64 v)
    {
        Separate();
        char digits[24];
        m_text += QLatin1StringView(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    }
    // A date as yyyy-mm-dd.
    void AddDate(const QDate& d)
    {
        Separate();
        AddDigits(d.year(), 4);
        m_text += u'-';
        AddDigits(d.month(), 2);
        m_text += u'-';
        AddDigits(d.day(), 2);
    }
    // A text; empty goes as NULL when `emptyIsNull`.
    void AddText(const QString& v, bool emptyIsNull = true)
    {
        Separate();
        if (v.isEmpty() && emptyIsNull) {
            m_text += QLatin1String("NULL");
            return;
        }
        if (!NeedsQuotes(v)) {
            m_text += v;
            return;
        }
        m_text += u'"';
        qsizetype done = 0;
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c != u'"' && c != u'\\')
                continue;
            m_text += QStringView(v).sliced(done, i - done);
            m_text += u'\\';
            done = i;
        }
        m_text += QStringView(v).sliced(done);
        m_text += u'"';
    }
    // The literal, closed; nothing is added after this.
    const QString& Text()
    {
        if (!m_closed) {
            m_text += u'}';
            m_closed = true;
        }
        return m_text;
    }

private:
    // Most texts go bare, which keeps the statement small: those the array
    // syntax would read otherwise are quoted.
    static bool NeedsQuotes(const QString& v)
    {
        if (v.isEmpty() || v.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return true;
        for (const QChar c : v) {
            const char16_t u = c.unicode();
            if (u <= 0x20 || u == '"' || u == '\\' || u == ',' || u == '{' || u == '}' || u == 0x7F)
                return true;
        }
        return false;
    }

    void AddDigits(int v, int width)
    {
        char16_t digits[10];
        for (int i = width - 1; i >= 0; --i) {
            digits[i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
        m_text += QStringView(digits, width);
    }

    void Separate()
    {
        if (m_text.size() > 1)
            m_text += u',';
    }
    QString m_text;
    bool m_closed = false;
};

// An array literal as a parameter: every element was checked against its
// column, the literal's size is its own.
inline void ParamArray(TKoruQuery& q, const QString& name, ArrayText& a)
{
    const QString& text = a.Text();
    q.ParamStr(name, text, int(text.size()));
}
