/*
 * Converts an onset time between the window's inputs, the eight-character stored text and the text
 * shown in lists. Encode rejects nothing, so bad input is noticed only through Check, whose result
 * FaultMessage words for the user. Text and TextSql hold the same rules for client and server and
 * must be changed together.
 */
#include "Onset.h"

#include <QDate>

namespace Onset {

QString Encode(const OnsetInput& in)
{
    if (in.unknown)
        return QString::fromLatin1(kUnknown);
    // Nothing chosen (-1) is stored like 頃 (0): year 2020, month 5 and day -1 give 20200500.
    const int month = qMax(0, in.month);
    // A day only means something under a known month.
    const int day = month == 0 ? 0 : qMax(0, in.day);
    return QStringLiteral("%1%2%3")
        .arg(in.year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

OnsetInput Decode(const QString& stored, const OnsetInput& current)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return OnsetInput{};
    if (s == QLatin1String(kUnknown)) {
        OnsetInput out = current;
        out.unknown = true;
        return out;
    }
    OnsetInput out;
    out.year = s.left(4).toInt();
    // A missing or non-numeric part reads as 0, which means 頃; a stored 2020 therefore decodes to
    // month 0 and day 0. Only a number out of range becomes -1, nothing chosen.
    out.month = s.mid(4, 2).toInt();
    out.day = s.mid(6, 2).toInt();
    if (out.month < 0 || out.month > 12)
        out.month = -1;
    if (out.day < 0 || out.day > 31)
        out.day = -1;
    return out;
}

QString Text(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return QString();
    if (s == QLatin1String(kUnknown))
        return QStringLiteral("不明");
    // This has to come before the month test, which 20200000 would also meet and turn into
    // 2020年00月頃.
    if (s.mid(4) == QLatin1String("0000"))
        return s.left(4) + QStringLiteral("年頃");
    if (s.mid(6) == QLatin1String("00"))
        return s.left(4) + QStringLiteral("年") + s.mid(4, 2) + QStringLiteral("月頃");
    return s.left(4) + QStringLiteral("年") + s.mid(4, 2) + QStringLiteral("月") + s.mid(6, 2) + QStringLiteral("日");
}

QString TextSql(const QString& c)
{
    const QString t = QStringLiteral("TRIM(COALESCE(%1, ''))").arg(c);
    // SUBSTR counts from 1, so position 5 here is mid(4) in Text. The longest result for an
    // eight-character value, such as 2020年05月03日, has 11 characters and fits the cast.
    return QStringLiteral("CAST(CASE WHEN %1 = '' THEN ''"
                          " WHEN %1 = '00000000' THEN '不明'"
                          " WHEN SUBSTR(%1, 5, 4) = '0000' THEN SUBSTR(%1, 1, 4) || '年頃'"
                          " WHEN SUBSTR(%1, 7, 2) = '00' THEN SUBSTR(%1, 1, 4) || '年' || SUBSTR(%1, 5, 2) || '月頃'"
                          " ELSE SUBSTR(%1, 1, 4) || '年' || SUBSTR(%1, 5, 2) || '月' || SUBSTR(%1, 7, 2) || '日'"
                          " END AS VARCHAR(12))")
        .arg(t);
}

qint64 Number(const QString& stored) { return stored.trimmed().toLongLong(); }

Fault Check(const OnsetInput& in)
{
    if (in.unknown)
        return Fault::None;
    if (in.year < 1900)
        return Fault::Year;
    if (in.month < 0)
        return Fault::Month;
    if (in.month > 0 && in.day < 0)
        return Fault::Day;
    // Unknown parts count as 1, so that a year alone can pass the calendar test while 2021-02-29
    // still fails it.
    const int month = in.month == 0 ? 1 : in.month;
    const int day = (in.month == 0 || in.day <= 0) ? 1 : in.day;
    if (!QDate(in.year, month, day).isValid())
        return Fault::NotADate;
    return Fault::None;
}

QString FaultMessage(Fault f)
{
    switch (f) {
    case Fault::Year:
        return QStringLiteral("発生時期（年）は西暦で正しく入力してください。");
    case Fault::Month:
        return QStringLiteral("発生時期（月）を選択してください。");
    case Fault::Day:
        return QStringLiteral("発生時期（日）を選択してください。");
    case Fault::NotADate:
        return QStringLiteral("発生時期が正しい日付ではありません。");
    case Fault::None:
        break;
    }
    return QString();
}
}
