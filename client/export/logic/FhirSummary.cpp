/*
 * Takes one stored summary version through reading, checking and building to JSON text, and writes
 * such text to disk. Export runs the chain: the document's checks come first, then the payer's,
 * and only when neither refuses are the omissions gathered and the Bundle built. Refusals travel
 * back as message text, an empty string meaning that the check passed. Saving is a separate call,
 * which leaves room to show the omissions first.
 */
#include "FhirSummary.h"
#include "CommonU.h"
#include "FhirBundle.h"
#include "FhirValues.h"
#include "HospitalMaster.h"
#include "SummaryRules.h"
#include "SummaryStore.h"
#include "UntDM.h"

#include <QJsonDocument>
#include <QSaveFile>

using FhirValues::Splits;

namespace FhirSummary {

QString DocumentRefusal(const SummaryDocument& d, const QString& institutionCode)
{
    const SummaryVersion& v = d.version;
    if (v.delkbn == 1 || v.actkbn != 1)
        return QStringLiteral("削除済または旧バージョンの退院サマリーは出力できません。");
    if (v.Mark(MarkKind::K).flag != 1)
        return QStringLiteral("完成確認済の退院サマリーではないため出力できません。");
    if (institutionCode.isEmpty())
        return QStringLiteral("保険医療機関コード（10桁）が登録されていないため出力できません。\r\n"
                              "施設情報メンテで登録してください。");
    if (!InstitutionCode::IsValid(institutionCode))
        return QStringLiteral("施設情報の保険医療機関コード「%1」が正しくないため出力できません。\r\n"
                              "施設情報メンテで10桁の保険医療機関コードを登録してください。")
            .arg(institutionCode);
    // From here the gaps are collected instead of returned one by one, so a single message names
    // them all.
    QStringList missing;
    if (!v.Discharged())
        missing << QStringLiteral("退院日");
    if (d.aryByo.isEmpty())
        missing << QStringLiteral("退院時診断");
    if (v.header.doctors[AttendingDoctor].isEmpty() || d.names.doctors[AttendingDoctor].trimmed().isEmpty())
        missing << QStringLiteral("主治医");
    if (d.patient.name.trimmed().isEmpty())
        missing << QStringLiteral("患者氏名");
    if (IsEmptyDate(d.patient.birth))
        missing << QStringLiteral("患者の生年月日");
    if ((d.patient.adr1 + d.patient.adr2).trimmed().isEmpty())
        missing << QStringLiteral("患者の住所");
    if (d.facility.name.isEmpty())
        missing << QStringLiteral("施設情報の病院名");
    if (!missing.isEmpty())
        return QStringLiteral("次の項目がないため出力できません。\r\n") + missing.join(QStringLiteral("\r\n"));
    // The document needs family and given name apart; the system keeps a
    // name as one text, split at its blank. A name without one is not split
    // by guessing: the user puts the blank in.
    QStringList unsplit;
    // Splits accepts a full-width blank as well, but ignores leading and trailing ones, so "Yamada
    // " is refused.
    if (!Splits(d.patient.name))
        unsplit << QStringLiteral("氏名「%1」").arg(d.patient.name.trimmed());
    // Kana may be absent; it has to split only when something is there.
    if (!d.patient.kana.trimmed().isEmpty() && !Splits(d.patient.kana))
        unsplit << QStringLiteral("フリガナ「%1」").arg(d.patient.kana.trimmed());
    if (!unsplit.isEmpty())
        return QStringLiteral("患者の次の項目が姓と名に分かれていないため出力できません。\r\n")
            + unsplit.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n患者登録で姓と名の間に空白を入れてください。");
    return QString();
}

QStringList Omissions(const SummaryDocument& d)
{
    QStringList lines;
    for (const OmittedDiagnosis& o : d.omittedByo) {
        QString line = QStringLiteral("#%1").arg(o.SNO) + o.SNO1.trimmed() + o.SNO2.trimmed();
        // The blank goes in only with a name, so SNO 2 with SNO1 "a" and no name gives "#2a"
        // followed directly by the reason.
        if (!o.BYONM.trimmed().isEmpty())
            line += QLatin1Char(' ') + o.BYONM.trimmed();
        lines << line + (o.deleted ? QStringLiteral("（病名が削除されています）") : QStringLiteral("（病名が見つかりません）"));
    }
    return lines;
}

QString FileName(int kno, int verno) { return SummaryKey(kno, verno) + QStringLiteral(".json"); }

QJsonObject Build(const SummaryDocument& d, const Hospital& hospital, const FhirPayer& payer, const QDateTime& now)
{
    return FhirBundle::Build(d, hospital, payer, now);
}

Outcome Export(int kno, int verno, const FhirPayer& payer)
{
    Outcome out;
    // A verno of 0 or below asks for the current version; if that lookup gives no positive number,
    // the read is skipped and the summary counts as not found.
    out.verno = verno > 0 ? verno : SummaryStore::CurrentVersion(kno);
    const std::optional<SummaryDocument> d = out.verno > 0 ? SummaryDocumentReader::Read(kno, out.verno) : std::nullopt;
    if (!d) {
        out.refusal = QStringLiteral("退院サマリーが見つかりません。");
        return out;
    }
    // Trimmed before the check, so a code of blanks alone is refused as not registered, and the
    // Bundle gets the text that was checked.
    const QString code = InstitutionCode::Read().trimmed();
    out.refusal = DocumentRefusal(*d, code);
    if (out.refusal.isEmpty())
        out.refusal = PayerRefusal(payer);
    if (!out.refusal.isEmpty())
        return out;
    out.omissions = Omissions(*d);
    const Hospital hospital{code, LocalCodeSystem::Read(), dmMAIN->HospitalZone()};
    out.json = QJsonDocument(Build(*d, hospital, payer, GetServerTime())).toJson(QJsonDocument::Indented);
    return out;
}

bool WriteFile(const QString& path, const QByteArray& json, QString* error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open, short write or failed commit leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}
