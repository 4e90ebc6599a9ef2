#pragma once
#include "KoruQuery.h"

// The FROM of a list of summary versions D with the names it shows: the
// patient's current row K (kept when the patient has none), the department
// KA and the attending doctor U.
inline void AddSummaryNameJoins(TKoruQuery& q)
{
    q.Add(QStringLiteral("FROM \"KORU\".\"D_TAIYOU\" D"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = D.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_KA\" KA ON KA.\"KACD\" = D.\"KACD\""));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_USER\" U ON U.\"USERID\" = D.\"SYUDR\""));
}
