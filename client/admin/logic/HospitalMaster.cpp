#include "HospitalMaster.h"
#include "KoruQuery.h"

namespace HospitalStore {

std::optional<HospitalValues> Read()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"HOSPNO\", \"HOSPNM\", \"HOSPKANA\", \"POSTCD\", \"HOSPADR\", \"TEL\", \"FAX\", \"BIKO\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_HOSP\" ORDER BY \"HOSPNO\" LIMIT 1"));
    q.Open();
    if (q.Eof())
        return std::nullopt;
    HospitalValues v;
    v.number = q.AsInteger(QStringLiteral("HOSPNO"));
    v.name = q.AsString(QStringLiteral("HOSPNM"));
    v.kana = q.AsString(QStringLiteral("HOSPKANA"));
    v.postCode = q.AsString(QStringLiteral("POSTCD"));
    v.address = q.AsString(QStringLiteral("HOSPADR"));
    v.tel = q.AsString(QStringLiteral("TEL"));
    v.fax = q.AsString(QStringLiteral("FAX"));
    v.note = q.AsString(QStringLiteral("BIKO"));
    return v;
}

void Replace(const HospitalValues& v)
{
    TKoruQuery d;
    d.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_HOSP\""));
    d.ExecSQL();
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" (\"HOSPNO\", \"HOSPNM\", \"HOSPKANA\", \"POSTCD\", \"HOSPADR\","));
    q.Add(QStringLiteral(" \"TEL\", \"FAX\", \"BIKO\")"));
    q.Add(QStringLiteral("VALUES (:HOSPNO, :HOSPNM, :HOSPKANA, :POSTCD, :HOSPADR, :TEL, :FAX, :BIKO)"));
    q.ParamInt(QStringLiteral("HOSPNO"), v.number);
    q.ParamStr(QStringLiteral("HOSPNM"), v.name, 128);
    q.ParamStr(QStringLiteral("HOSPKANA"), v.kana, 128);
    q.ParamStr(QStringLiteral("POSTCD"), v.postCode, 12);
    q.ParamStr(QStringLiteral("HOSPADR"), v.address, 128);
    q.ParamStr(QStringLiteral("TEL"), v.tel, 48);
    q.ParamStr(QStringLiteral("FAX"), v.fax, 48);
    q.ParamStr(QStringLiteral("BIKO"), v.note, 128);
    q.ExecSQL();
}

}

HospitalValues PrintoutHospital()
{
    HospitalValues v = HospitalStore::Read().value_or(HospitalValues());
    for (QString* s : {&v.name, &v.kana, &v.postCode, &v.address, &v.tel, &v.fax, &v.note})
        *s = s->trimmed();
    return v;
}
