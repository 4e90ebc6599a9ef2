/*
 * Collects what stands in the way of saving a summary, as refusals that end the check and
 * questions the user may confirm. Whole starts with Header's findings and goes on only if these
 * have not ended the check, then tests text lengths, and for a written summary also its required
 * fields. The table kTexts ties each text to its field and its name in messages, so both text
 * loops go through the five in the same order.
 */
#include "SummaryChecks.h"
#include "StoredText.h"
#include "SummaryDocument.h"
#include "SummaryStore.h"
#include "TextTrim.h"

namespace SummaryChecks {
const QString kDuplicateAdmission = QStringLiteral("同一入院日・診療科で既に登録されています。");

namespace {
struct Text {
    Field field;
    // A pointer to member, so one loop can read each text from whichever SummaryTexts it is given.
    QString SummaryTexts::*member;
    const char* name;
};
const Text kTexts[5] = {{Field::TextBefore, &SummaryTexts::nyubefkeika, "入院までの経過"},
    {Field::TextCourse, &SummaryTexts::nyukeika, "入院経過"}, {Field::TextCondition, &SummaryTexts::taijouho, "退院時状況"},
    {Field::TextMedication, &SummaryTexts::taiyaku, "退院時投薬"}, {Field::TextPlan, &SummaryTexts::taihou, "退院時方針"}};
}

InputFindings<Field> Header(const Input& in)
{
    InputFindings<Field> found;
    const SummaryVersion& v = in.shown;
    // One chain, so at most one refusal is reported. The two database lookups come last and run
    // only when the plain input tests pass; the duplicate test needs the patient, department and
    // admission date settled by then.
    if (v.id == 0)
        found.Refuse(Field::PatientId, QStringLiteral("患者IDが入力されていません。"));
    else if (!in.departmentChosen)
        found.Refuse(Field::Department, QStringLiteral("診療科が選択されていません。"));
    else if (in.discharged && v.header.tdte < v.header.ndte)
        found.Refuse(Field::AdmissionDate, QStringLiteral("入院日が退院日より後に設定されています。"));
    else if (!SummaryDocumentReader::ReadPatient(v.id))
        found.Refuse(Field::PatientId, QStringLiteral("未登録患者IDです。"));
    else if (SummaryStore::DuplicateExists(v.id, v.header.kacd, v.header.ndte, v.kno))
        found.Refuse(Field::None, kDuplicateAdmission);
    return found;
}

InputFindings<Field> Whole(const Input& in)
{
    InputFindings<Field> found = Header(in);
    if (found.Ended())
        return found;
    for (const Text& t : kTexts) {
        const int length = int(CharacterCount(in.shown.texts.*t.member));
        if (length > SummaryStore::kTextLimit) {
            found.Refuse(t.field,
                QString::fromUtf8(t.name) + QStringLiteral("には2000文字までしか入力できません。\r\n（現在")
                    + QString::number(length) + QStringLiteral("文字）"));
            return found;
        }
    }
    // An unfinished summary may be saved with gaps; only the header and the text lengths bind it.
    if (!in.written)
        return found;
    const SummaryHeader& h = in.shown.header;
    if (h.nyucnt == 0)
        found.Refuse(Field::AdmissionCount, QStringLiteral("入院回数が入力されていません。"));
    else if (h.doctors[AttendingDoctor].isEmpty())
        found.Refuse(Field::AttendingDoctor, QStringLiteral("主治医が選択されていません。"));
    else if (h.doctors[WritingDoctor].isEmpty())
        found.Refuse(Field::WritingDoctor, QStringLiteral("記載医が選択されていません。"));
    if (found.Ended())
        return found;
    // Questions do not return early, so a summary with two blank texts and no diagnoses gathers
    // three of them.
    for (const Text& t : kTexts)
        if (IsBlank(in.shown.texts.*t.member))
            found.Ask(t.field, QString::fromUtf8(t.name) + QStringLiteral("が入力されていません。\r\n登録してよろしいですか？"));
    if (in.diagnoses == 0)
        found.Ask(Field::None, QStringLiteral("退院時診断が入力されていません。\r\n登録してよろしいですか？"));
    return found;
}
}
