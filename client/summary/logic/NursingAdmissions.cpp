/*
 * Reads one patient's admissions from the PAVO schema as a row set and turns single rows of it
 * into NursingAdmission values. The row set also carries the department name, which the struct
 * leaves out.
 */
#include "NursingAdmissions.h"
#include "CommonU.h"
#include "KoruQuery.h"
#include "ListLoader.h"
#include "TextLiteral.h"

// An open stay can appear as a null time or as the zero date, so both tests are needed.
bool NursingAdmission::HasEnd() const { return TAIDTM.isValid() && !IsEmptyDate(TAIDTM.date()); }

// The patient's admissions (NKBN 1) with the department name (KANM) from
// PAVO's own M_KA: NYUDTM, TAIDTM, KACD, KANM, newest admission first.
static void BuildNursingAdmissionQuery(TKoruQuery& q, qint64 id)
{
    q.Clear();
    q.Add(S("SELECT N.\"NYUDTM\", N.\"TAIDTM\", N.\"KACD\", KA.\"KANM\""));
    q.Add(S("FROM \"PAVO\".\"D_NTDATA\" N"));
    // An outer join keeps an admission whose department code has no master row; its KANM is then
    // null.
    q.Add(S("LEFT JOIN \"PAVO\".\"M_KA\" KA ON KA.\"KACD\" = N.\"KACD\""));
    q.Add(S("WHERE N.\"ID\" = :ID AND N.\"NKBN\" = 1"));
    q.Add(S("ORDER BY N.\"NYUDTM\" DESC"));
    q.ParamInt64(S("ID"), id);
}

NursingAdmission NursingAdmissionAt(const TRowSet& rows, int row)
{
    NursingAdmission a;
    a.NYUDTM = rows.value(row, S("NYUDTM")).toDateTime();
    a.TAIDTM = rows.value(row, S("TAIDTM")).toDateTime();
    a.KACD = rows.value(row, S("KACD")).toInt();
    return a;
}

TRowSet ReadNursingAdmissions(qint64 id)
{
    TKoruQuery q;
    BuildNursingAdmissionQuery(q, id);
    return ListLoader::ReadAll(q);
}
