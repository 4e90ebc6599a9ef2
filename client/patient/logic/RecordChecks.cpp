/*
 * Judges the contents of a clinical-record or patient window before a save or deletion and returns
 * refusals, questions and notices for the caller to show. Checks of an opened version first read
 * the stored row again and stop with a notice when nothing differs; then come missing entries, the
 * onset and the softer questions. The order of the calls on the findings is therefore the order
 * the user meets them in. The stored rows come from RecordStore, whose Insert functions trim texts
 * in the same way as the comparisons here.
 */
#include "RecordChecks.h"
#include "PatientRecord.h"
#include "StoredText.h"
#include "TextTrim.h"

namespace RecordChecks {
namespace {
// The stored version is the one shown: nothing to save.
const QString kNoChange = QStringLiteral("変更された項目がありません。");

// The onset's own checks, the fault mapped onto the record's fields.
template <typename Field> void CheckOnset(const OnsetInput& onset, InputFindings<Field>& found)
{
    const Onset::Fault f = Onset::Check(onset);
    if (f == Onset::Fault::None)
        return;
    // Month and day faults go to their own fields. The year takes whatever else Onset::Check
    // reports, so a new fault value would land there as well.
    const Field field = f == Onset::Fault::Month ? Field::OnsetMonth
        : f == Onset::Fault::Day                 ? Field::OnsetDay
                                                 : Field::OnsetYear;
    found.Refuse(field, Onset::FaultMessage(f));
}

// Checks a kind that carries a description. `current` is read once by the caller, so both
// questions about other rows judge the same state of the table.
void CheckDescribedAllergy(int rno, const AllergyRecord& shown, const OnsetInput& onset, const QVector<::Allergy::Row>& current,
    InputFindings<AllergyField>& found)
{
    using F = AllergyField;
    if (::Allergy::AsksReplaceNone(shown.hkbn, current))
        found.Ask(F::Kind, QStringLiteral("現在この患者はアレルギーなしで登録されています。\r\n登録してよろしいですか？"));
    if (shown.allehin.isEmpty())
        return found.Refuse(F::Substance, QStringLiteral("対象食品・薬品等未入力です。"));
    if (shown.hannou.isEmpty())
        found.Ask(F::Substance, QStringLiteral("反応未入力ですがよろしいですか？"));
    CheckOnset(onset, found);
    // The confirmation and duplicate questions are put only when the onset has not already ended
    // the findings.
    if (found.Ended())
        return;
    // One of the two confirmations is enough; the question comes only when both are missing.
    if (!shown.kafamy && !shown.kahosp)
        found.Ask(F::OnsetDay, QStringLiteral("本人・家族確認か医療従事者確認どちらも未確認ですがよろしいですか？。"));
    // The name is compared in the form InsertAllergy would store, without its leading blanks.
    if (::Allergy::SameSubstanceExists(TrimLeading(shown.allehin), rno, current))
        found.Ask(F::Substance, QStringLiteral("同名の対象食品・薬品等の登録があります。登録してもよろしいですか？"));
}

// Checks a finding of no allergy. The user is warned here because SupersedeAllergies later marks
// all current rows of the patient for this kind, not just the opened one.
void CheckNoAllergy(const AllergyRecord& shown, const QVector<::Allergy::Row>& current, InputFindings<AllergyField>& found)
{
    using F = AllergyField;
    if (::Allergy::AsksLoseAllergies(::Allergy::None, current))
        found.Ask(F::Kind,
            QStringLiteral("既にアレルギーあり又は不詳で登録された情報があります。\r\n"
                           "このまま登録した場合そのデータは失われますがよろしいですか？"));
    switch (::Allergy::CompareNone(::Allergy::None, shown.adddte, current)) {
    case ::Allergy::NoneOverNone::SameDate:
        found.Notice(F::Kind, QStringLiteral("既に同一登録日でアレルギーなし登録された情報があります。"));
        break;
    case ::Allergy::NoneOverNone::OtherDate: {
        QDate date;
        // The loop runs to the end, so the last matching row gives the date. CurrentAllergies
        // sorts by RNO, which makes it the one with the highest RNO.
        for (const ::Allergy::Row& r : current)
            if (r.hkbn == ::Allergy::None)
                date = r.adddte;
        found.Ask(F::Kind, ::Allergy::ReplaceNoneQuestion(date, shown.adddte));
        break;
    }
    case ::Allergy::NoneOverNone::NoOther:
        break;
    }
}
}

InputFindings<AllergyField> Allergy(qint64 id, int rno, const AllergyRecord& shown, const OnsetInput& onset)
{
    InputFindings<AllergyField> found;
    if (rno > 0) {
        const std::optional<AllergyRecord> stored = RecordStore::ReadAllergy(id, rno);
        // A version that can no longer be read is not reported here; the check goes on as for a
        // changed one.
        if (stored && AllergyUnchanged(shown, *stored)) {
            found.Notice(AllergyField::None, kNoChange);
            return found;
        }
    }
    const QVector<::Allergy::Row> current = RecordStore::CurrentAllergies(id);
    // A negative kind means that nothing was chosen. It has to be caught before Describes, which
    // sorts real kinds into the two branches below.
    if (shown.hkbn < 0)
        found.Refuse(AllergyField::Kind, QStringLiteral("アレルギー・不適応反応未選択です。"));
    else if (::Allergy::Describes(shown.hkbn))
        CheckDescribedAllergy(rno, shown, onset, current, found);
    else
        CheckNoAllergy(shown, current, found);
    return found;
}

InputFindings<DeviceField> Device(qint64 id, int rno, const DeviceRecord& shown)
{
    InputFindings<DeviceField> found;
    if (rno > 0) {
        const std::optional<DeviceRecord> stored = RecordStore::ReadDevice(id, rno);
        if (stored && *stored == shown) {
            found.Notice(DeviceField::None, kNoChange);
            return found;
        }
    }
    if (shown.device.isEmpty())
        found.Refuse(DeviceField::Device, QStringLiteral("デバイス未入力です。"));
    return found;
}

InputFindings<DiseaseField> Disease(qint64 id, int bno, int rno, const DiseaseRecord& shown, const OnsetInput& onset)
{
    using F = DiseaseField;
    InputFindings<DiseaseField> found;
    if (bno > 0) {
        const std::optional<DiseaseRecord> stored = RecordStore::ReadDisease(id, bno, rno);
        if (stored && DiseaseUnchanged(shown, *stored)) {
            found.Notice(F::None, kNoChange);
            return found;
        }
        // Asked only once the contents are known to differ, so saving an untouched disease gives
        // the notice and no question about summaries.
        if (RecordStore::DiseaseInCompletedSummary(id, bno))
            found.Ask(F::None,
                QStringLiteral("本病名を使用して作成した完成済の退院サマリがあります。\r\n"
                               "修正により過去に印刷したサマリと内容に差異が出る可能性がありますがよろしいですか？"));
    }
    if (IsBlank(shown.byonm)) {
        found.Refuse(F::Name, QStringLiteral("病名未入力です。"));
        return found;
    }
    CheckOnset(onset, found);
    if (found.Ended())
        return found;
    // Both sides are compared as yyyyMMdd numbers: an end date of 2024/3/31 becomes 20240331, so
    // an onset number of 20240401 is refused while 20240331 passes. Without a valid end date the
    // comparison is skipped.
    if (shown.enddte.isValid()
        && shown.enddte.toString(QStringLiteral("yyyyMMdd")).toLongLong() < Onset::Number(Onset::Encode(onset)))
        found.Refuse(F::AddDate, QStringLiteral("発生時期が終了日より大きくなっています。"));
    return found;
}

InputFindings<OperationField> Operation(qint64 id, int ono, int rno, const OperationRecord& shown)
{
    using F = OperationField;
    InputFindings<OperationField> found;
    if (ono > 0) {
        const std::optional<OperationRecord> stored = RecordStore::ReadOperation(id, ono, rno);
        if (stored && OperationUnchanged(shown, *stored)) {
            found.Notice(F::None, kNoChange);
            return found;
        }
    }
    if (IsBlank(shown.openm)) {
        found.Refuse(F::Name, QStringLiteral("手術・処置名未入力です。"));
        return found;
    }
    // value(0) yields an empty text for an empty list, so a record without any doctors leads to
    // the question and not to an index error.
    if (shown.doctors.value(0).isEmpty())
        found.Ask(F::FirstSurgeon, QStringLiteral("術者1が選択されていませんがよろしいですか？"));
    // The comment column holds 200 characters; say so instead of failing
    // inside the save.
    if (CharacterCount(TrimLeading(shown.comm)) > kCommentSize)
        found.Refuse(F::Comment, QStringLiteral("コメントは%1文字以内で入力してください。").arg(kCommentSize));
    return found;
}

// The branches exclude one another, so there is exactly one finding: the first missing entry, or
// the question when all three are given.
InputFindings<PatientField> Patient(qint64 id, const QString& name, bool birthGiven)
{
    using F = PatientField;
    InputFindings<PatientField> found;
    if (id == 0)
        found.Refuse(F::Id, QStringLiteral("患者番号が未入力です。"));
    else if (TrimTrailing(name).isEmpty())
        found.Refuse(F::Name, QStringLiteral("氏名が未入力です。"));
    else if (!birthGiven)
        found.Refuse(F::Birth, QStringLiteral("生年月日が未入力です。"));
    else
        found.Ask(F::Id, QStringLiteral("更新します。\r\nよろしいですか？"));
    return found;
}

InputFindings<PatientField> PatientDelete(qint64 id)
{
    using F = PatientField;
    InputFindings<PatientField> found;
    // An id of 0 is refused without a read. Existence is tested before the summaries, so an
    // unknown patient gets the message that fits.
    if (id == 0 || !ReadCurrentPatient(id, nullptr, nullptr))
        found.Refuse(F::None, QStringLiteral("存在しない患者番号です。"));
    else if (PatientHasSummary(id))
        found.Refuse(F::None, QStringLiteral("この患者の退院サマリ情報があります。削除できません。"));
    else
        found.Ask(F::None, QStringLiteral("削除します。\r\nよろしいですか？"));
    return found;
}
}
