/*
 * Decides what a save writes for the workflow marks, which clicks, edits and deletions a row's
 * state and the user's permissions allow, and which admission count to propose. The decisions work
 * on the values passed in and keep no state between calls. QueryAdmissionCount runs two reads on
 * D_TAIYOU and leaves the choice to ProposeAdmissionCount. Refusals and questions come back as
 * text for the caller to show.
 */
#include "SummaryRules.h"
#include "EraDate.h"
#include "KoruQuery.h"

QDateTime ZeroDateTime() { return QDateTime(TKoruQuery::ZeroDate(), QTime(0, 0)); }

MarkValue MarkToWrite(const MarkValue& loaded, bool buttonDown, const QString& loginUser, const QDateTime& saveTime)
{
    if (!buttonDown)
        return MarkValue{0, QString(), ZeroDateTime()};
    // Compared with the loaded mark, not with the clicks since: a button released and pressed
    // again before the save keeps its first user and time.
    if (loaded.flag == 1)
        return loaded;
    return MarkValue{1, loginUser, saveTime};
}

QDateTime VersionDateToWrite(const MarkValue& loadedK, const QDateTime& loadedVerdte, bool kDown, const QDateTime& saveTime)
{
    if (!kDown)
        return ZeroDateTime();
    return loadedK.flag == 1 ? loadedVerdte : saveTime;
}

QString MarkToggleRefusal(MarkKind clicked, bool wDown, bool sDown, bool kDown)
{
    // The states are those after the click, so kDown with sDown false means K was just pressed too
    // early. Releasing K is not refused.
    switch (clicked) {
    case MarkKind::K:
        if (kDown && !sDown)
            return QStringLiteral("承認前です");
        break;
    case MarkKind::S:
        if (sDown && !wDown)
            return QStringLiteral("記載完了前です");
        if (!sDown && kDown)
            return QStringLiteral("既に完成確認済みです");
        break;
    case MarkKind::W:
        if (!wDown && sDown)
            return QStringLiteral("既に承認済みです");
        break;
    }
    return QString();
}

namespace {
void EnableMarksByPermission(SummaryAccess& a, int sflg, const MarkPermissions& perms)
{
    a.kEnabled = perms.kok;
    // Tests the stored flag, not the button on screen.
    a.sEnabled = perms.sok;
    // Once approved, 記載完了 is no longer the writer's to take back.
    a.wEnabled = perms.wok && sflg == 0;
}
}

SummaryAccess DecideSummaryAccess(const SummaryRowState& row, const MarkPermissions& perms)
{
    SummaryAccess a;
    // Set ahead of the frozen return, because a completed row is frozen and still offers its
    // successor.
    a.showNextVersion = row.kflg == 1 && row.actkbn == 1;
    if (row.actkbn == 0 || row.delkbn == 1 || row.kflg == 1) {
        a.frozen = true;
        return a;
    }
    // With wflg 1 and sflg 0, a user holding just wok gets editable false but wEnabled true: the
    // mark must come off before the text can change.
    if (row.wflg == 0)
        a.editable = true;
    else if (row.sflg == 0)
        a.editable = perms.sok || perms.kok;
    else
        a.editable = perms.kok;
    EnableMarksByPermission(a, row.sflg, perms);
    return a;
}

SummaryAccess NewSummaryAccess(const MarkPermissions& perms)
{
    SummaryAccess a;
    a.editable = true;
    EnableMarksByPermission(a, 0, perms);
    return a;
}

DeleteDecision DecideDelete(const SummaryRowState& row, const MarkPermissions& perms)
{
    const QString lead = QStringLiteral("削除後は本処理を取り消すことはできません。\r\n");
    if (row.delkbn == 1)
        return {QStringLiteral("既に削除されています。"), QString()};
    // Highest mark first: a completed row normally carries the lower marks too, and testing those
    // first would ask for a lesser permission.
    if (row.kflg == 1) {
        if (!perms.kok)
            return {QStringLiteral("完成確認済の退院サマリを削除するには完成確認権限が必要です。現在の権限では削除できません。"),
                QString()};
        return {QString(), lead + QStringLiteral("既に完成確認済ですが削除してもよろしいですか？")};
    }
    if (row.sflg == 1) {
        if (!perms.sok)
            return {QStringLiteral("承認済の退院サマリを削除するには承認可能権限が必要です。現在の権限では削除できません。"),
                QString()};
        return {QString(), lead + QStringLiteral("既に承認済ですが削除してもよろしいですか？")};
    }
    if (row.wflg == 1) {
        if (!perms.wok)
            return {QStringLiteral("記載完了済の退院サマリを削除するには記載完了権限が必要です。現在の権限では削除できません。"),
                QString()};
        return {QString(), lead + QStringLiteral("既に記載完了済ですが削除してもよろしいですか？")};
    }
    return {QString(), lead + QStringLiteral("削除してもよろしいですか？")};
}

int ProposeAdmissionCount(int sameDayCount, bool hasSameDay, int highestCount, bool hasAny)
{
    if (hasSameDay)
        return sameDayCount;
    if (hasAny)
        return highestCount + 1;
    return 1;
}

int QueryAdmissionCount(qint64 patientId, const QDate& admissionDay)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"NYUCNT\" FROM \"KORU\".\"D_TAIYOU\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND TO_CHAR(\"NDTE\",'YYYYMMDD') = :NDTE"));
    q.Add(QStringLiteral("ORDER BY \"KNO\" DESC, \"VERNO\" DESC"));
    q.ParamInt64(QStringLiteral("ID"), patientId);
    q.ParamDate(QStringLiteral("NDTE"), admissionDay);
    q.Open();
    // The row with the highest KNO and VERNO decides when several share the day.
    const bool sameDay = !q.Eof();
    const int sameDayCount = sameDay ? q.AsInteger(QStringLiteral("NYUCNT")) : 0;
    q.Close();

    TKoruQuery m;
    m.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\", MAX(\"NYUCNT\") AS \"MAXCNT\" FROM \"KORU\".\"D_TAIYOU\""));
    m.Add(QStringLiteral("WHERE \"ID\" = :ID"));
    m.ParamInt64(QStringLiteral("ID"), patientId);
    m.Open();
    // An aggregate without GROUP BY yields a row even when nothing matches, with MAX NULL, so CNT
    // has to tell whether there is a highest count.
    const bool any = !m.Eof() && m.AsInteger(QStringLiteral("CNT")) > 0;
    const int highest = any ? m.AsInteger(QStringLiteral("MAXCNT")) : 0;
    return ProposeAdmissionCount(sameDayCount, sameDay, highest, any);
}

QString SummaryKey(int kno, int verno)
{
    // KNO 123 and VERNO 2 give 0000123002. The widths are minimums, so a longer number is not cut.
    return QStringLiteral("%1%2").arg(kno, 7, 10, QLatin1Char('0')).arg(verno, 3, 10, QLatin1Char('0'));
}

QString EraName(const QDate& d, int* eraYear)
{
    const EraYear e = JapaneseEra(d);
    if (eraYear)
        *eraYear = e.year;
    return e.name;
}

QString BirthDateText(const QDate& birth)
{
    if (!birth.isValid() || birth.year() < 1900)
        return QString();
    int eraYear = 0;
    const QString era = EraName(birth, &eraYear);
    return QStringLiteral("%1(%2%3)年%4月%5日生").arg(birth.year()).arg(era).arg(eraYear).arg(birth.month()).arg(birth.day());
}
