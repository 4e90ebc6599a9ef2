/*
 * Formats the patient's head rows, the onset date and the operating staff for printouts.
 * PrintPatientRows draws two rows of 43 with the cell helpers, filled label cells beside fitted
 * values, and adds the inner rules after each row's cells. The two text functions only build
 * strings and draw nothing.
 */
#include "PrintoutHeadU.h"
#include "PlPrev.h"
#include "PrintFormU.h"

#include <QStringList>

using H = koru::print::HAlign;
using V = koru::print::VAlign;

QString PrintOnsetText(const QString& hjiki)
{
    const QString h = hjiki.trimmed();
    if (h.size() != 8)
        return QString();
    // Zero parts mark what is unknown, tested from year to day: "20230500" gives "2023年5月頃",
    // "20230000" gives "2023年頃", and a zero year gives "不明" whatever follows. toInt also returns 0
    // for non-digits, and it drops leading zeros, so "20230515" prints as 2023/5/15.
    const int y = h.left(4).toInt(), m = h.mid(4, 2).toInt(), d = h.mid(6, 2).toInt();
    if (y == 0)
        return QStringLiteral("不明");
    if (m == 0)
        return QString::number(y) + QStringLiteral("年頃");
    if (d == 0)
        return QString::number(y) + QStringLiteral("年") + QString::number(m) + QStringLiteral("月頃");
    return QStringLiteral("%1/%2/%3").arg(y).arg(m).arg(d);
}

void PrintPatientRows(TplPrev& p, int top, qint64 id, const SummaryPatient& pt, const QString& birth, const QString& age)
{
    const int r1 = top, r2 = top + 43, end = top + 86;
    p.Line(170, r2, 1930, r2);
    PrintLabelCell(p, 170, r1, 300, r2, QStringLiteral("氏名"), 9);
    CellText(p, 310, r1, 610, r2, pt.name, 10, H::Left);
    PrintLabelCell(p, 610, r1, 740, r2, QStringLiteral("患者ID"), 9);
    CellText(p, 750, r1, 940, r2, QString::number(id), 10, H::Right);
    PrintLabelCell(p, 950, r1, 1080, r2, QStringLiteral("生年月日"), 9);
    Centred(p, 1080, r1, 1420, r2, birth);
    PrintLabelCell(p, 1420, r1, 1600, r2, QStringLiteral("年齢"), 9);
    Centred(p, 1600, r1, 1740, r2, age);
    PrintLabelCell(p, 1740, r1, 1850, r2, QStringLiteral("性別"), 9);
    // Codes other than 0 and 1 print as unknown.
    Centred(p, 1850, r1, 1930, r2,
        pt.sex == 0       ? QStringLiteral("男")
            : pt.sex == 1 ? QStringLiteral("女")
                          : QStringLiteral("不明"));
    PrintRules(p, {300, 610, 740, 950, 1080, 1420, 1600, 1740, 1850}, r1, r2);

    PrintLabelCell(p, 170, r2, 300, end, QStringLiteral("かな"), 9);
    CellText(p, 310, r2, 610, end, pt.kana, 10, H::Left);
    PrintLabelCell(p, 610, r2, 740, end, QStringLiteral("住所"), 9);
    // The postal code keeps a gap before the address.
    CellText(p, 745, r2 + 2, 912, end, QStringLiteral("〒") + pt.post, 9, H::Left, V::Top);
    CellText(p, 920, r2, 1580, end, pt.adr1 + pt.adr2, 10, H::Left);
    PrintLabelCell(p, 1580, r2, 1680, end, QStringLiteral("電話"), 9);
    // keitai stands in only when tel is blank; the cell has room for one number.
    const QString tel = pt.tel.trimmed().isEmpty() ? pt.keitai.trimmed() : pt.tel.trimmed();
    CellText(p, 1695, r2, 1915, end, tel, 10, H::Center);
    PrintRules(p, {300, 610, 740, 1580, 1680}, r2, end);
}

QString OperatingStaffText(const TrecOpe& o)
{
    auto joined = [](const QString& a, const QString& b) {
        QStringList names;
        for (const QString& n : {a.trimmed(), b.trimmed()})
            if (!n.isEmpty())
                names << n;
        return names.join(QLatin1Char(' '));
    };
    // Built first because the slash depends on it: without assistants the text is just "A B".
    // Assistants without surgeons give "/C D", so they are not read as surgeons.
    const QString assistants = joined(o.JYO1NM, o.JYO2NM);
    return joined(o.OPEDR1NM, o.OPEDR2NM) + (assistants.isEmpty() ? QString() : QLatin1Char('/') + assistants);
}
