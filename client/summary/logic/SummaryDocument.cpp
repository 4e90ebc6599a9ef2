/*
 * Assembles one version of a discharge summary with everything its document shows: patient,
 * allergies, devices, diagnoses, operations, hospital and staff readings.
 * SummaryDocumentReader::Read loads the version first, since its patient id, numbers and discharge
 * state steer the queries that follow. Each helper runs its own query and returns plain rows, and
 * StaffKana comes last because it gathers ids from the parts already filled in. ReadPatient also
 * serves on its own to test whether a patient is registered.
 */
#include "SummaryDocument.h"
#include "SummaryLinks.h"

namespace {
QString S(const TKoruQuery& q, const char* field) { return q.AsString(QLatin1String(field)); }

// Allergies and devices: the patient's live rows by registration date; a
// discharged summary shows only those registered by the discharge day.
void OpenPatientRows(TKoruQuery& q, const char* table, const SummaryVersion& v)
{
    // A table name cannot be a bound parameter, so it is put into the text; the callers pass fixed
    // literals.
    q.Add(QStringLiteral("SELECT * FROM \"KORU\".\"%1\" WHERE \"ID\" = :ID AND \"DELKBN\" = 0").arg(QLatin1String(table)));
    if (v.Discharged()) {
        // Compares days as yyyymmdd text, which sorts like the dates, so a row registered at any
        // hour of the discharge day still counts. A plain comparison with that day's midnight
        // would drop it.
        q.Add(QStringLiteral("AND TO_CHAR(\"ADDDTE\", 'YYYYMMDD') <= :TDTE"));
        q.ParamDate(QStringLiteral("TDTE"), v.header.tdte);
    }
    q.Add(QStringLiteral("ORDER BY \"ADDDTE\""));
    q.ParamInt64(QStringLiteral("ID"), v.id);
    q.Open();
}

QVector<TrecAlle> Allergies(const SummaryVersion& v)
{
    QVector<TrecAlle> rows;
    TKoruQuery q;
    // OpenPatientRows builds and opens the query in the loop's first clause, so the loop starts on
    // the first row, if there is one.
    for (OpenPatientRows(q, "M_ALLERGY", v); !q.Eof(); q.Next()) {
        TrecAlle a;
        a.HKBN = q.AsInteger(QStringLiteral("HKBN"));
        a.ADDDTE = q.AsDate(QStringLiteral("ADDDTE"));
        a.ALLEHIN = S(q, "ALLEHIN");
        a.HANNOU = S(q, "HANNOU");
        a.HJIKI = S(q, "HJIKI");
        a.KAFAMY = q.AsInteger(QStringLiteral("KAFAMY"));
        a.KAHOSP = q.AsInteger(QStringLiteral("KAHOSP"));
        a.COMM = S(q, "COMM");
        rows << a;
    }
    return rows;
}

QVector<TrecDevi> Devices(const SummaryVersion& v)
{
    QVector<TrecDevi> rows;
    TKoruQuery q;
    for (OpenPatientRows(q, "M_DEVICE", v); !q.Eof(); q.Next())
        rows << TrecDevi{q.AsDate(QStringLiteral("ADDDTE")), S(q, "DEVICE"), S(q, "COMM")};
    return rows;
}

QVector<TrecByo> Diagnoses(const SummaryVersion& v)
{
    QVector<TrecByo> rows;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT TB.\"BNO\", TB.\"SNO\", TB.\"SNO1\", TB.\"SNO2\", KB.\"BYONM\", KB.\"DISTKBN\","));
    q.Add(QStringLiteral(" NM.\"ICD102013\", KB.\"HJIKI\", KB.\"ADDDTE\", KB.\"TENKI\", KB.\"BIKO\", KB.\"BKNO\","));
    q.Add(QStringLiteral(" KB.\"ENDDTE\", NM.\"ICD102013H\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIBYO\" TB"));
    // The inner join drops a link whose disease has no live row for this patient. OmittedDiagnoses
    // returns exactly those links, so a change to this condition must be made there as well.
    q.Add(QStringLiteral("JOIN \"KORU\".\"D_KANBYO\" KB ON KB.\"ID\" = :ID AND KB.\"BNO\" = TB.\"BNO\" AND KB.\"DELKBN\" = 0"));
    // An outer join, so a disease without a master entry stays in the list, with its ICD columns
    // null.
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" NM ON NM.\"BKNO\" = KB.\"BKNO\""));
    q.Add(QStringLiteral("WHERE TB.\"KNO\" = :KNO AND TB.\"VERNO\" = :VERNO AND TB.\"SNO\" > 0"));
    q.Add(QStringLiteral("ORDER BY TB.\"SNO\", TB.\"SNO1\", TB.\"SNO2\""));
    q.ParamInt64(QStringLiteral("ID"), v.id);
    SummaryStore::BindVersion(q, v.kno, v.verno);
    for (q.Open(); !q.Eof(); q.Next()) {
        TrecByo b;
        b.BNO = q.AsInteger(QStringLiteral("BNO"));
        b.SNO = q.AsInteger(QStringLiteral("SNO"));
        b.SNO1 = S(q, "SNO1");
        b.SNO2 = S(q, "SNO2");
        b.BYONM = S(q, "BYONM");
        b.DISTKBN = q.AsInteger(QStringLiteral("DISTKBN"));
        b.ICD102013 = S(q, "ICD102013");
        b.ICD102013H = S(q, "ICD102013H");
        b.HJIKI = S(q, "HJIKI");
        b.ADDDTE = q.AsDate(QStringLiteral("ADDDTE"));
        b.TENKI = q.AsInteger(QStringLiteral("TENKI"));
        b.BIKO = S(q, "BIKO");
        b.BKNO = S(q, "BKNO");
        b.ENDDTE = q.AsDate(QStringLiteral("ENDDTE"));
        rows << b;
    }
    return rows;
}

// The counterpart of Diagnoses: links of the version whose disease has no live row left, so the
// document can tell of them instead of losing them silently.
QVector<OmittedDiagnosis> OmittedDiagnoses(const SummaryVersion& v)
{
    QVector<OmittedDiagnosis> rows;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT TB.\"SNO\", TB.\"SNO1\", TB.\"SNO2\", LAST.\"BYONM\", CASE WHEN LAST.\"BNO\" IS NULL THEN 0 "
                         "ELSE 1 END AS \"HASROW\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIBYO\" TB"));
    // Takes the disease row with the highest RNO, deleted or not, to still have a name to show. ON
    // TRUE keeps the link even when no row exists at all; HASROW is then 0, which tells that case
    // from a row whose name is empty.
    q.Add(QStringLiteral("LEFT JOIN LATERAL (SELECT KB.\"BNO\", KB.\"BYONM\" FROM \"KORU\".\"D_KANBYO\" KB"));
    q.Add(QStringLiteral("  WHERE KB.\"ID\" = :ID AND KB.\"BNO\" = TB.\"BNO\" ORDER BY KB.\"RNO\" DESC LIMIT 1) LAST ON TRUE"));
    q.Add(QStringLiteral("WHERE TB.\"KNO\" = :KNO AND TB.\"VERNO\" = :VERNO AND TB.\"SNO\" > 0"));
    q.Add(QStringLiteral("AND NOT EXISTS (SELECT 1 FROM \"KORU\".\"D_KANBYO\" KB WHERE KB.\"ID\" = :ID"));
    q.Add(QStringLiteral("  AND KB.\"BNO\" = TB.\"BNO\" AND KB.\"DELKBN\" = 0)"));
    q.Add(QStringLiteral("ORDER BY TB.\"SNO\", TB.\"SNO1\", TB.\"SNO2\""));
    q.ParamInt64(QStringLiteral("ID"), v.id);
    SummaryStore::BindVersion(q, v.kno, v.verno);
    for (q.Open(); !q.Eof(); q.Next())
        rows << OmittedDiagnosis{q.AsInteger(QStringLiteral("SNO")), S(q, "SNO1"), S(q, "SNO2"), S(q, "BYONM"),
            q.AsInteger(QStringLiteral("HASROW")) == 1};
    return rows;
}

QVector<TrecOpe> Operations(const SummaryVersion& v)
{
    QVector<TrecOpe> rows;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT KO.\"OPEDTE\", KO.\"OPENM\", KO.\"KCODE\", KO.\"COMM\", KO.\"OPEDR1\", KO.\"OPEDR2\","));
    q.Add(QStringLiteral(" KO.\"JYO1\", KO.\"JYO2\","));
    // These columns and JoinOperationStaff below belong together: the staff names read in the
    // loop, such as OPEDR1NM, are not among the columns selected here by hand. The preceding line
    // has to end in a comma.
    q.Add(OperationStaffColumns());
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIOPE\" T"));
    // An operation must be live twice to appear: its link to this version and the patient's own
    // operation row.
    q.Add(QStringLiteral("JOIN \"KORU\".\"D_KANOPE\" KO ON KO.\"ID\" = :ID AND KO.\"ONO\" = T.\"ONO\" AND KO.\"DELKBN\" = 0"));
    JoinOperationStaff(q, QStringLiteral("KO"));
    q.Add(QStringLiteral("WHERE T.\"KNO\" = :KNO AND T.\"VERNO\" = :VERNO AND T.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY KO.\"OPEDTE\""));
    q.ParamInt64(QStringLiteral("ID"), v.id);
    SummaryStore::BindVersion(q, v.kno, v.verno);
    // Filled by position, so the order must match the members of TrecOpe: the four staff names
    // come before the comment, their four ids at the end.
    for (q.Open(); !q.Eof(); q.Next())
        rows << TrecOpe{q.AsDate(QStringLiteral("OPEDTE")), S(q, "OPENM"), S(q, "KCODE"), S(q, "OPEDR1NM"), S(q, "OPEDR2NM"),
            S(q, "JYO1NM"), S(q, "JYO2NM"), S(q, "COMM"), S(q, "OPEDR1"), S(q, "OPEDR2"), S(q, "JYO1"), S(q, "JYO2")};
    return rows;
}

// Maps user ids to kana for the doctors in the header and the staff of the operations. An id
// without a user row is simply absent from the result.
QHash<QString, QString> StaffKana(const SummaryDocument& d)
{
    QStringList ids;
    for (const QString& id : d.version.header.doctors)
        ids << id;
    for (const TrecOpe& o : d.aryOpe)
        ids << o.OPEDR1 << o.OPEDR2 << o.JYO1 << o.JYO2;
    // Trims in place before the next two steps, so that blank ids vanish and ids differing only in
    // padding count once.
    for (QString& id : ids)
        id = id.trimmed();
    ids.removeAll(QString());
    ids.removeDuplicates();
    QHash<QString, QString> kana;
    // An empty IN () is not valid SQL, so the query is skipped when nobody is named.
    if (ids.isEmpty())
        return kana;
    QStringList marks;
    TKoruQuery q;
    // Builds one placeholder for each id, so the values stay bound: two ids give ":U0, :U1".
    for (int i = 0; i < ids.size(); ++i) {
        marks << QStringLiteral(":U%1").arg(i);
        q.ParamStr(QStringLiteral("U%1").arg(i), ids[i], 24);
    }
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERKANA\" FROM \"KORU\".\"M_USER\" WHERE \"USERID\" IN (%1)")
              .arg(marks.join(QStringLiteral(", "))));
    for (q.Open(); !q.Eof(); q.Next())
        kana.insert(S(q, "USERID"), S(q, "USERKANA"));
    return kana;
}
}

namespace SummaryDocumentReader {

std::optional<SummaryDocument> Read(int kno, int verno)
{
    SummaryDocument d;
    // The names that come with the version go straight into the document through the pointer; a
    // missing version ends the read before anything else is queried.
    std::optional<SummaryVersion> v = SummaryStore::Read(kno, verno, &d.names);
    if (!v)
        return std::nullopt;
    d.version = *v;
    // A patient without a current, live row leaves the patient part at its defaults; the summary
    // can still be shown.
    d.patient = ReadPatient(v->id).value_or(SummaryPatient());
    d.aryAlle = Allergies(*v);
    d.aryDevi = Devices(*v);
    d.aryByo = Diagnoses(*v);
    d.omittedByo = OmittedDiagnoses(*v);
    d.aryOpe = Operations(*v);
    d.facility = PrintoutHospital();
    // Must follow the assignments of version and aryOpe, from which it collects the ids; earlier,
    // the operation staff would be missing.
    d.staffKana = StaffKana(d);
    return d;
}

std::optional<SummaryPatient> ReadPatient(qint64 id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\", \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\","));
    q.Add(QStringLiteral(" \"KEITAI\" FROM \"KORU\".\"M_KANJA\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    SummaryPatient p;
    p.kana = S(q, "KNJKANA");
    p.name = S(q, "KNJNAME");
    // Keeps an unrecorded sex apart from a stored code 0.
    p.sex = q.IsNull(QStringLiteral("SEX")) ? -1 : q.AsInteger(QStringLiteral("SEX"));
    p.birth = q.AsDate(QStringLiteral("BIRTH"));
    p.post = S(q, "POSTCD");
    p.adr1 = S(q, "ADR1");
    p.adr2 = S(q, "ADR2");
    p.tel = S(q, "TEL");
    p.keitai = S(q, "KEITAI");
    return p;
}

}
