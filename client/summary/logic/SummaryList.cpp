#include "SummaryList.h"
#include "KoruQuery.h"
#include "LikePattern.h"

void BuildSummaryListQuery(TKoruQuery& q, const SummaryFilter& f)
{
    const QString byonm = f.byonm.trimmed();
    const QString icd = f.icd10.trimmed();
    const bool diseaseJoin = !byonm.isEmpty() || !icd.isEmpty();
    const QString notDischarged = QStringLiteral("EXTRACT(YEAR FROM D.\"TDTE\") = 1899");

    q.Clear();
    q.Add(QStringLiteral("SELECT DISTINCT D.*,"));
    q.Add(QStringLiteral(" K.\"KNJNAME\", K.\"KNJKANA\", KA.\"KANM\", U.\"USERNM\" AS \"SYUDRNM\","));
    q.Add(QStringLiteral(" CAST(LPAD(CAST(D.\"KNO\" AS VARCHAR), 7, '0') || LPAD(CAST(D.\"VERNO\" AS VARCHAR), 3, '0')"
                         " AS VARCHAR(10)) AS \"SKEY\","));
    q.Add(QStringLiteral(" CASE D.\"NSYU\" WHEN 0 THEN '定例' WHEN 1 THEN '予定外' ELSE '' END AS \"NSYUNM\","));
    q.Add(QStringLiteral(" CASE WHEN D.\"WFLG\" = 1 THEN '済' ELSE '' END AS \"WMK\","));
    q.Add(QStringLiteral(" CASE WHEN D.\"SFLG\" = 1 THEN '済' ELSE '' END AS \"SMK\","));
    q.Add(QStringLiteral(" CASE WHEN D.\"KFLG\" = 1 THEN '済' ELSE '' END AS \"KMK\","));
    q.Add(QStringLiteral(" CASE WHEN TO_CHAR(D.\"TDTE\", 'YYYYMMDD') < '19000101' THEN ''"
                         " ELSE TO_CHAR(D.\"TDTE\", 'YYYY/MM/DD') END AS \"TDTEN\","));
    q.Add(QStringLiteral(" CASE WHEN %1 THEN NULL ELSE CURRENT_DATE - CAST(D.\"TDTE\" AS DATE) END AS \"TAFT\"")
              .arg(notDischarged));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIYOU\" D"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = D.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = D.\"KACD\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SYUDR\""));
    if (diseaseJoin) {
        q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"D_TAIBYO\" TB ON TB.\"KNO\" = D.\"KNO\" AND TB.\"VERNO\" = D.\"VERNO\""));
        q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"D_KANBYO\" KB ON KB.\"ID\" = D.\"ID\" AND KB.\"BNO\" = TB.\"BNO\""
                             " AND KB.\"DELKBN\" = 0"));
        q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" NM ON NM.\"BKNO\" = KB.\"BKNO\""));
    }
    q.Add(QStringLiteral("WHERE D.\"ID\" > 0"));
    if (f.kacd >= 0) {
        q.Add(QStringLiteral("AND D.\"KACD\" = :KACD"));
        q.ParamInt(QStringLiteral("KACD"), f.kacd);
    }
    if (!f.dispDel)
        q.Add(QStringLiteral("AND D.\"DELKBN\" = 0 AND D.\"ACTKBN\" = 1"));
    if (f.id > 0) {
        q.Add(QStringLiteral("AND D.\"ID\" = :ID"));
        q.ParamInt64(QStringLiteral("ID"), f.id);
    }
    q.Add(QStringLiteral("AND TO_CHAR(D.\"NDTE\", 'YYYYMMDD') BETWEEN :NDTEF AND :NDTET"));
    q.ParamDate(QStringLiteral("NDTEF"), f.ndteFrom);
    q.ParamDate(QStringLiteral("NDTET"), f.ndteTo);
    // A summary not yet discharged stands in with the first date, so it
    // passes every range whose first date is not after its second.
    q.Add(QStringLiteral("AND (CASE WHEN %1 THEN :TDTEF0 ELSE TO_CHAR(D.\"TDTE\", 'YYYYMMDD') END)"
                         " BETWEEN :TDTEF AND :TDTET").arg(notDischarged));
    q.ParamDate(QStringLiteral("TDTEF0"), f.tdteFrom);
    q.ParamDate(QStringLiteral("TDTEF"), f.tdteFrom);
    q.ParamDate(QStringLiteral("TDTET"), f.tdteTo);
    if (!f.syudr.isEmpty()) {
        q.Add(QStringLiteral("AND D.\"SYUDR\" = :SYUDR"));
        q.ParamStr(QStringLiteral("SYUDR"), f.syudr, 24);
    }
    if (!f.tandr.isEmpty()) {
        q.Add(QStringLiteral("AND (D.\"TANDR1\" = :TANDR1 OR D.\"TANDR2\" = :TANDR2 OR D.\"TANDR3\" = :TANDR3)"));
        q.ParamStr(QStringLiteral("TANDR1"), f.tandr, 24);
        q.ParamStr(QStringLiteral("TANDR2"), f.tandr, 24);
        q.ParamStr(QStringLiteral("TANDR3"), f.tandr, 24);
    }
    switch (f.progress) {
    case 1: q.Add(QStringLiteral("AND D.\"WFLG\" = 0")); break;
    case 2: q.Add(QStringLiteral("AND D.\"SFLG\" = 0")); break;
    case 3: q.Add(QStringLiteral("AND D.\"KFLG\" = 0")); break;
    case 4: q.Add(QStringLiteral("AND D.\"KFLG\" = 1")); break;
    default: break;
    }
    if (!byonm.isEmpty()) {
        q.Add(QStringLiteral("AND KB.\"BYONM\" LIKE :BYONM"));
        q.ParamStr(QStringLiteral("BYONM"), LikeContains(byonm), 402);
    }
    if (!icd.isEmpty()) {
        q.Add(QStringLiteral("AND NM.\"ICD102013\" LIKE :ICD10"));
        q.ParamStr(QStringLiteral("ICD10"), LikeContains(icd), 22);
    }
    if (diseaseJoin && f.onlySyu)
        q.Add(QStringLiteral("AND TB.\"SNO\" = 1"));
    if (f.over14)
        q.Add(QStringLiteral("AND (CASE WHEN %1 THEN 0 ELSE CURRENT_DATE - CAST(D.\"TDTE\" AS DATE) END) > 14")
                  .arg(notDischarged));
    q.Add(QStringLiteral("ORDER BY D.\"KNO\" DESC, D.\"VERNO\" DESC"));
}
