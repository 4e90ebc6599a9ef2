#include "SummaryCopy.h"
#include "KoruQuery.h"
#include "ListLoader.h"
#include "TextLiteral.h"

// The patient's summaries a copy may take texts from: every version of every
// summary but `exceptKno` (the one being edited, old versions included);
// without `withOld` only the current, live versions. Newest number and
// version first, with the department (KANM) and attending doctor (SYUDRNM)
// names, the admission kind as text (NSYUNM), the marks as "済" (WMK, SMK,
// KMK) and the course before admission on one line (NYUBEFKEIKA).
static void BuildCopySourceQuery(TKoruQuery& q, qint64 id, int exceptKno, bool withOld)
{
    q.Clear();
    q.Add(S("SELECT D.\"KNO\", D.\"VERNO\", D.\"ACTKBN\", D.\"DELKBN\", D.\"KFLG\", D.\"NDTE\", D.\"TDTE\","));
    q.Add(S(" KA.\"KANM\", D.\"NYURIYU\", U.\"USERNM\" AS \"SYUDRNM\","));
    // The list shows one line a row; the stored text keeps its line breaks.
    q.Add(S(" TRANSLATE(D.\"NYUBEFKEIKA\", CHR(13) || CHR(10), '  ') AS \"NYUBEFKEIKA\","));
    q.Add(S(" CASE D.\"NSYU\" WHEN 0 THEN '定例' WHEN 1 THEN '予定外' ELSE '' END AS \"NSYUNM\","));
    q.Add(S(" CASE WHEN D.\"WFLG\" = 1 THEN '済' ELSE '' END AS \"WMK\","));
    q.Add(S(" CASE WHEN D.\"SFLG\" = 1 THEN '済' ELSE '' END AS \"SMK\","));
    q.Add(S(" CASE WHEN D.\"KFLG\" = 1 THEN '済' ELSE '' END AS \"KMK\""));
    q.Add(S("FROM \"KORU\".\"D_TAIYOU\" D"));
    q.Add(S("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = D.\"KACD\""));
    q.Add(S("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SYUDR\""));
    q.Add(S("WHERE D.\"ID\" = :ID AND D.\"KNO\" <> :KNO"));
    if (!withOld)
        q.Add(S("AND D.\"DELKBN\" = 0 AND D.\"ACTKBN\" = 1"));
    q.Add(S("ORDER BY D.\"KNO\" DESC, D.\"VERNO\" DESC"));
    q.ParamInt64(S("ID"), id);
    q.ParamInt(S("KNO"), exceptKno);
}

TRowSet ReadCopySources(qint64 id, int exceptKno, bool withOld)
{
    TKoruQuery q;
    BuildCopySourceQuery(q, id, exceptKno, withOld);
    return ListLoader::ReadAll(q);
}
