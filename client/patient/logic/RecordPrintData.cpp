/*
 * Reads a patient's diseases, operations, allergies and devices for the printouts, with one
 * statement and one loop for each kind. The functions write their SQL with an :ID placeholder, and
 * OpenCurrentRows binds it and opens the query in the loop's first clause, so the statement must
 * be complete by then. Held shortens the texts to the printout's byte limits on the way into the
 * rows.
 */
#include "RecordPrintData.h"
#include "Cp932.h"
#include "KoruQuery.h"

namespace {
// A text field held at `bytes` bytes.
QString Held(const TKoruQuery& q, const char* field, int bytes)
{
    return Cp932::LeftBytes(q.AsString(QLatin1String(field)), bytes);
}

int Int(const TKoruQuery& q, const char* field) { return q.AsInteger(QLatin1String(field)); }

QDate Date(const TKoruQuery& q, const char* field) { return q.AsDate(QLatin1String(field)); }

// Adds no condition of its own: the statement passed in must already restrict DELKBN to 0, or
// history rows would be printed.
void OpenCurrentRows(TKoruQuery& q, qint64 id)
{
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
}
}

namespace RecordPrintData {

QVector<TrecByo> Diseases(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT K.\"BNO\", K.\"BYONM\", K.\"DISTKBN\", N.\"ICD102013\", K.\"HJIKI\", K.\"ADDDTE\","));
    q.Add(QStringLiteral(" K.\"TENKI\", K.\"BIKO\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANBYO\" K"));
    // A freely typed disease is stored without a master number and finds no partner here; the LEFT
    // JOIN keeps it in the list.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" N ON N.\"BKNO\" = K.\"BKNO\""));
    q.Add(QStringLiteral("WHERE K.\"ID\" = :ID AND K.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY K.\"BNO\""));
    QVector<TrecByo> rows;
    for (OpenCurrentRows(q, id); !q.Eof(); q.Next()) {
        TrecByo b;
        b.BNO = Int(q, "BNO");
        // The limit counts bytes, and a kanji takes two in code page 932, so 100 bytes hold 50 of
        // them.
        b.BYONM = Held(q, "BYONM", 100);
        b.DISTKBN = Int(q, "DISTKBN");
        b.ICD102013 = Held(q, "ICD102013", 5);
        b.HJIKI = Held(q, "HJIKI", 8);
        b.ADDDTE = Date(q, "ADDDTE");
        b.TENKI = Int(q, "TENKI");
        // The remark is printed whole, its row growing with its lines.
        b.BIKO = q.AsString(QStringLiteral("BIKO"));
        rows << b;
    }
    return rows;
}

QVector<TrecOpe> Operations(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"COMM\","));
    q.Add(QStringLiteral(" D1.\"USERNM\" AS \"OPEDR1NM\", D2.\"USERNM\" AS \"OPEDR2NM\","));
    q.Add(QStringLiteral(" J1.\"USERNM\" AS \"JYO1NM\", J2.\"USERNM\" AS \"JYO2NM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANOPE\" O"));
    // Each staff column may name a different user, so M_USER is joined four times under its own
    // alias. An inner join would drop operations that have no second surgeon or assistant.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" D1 ON D1.\"USERID\" = O.\"OPEDR1\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" D2 ON D2.\"USERID\" = O.\"OPEDR2\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" J1 ON J1.\"USERID\" = O.\"JYO1\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" J2 ON J2.\"USERID\" = O.\"JYO2\""));
    q.Add(QStringLiteral("WHERE O.\"ID\" = :ID AND O.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY O.\"OPEDTE\""));
    QVector<TrecOpe> rows;
    for (OpenCurrentRows(q, id); !q.Eof(); q.Next()) {
        TrecOpe o;
        o.OPEDTE = Date(q, "OPEDTE");
        o.OPENM = Held(q, "OPENM", 200);
        o.KCODE = Held(q, "KCODE", 12);
        o.OPEDR1NM = Held(q, "OPEDR1NM", 64);
        o.OPEDR2NM = Held(q, "OPEDR2NM", 64);
        o.JYO1NM = Held(q, "JYO1NM", 64);
        o.JYO2NM = Held(q, "JYO2NM", 64);
        // RecordChecks admits 200 characters, while 200 bytes hold 100 full-width ones; a longer
        // comment is printed shortened.
        o.COMM = Held(q, "COMM", 200);
        rows << o;
    }
    return rows;
}

QVector<TrecAlle> Allergies(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"HKBN\", \"ADDDTE\", \"ALLEHIN\", \"HANNOU\", \"HJIKI\", \"KAFAMY\", \"KAHOSP\", \"COMM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_ALLERGY\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY \"ADDDTE\""));
    QVector<TrecAlle> rows;
    for (OpenCurrentRows(q, id); !q.Eof(); q.Next()) {
        TrecAlle a;
        a.HKBN = Int(q, "HKBN");
        a.ADDDTE = Date(q, "ADDDTE");
        a.ALLEHIN = Held(q, "ALLEHIN", 64);
        a.HANNOU = Held(q, "HANNOU", 64);
        a.HJIKI = Held(q, "HJIKI", 8);
        a.KAFAMY = Int(q, "KAFAMY");
        a.KAHOSP = Int(q, "KAHOSP");
        a.COMM = Held(q, "COMM", 100);
        rows << a;
    }
    return rows;
}

QVector<TrecDevi> Devices(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\", \"DEVICE\", \"COMM\" FROM \"KORU\".\"M_DEVICE\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY \"ADDDTE\""));
    QVector<TrecDevi> rows;
    for (OpenCurrentRows(q, id); !q.Eof(); q.Next())
        rows << TrecDevi{Date(q, "ADDDTE"), Held(q, "DEVICE", 100), Held(q, "COMM", 100)};
    return rows;
}

}
