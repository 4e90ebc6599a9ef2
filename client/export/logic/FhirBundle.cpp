/*
 * Turns a loaded discharge summary, the hospital's values and the payer into one FHIR document
 * Bundle, held as a JSON object. Addresses for the patient, organization, encounter and diagnoses
 * are handed out first, because the resources point at each other by address; the resources are
 * then made and collected in the order they are to appear. Doctors are gathered while the
 * encounter and the procedures name them, and are added once each at the end. The Composition
 * needs the addresses of the others and so is made last, yet it goes to the front of the bundle.
 * The code relies on a document with at least one diagnosis and does no database or file access of
 * its own.
 */
#include "FhirBundle.h"
#include "CommonU.h"
#include "FhirValues.h"
#include "Onset.h"
#include "SummaryRules.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

using namespace FhirValues;

namespace {
using J = QJsonObject;
using A = QJsonArray;

// Resource appends a bare profile name to this. The bundle and composition profiles lie under
// other paths and are therefore kept whole.
const QString kProfileBase = QStringLiteral("http://jpfhir.jp/fhir/eCS/StructureDefinition/");
const QString kBundleProfile = QStringLiteral("http://jpfhir.jp/fhir/clins/StructureDefinition/JP_Bundle_eDischargeSummary");
const QString kCompositionProfile
    = QStringLiteral("http://jpfhir.jp/fhir/eDischargeSummary/StructureDefinition/JP_Composition_eDischargeSummary");
const QString kResourceIdSystem = QStringLiteral("http://jpfhir.jp/fhir/core/IdSystem/resourceInstance-identifier");
const QString kSectionSystem = QStringLiteral("http://jpfhir.jp/fhir/clins/CodeSystem/document-section");
const QString kEmptyReasonSystem = QStringLiteral("http://terminology.hl7.org/CodeSystem/list-empty-reason");
const QString kInsuranceSystem = QStringLiteral("http://jpfhir.jp/fhir/clins/Idsystem/JP_Insurance_memberID");
const QString kPublicPayerSystem = QStringLiteral("http://jpfhir.jp/fhir/clins/Idsystem/JP_PublicPayer_memberID");
const QString kMedisSystem = QStringLiteral("http://medis.or.jp/CodeSystem/master-disease-keyNumber");
const QString kIcd10System = QStringLiteral("http://jpfhir.jp/fhir/core/mhlw/CodeSystem/ICD10-2013-full");
// The disease master's number of a name that has no code.
const QString kUncodedDisease = QStringLiteral("99999999");
// The allergen code of a substance recorded only as text.
const QString kUncodedAllergen = QStringLiteral("000000000");
const QString kAllergenSystem = QStringLiteral("http://jpfhir.jp/fhir/core/CodeSystem/JP_JfagyNonFoodNonMedicationAllergen_CS");
// Serves both as the narrative of a section without text and as the content of the course document
// when nothing was written.
const QString kNoEntry = QStringLiteral("記載なし");

QString Trimmed(const QString& s) { return s.trimmed(); }

// ---- the document ----

struct Section {
    // Sections are built by position as code, title, text, entries and emptyReason, so the order
    // of these fields must not change.
    QString code;
    // The bare name: SectionJson appends セクション to it for the display of the code.
    QString title;
    QStringList text; // paragraphs; empty: no narrative
    QStringList entries; // fullUrls
    QString emptyReason; // only without entries
};

// Builds one bundle and is then spent: the entries, practitioners and counters pile up in its
// fields, so a second Build on the same object would repeat resources and number on from the
// first. It holds the document by reference, which must outlive it.
class BundleBuilder {
public:
    // The time is turned into text once, so the bundle's timestamp and each lastUpdated agree. The
    // year comes from the document's K mark and not from now, so a version exported again in a
    // later year keeps its identifiers.
    BundleBuilder(const SummaryDocument& d, const FhirSummary::Hospital& hospital, const FhirPayer& payer, const QDateTime& now)
        : m_d(d),
          m_code(hospital.institutionCode),
          m_kcodeSystem(hospital.kcodeSystem),
          m_zone(hospital.zone),
          m_payer(payer),
          m_now(InstantText(now, hospital.zone, true)),
          m_key(SummaryKey(d.version.kno, d.version.verno)),
          m_year(QString::number(d.version.Mark(MarkKind::K).time.date().year()))
    {
    }

    J Build()
    {
        const SummaryVersion& v = m_d.version;
        // These addresses must exist before the first resource is made: the encounter lists the
        // diagnoses while each diagnosis points back at the encounter, so neither could be built
        // first otherwise.
        m_patient = NewUrl();
        m_organization = NewUrl();
        m_encounter = NewUrl();
        // Registers the attending doctor ahead of the others, since the encounter and the
        // Composition's author both need this address. It also puts that doctor first among the
        // practitioner entries.
        m_attending = PractitionerUrl(v.header.doctors[AttendingDoctor], m_d.names.doctors[AttendingDoctor]);
        QStringList conditions;
        // One address for each diagnosis, in the order of aryByo. The loop below and Encounter
        // both pair conditions[i] with aryByo[i].
        for (qsizetype i = 0; i < m_d.aryByo.size(); ++i)
            conditions << NewUrl();

        Add(Patient(), m_patient);
        Add(Encounter(conditions), m_encounter);
        Add(Organization(), m_organization);
        for (qsizetype i = 0; i < m_d.aryByo.size(); ++i)
            Add(Condition(m_d.aryByo[i]), conditions[i]);
        // Added even without any text, so the course section has an entry to point at in each
        // export.
        const QString course = Add(CourseDocument());
        // Stays empty when there is no discharge plan; Composition takes that as the sign to link
        // none.
        QString carePlan;
        if (!Trimmed(v.texts.taihou).isEmpty())
            carePlan = Add(CarePlan());
        QStringList allergies;
        // AllergySection applies the same IsAllergyEntry test to its text, so the substances
        // listed there match the entries. A change to one filter must be made in the other.
        for (const TrecAlle& a : m_d.aryAlle)
            if (IsAllergyEntry(a))
                allergies << Add(Allergy(a));
        QStringList procedures;
        for (const TrecOpe& o : m_d.aryOpe)
            procedures << Add(Procedure(o));
        QStringList devices;
        for (const TrecDevi& dv : m_d.aryDevi) {
            // The device goes in first because the statement of its use needs the address. Only
            // the statement's address is kept for the section; the device is reached through it.
            const QString device = Add(Device(dv));
            devices << Add(DeviceUse(dv, device));
        }
        // Practitioners last: the encounter and the procedures name them first.
        for (const QString& user : m_practitionerOrder)
            Add(m_practitioners.value(user).second, m_practitioners.value(user).first);

        // FHIR wants the Composition as the first entry of a document bundle. It is therefore kept
        // out of m_entries and placed ahead of them here.
        const QString composition = NewUrl();
        A entries{Entry(composition, Composition(conditions, course, carePlan, allergies, procedures, devices))};
        for (const auto& [url, resource] : m_entries)
            entries.append(Entry(url, resource));

        J meta{{QStringLiteral("lastUpdated"), m_now}, {QStringLiteral("profile"), A{kBundleProfile}}};
        // The identifier reads code^year^DS-key. The Composition uses the same three parts without
        // DS-, under another system.
        return J{{QStringLiteral("resourceType"), QStringLiteral("Bundle")}, {QStringLiteral("meta"), meta},
            {QStringLiteral("identifier"),
                Identifier(QStringLiteral("http://jpfhir.jp/fhir/clins/bundle-identifier"),
                    QStringLiteral("%1^%2^DS-%3").arg(m_code, m_year, m_key))},
            {QStringLiteral("type"), QStringLiteral("document")}, {QStringLiteral("timestamp"), m_now},
            {QStringLiteral("entry"), entries}};
    }

private:
    // Random, so the addresses differ from one export to the next and serve only for references
    // within a bundle. What stays the same between exports is the identifiers.
    static QString NewUrl() { return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Appends a resource and returns its address. The url is passed when the address was handed
    // out earlier and others may already refer to it; when it is left out, a new one is made. The
    // order of the calls is the order in the bundle.
    QString Add(const J& resource, QString url = {})
    {
        if (url.isEmpty())
            url = NewUrl();
        m_entries.append({url, resource});
        return url;
    }

    static J Entry(const QString& url, const J& resource)
    {
        return J{{QStringLiteral("fullUrl"), url}, {QStringLiteral("resource"), resource}};
    }

    // Takes the complete profile address, as the Composition passes it; for the other resources,
    // Resource puts the base in front.
    J Meta(const QString& profile) const
    {
        return J{{QStringLiteral("lastUpdated"), m_now}, {QStringLiteral("profile"), A{profile}}};
    }

    // Starts a resource with its type and meta data; the caller inserts the rest.
    J Resource(const QString& type, const QString& profile) const
    {
        return J{{QStringLiteral("resourceType"), type}, {QStringLiteral("meta"), Meta(kProfileBase + profile)}};
    }

    // An identifier of a resource of this version: the same on every export.
    J InstanceId(const QString& local) const
    {
        // The local part tells the resources of one version apart: D3 gives code^year^key-D3. Two
        // resources with the same local part would get the same identifier.
        return Identifier(kResourceIdSystem, QStringLiteral("%1^%2^%3-%4").arg(m_code, m_year, m_key, local));
    }

    // A name in kanji (IDE) or kana (SYL). It is split into family and given
    // name at its first blank; a name without one (a staff member's, as
    // patients' names are refused so) goes as its text only, never as a
    // family name that is the whole name.
    static J HumanName(const QString& name, const QString& representation)
    {
        // Only the half-width blank is searched for, in the text as NameText returns it.
        const QString text = NameText(name);
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        J n{{QStringLiteral("extension"),
                A{J{{QStringLiteral("url"), QStringLiteral("http://hl7.org/fhir/StructureDefinition/iso21090-EN-representation")},
                    {QStringLiteral("valueCode"), representation}}}},
            {QStringLiteral("use"), QStringLiteral("official")}, {QStringLiteral("text"), text}};
        // Leaves out both a name without a blank (-1) and one that starts with it (0), which would
        // give an empty family name. For "AB CD EF" the blank is at 2: the family name is AB, and
        // the given name is the whole rest, CD EF.
        if (blank > 0) {
            n.insert(QStringLiteral("family"), text.left(blank));
            n.insert(QStringLiteral("given"), A{text.mid(blank + 1)});
        }
        return n;
    }

    J Patient() const
    {
        const SummaryPatient& p = m_d.patient;
        J r = Resource(QStringLiteral("Patient"), QStringLiteral("JP_Patient_eCS"));
        // The patient number is unique only within the hospital, so its system carries the
        // institution code, appended to the final 1 without a dot. The second identifier is the
        // payer's number, whose system must match the kind of payer that was typed.
        r.insert(QStringLiteral("identifier"),
            A{Identifier(QStringLiteral("urn:oid:1.2.392.100495.20.3.51.1") + m_code, QString::number(m_d.version.id)),
                Identifier(m_payer.publicPayer ? kPublicPayerSystem : kInsuranceSystem, m_payer.value)});
        // The kanji name goes out in each case, the kana name only if one is recorded.
        A names{HumanName(p.name, QStringLiteral("IDE"))};
        if (!Trimmed(p.kana).isEmpty())
            names.append(HumanName(p.kana, QStringLiteral("SYL")));
        r.insert(QStringLiteral("name"), names);
        A telecom;
        for (const QString& t : {p.tel, p.keitai})
            if (!Trimmed(t).isEmpty())
                telecom.append(J{{QStringLiteral("system"), QStringLiteral("phone")}, {QStringLiteral("value"), Trimmed(t)}});
        // FHIR JSON allows no empty arrays, so the key is left out when neither number is
        // recorded. The other lists that may stay empty are guarded in the same way.
        if (!telecom.isEmpty())
            r.insert(QStringLiteral("telecom"), telecom);
        // Only 0 and 1 are mapped; any other stored value goes out as unknown.
        r.insert(QStringLiteral("gender"),
            p.sex == 0       ? QStringLiteral("male")
                : p.sex == 1 ? QStringLiteral("female")
                             : QStringLiteral("unknown"));
        r.insert(QStringLiteral("birthDate"), FhirDate(p.birth));
        // Each half is trimmed and then the joined text again, so a missing second half leaves no
        // trailing blank: "A" and "" give "A ", then "A".
        J address{{QStringLiteral("text"), Trimmed(Trimmed(p.adr1) + QLatin1Char(' ') + Trimmed(p.adr2))}};
        if (!Trimmed(p.post).isEmpty())
            address.insert(QStringLiteral("postalCode"), Trimmed(p.post));
        address.insert(QStringLiteral("country"), QStringLiteral("JP"));
        r.insert(QStringLiteral("address"), A{address});
        return r;
    }

    J Organization() const
    {
        const HospitalValues& h = m_d.facility;
        J r = Resource(QStringLiteral("Organization"), QStringLiteral("JP_Organization_eCS"));
        // The department travels as an extension, so the identifier and the name remain those of
        // the hospital as a whole.
        if (!Trimmed(m_d.names.department).isEmpty())
            r.insert(QStringLiteral("extension"),
                A{J{{QStringLiteral("url"),
                        QStringLiteral("http://jpfhir.jp/fhir/eCS/Extension/StructureDefinition/JP_eCS_Department")},
                    {QStringLiteral("valueCodeableConcept"), TextConcept(Trimmed(m_d.names.department))}}});
        r.insert(QStringLiteral("identifier"),
            A{Identifier(QStringLiteral("http://jpfhir.jp/fhir/core/IdSystem/insurance-medical-institution-no"), m_code)});
        r.insert(QStringLiteral("type"),
            A{Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/organization-type"), QStringLiteral("prov"),
                QStringLiteral("Healthcare Provider")))});
        r.insert(QStringLiteral("name"), h.name);
        A telecom;
        if (!h.tel.isEmpty())
            telecom.append(J{{QStringLiteral("system"), QStringLiteral("phone")}, {QStringLiteral("value"), h.tel},
                {QStringLiteral("use"), QStringLiteral("work")}});
        if (!h.fax.isEmpty())
            telecom.append(J{{QStringLiteral("system"), QStringLiteral("fax")}, {QStringLiteral("value"), h.fax},
                {QStringLiteral("use"), QStringLiteral("work")}});
        if (!telecom.isEmpty())
            r.insert(QStringLiteral("telecom"), telecom);
        // Without this test, a hospital with neither address nor postal code would get an address
        // made up of the country alone.
        if (!h.address.isEmpty() || !h.postCode.isEmpty()) {
            J address{{QStringLiteral("use"), QStringLiteral("work")}};
            if (!h.address.isEmpty())
                address.insert(QStringLiteral("text"), h.address);
            if (!h.postCode.isEmpty())
                address.insert(QStringLiteral("postalCode"), h.postCode);
            address.insert(QStringLiteral("country"), QStringLiteral("JP"));
            r.insert(QStringLiteral("address"), A{address});
        }
        return r;
    }

    // The address of the practitioner with this user ID, made on first use.
    QString PractitionerUrl(const QString& userId, const QString& name)
    {
        // A doctor who both attends and operates becomes one resource with one address. The name
        // passed on the first call is kept; a different name on a later call has no effect.
        if (const auto it = m_practitioners.constFind(userId); it != m_practitioners.constEnd())
            return it->first;
        J r = Resource(QStringLiteral("Practitioner"), QStringLiteral("JP_Practitioner_eCS"));
        r.insert(
            QStringLiteral("identifier"), A{Identifier(QStringLiteral("urn:oid:1.2.392.100495.20.3.41.1") + m_code, userId)});
        A names;
        if (!Trimmed(name).isEmpty())
            names.append(HumanName(name, QStringLiteral("IDE")));
        // The caller supplies the kanji name, but the kana is looked up by user ID; an ID that is
        // not in the table gives an empty string and so no kana name.
        if (const QString kana = m_d.staffKana.value(userId); !Trimmed(kana).isEmpty())
            names.append(HumanName(kana, QStringLiteral("SYL")));
        if (!names.isEmpty())
            r.insert(QStringLiteral("name"), names);
        const QString url = NewUrl();
        // The hash keeps no order, so the list beside it remembers the order of first use. Both
        // must be filled together, as Build walks the list and looks up the hash.
        m_practitioners.insert(userId, {url, r});
        m_practitionerOrder << userId;
        return url;
    }

    // Translates the recorded outcome into the discharge disposition. The numbers do not run in
    // parallel: 1 stays 1, but 2, 3 and 4 become 4, 5 and 6, and any other value becomes 9. The
    // display text is set on each path.
    static QString DispositionCode(int tenki, QString* display)
    {
        switch (tenki) {
        case 1:
            *display = QStringLiteral("傷病が治癒・軽快");
            return QStringLiteral("1");
        case 2:
            *display = QStringLiteral("傷病が不変");
            return QStringLiteral("4");
        case 3:
            *display = QStringLiteral("傷病が増悪");
            return QStringLiteral("5");
        case 4:
            *display = QStringLiteral("傷病による死亡");
            return QStringLiteral("6");
        default:
            *display = QStringLiteral("その他（検査入院,正常分娩及び人間ドック含む）");
            return QStringLiteral("9");
        }
    }

    // Needs the patient, organization and attending addresses to be set. It is not const because
    // naming a doctor in charge may register a new practitioner.
    J Encounter(const QStringList& conditions)
    {
        const SummaryHeader& h = m_d.version.header;
        J r = Resource(QStringLiteral("Encounter"), QStringLiteral("JP_Encounter_eCS"));
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("ENC"))});
        r.insert(QStringLiteral("status"), QStringLiteral("finished"));
        r.insert(QStringLiteral("class"),
            Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/v3-ActCode"), QStringLiteral("IMP"),
                QStringLiteral("入院")));
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        A participants;
        const auto participant = [&](const QString& code, const QString& display, const QString& url) {
            participants.append(
                J{{QStringLiteral("type"),
                      A{Concept(
                          Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/v3-ParticipationType"), code, display))}},
                    {QStringLiteral("individual"), Ref(url)}});
        };
        participant(QStringLiteral("ATND"), QStringLiteral("attender"), m_attending);
        // Takes the slots from FirstDoctorInCharge up to, but not including, WritingDoctor. Empty
        // slots are passed over, and so is the attending doctor, who is already listed as
        // attender.
        for (int slot = FirstDoctorInCharge; slot < WritingDoctor; ++slot) {
            const QString& user = h.doctors[size_t(slot)];
            if (!user.isEmpty() && user != h.doctors[AttendingDoctor])
                participant(QStringLiteral("PPRF"), QStringLiteral("primary performer"),
                    PractitionerUrl(user, m_d.names.doctors[size_t(slot)]));
        }
        r.insert(QStringLiteral("participant"), participants);
        r.insert(
            QStringLiteral("period"), J{{QStringLiteral("start"), FhirDate(h.ndte)}, {QStringLiteral("end"), FhirDate(h.tdte)}});
        // Days in hospital counted the Japanese way: the admission day and the
        // discharge day both count.
        r.insert(QStringLiteral("length"),
            J{{QStringLiteral("value"), h.ndte.daysTo(h.tdte) + 1}, {QStringLiteral("unit"), QStringLiteral("日")},
                {QStringLiteral("system"), QStringLiteral("http://unitsofmeasure.org")},
                {QStringLiteral("code"), QStringLiteral("d")}});
        // The same text fills the 主訴 and 入院理由 sections of the Composition.
        if (!Trimmed(h.nyuriyu).isEmpty())
            r.insert(QStringLiteral("reasonCode"), A{TextConcept(Trimmed(h.nyuriyu))});
        A diagnoses;
        // Reads the rank from the row with the same index as the address, so the two lists must be
        // of equal length and in the same order.
        for (int i = 0; i < conditions.size(); ++i)
            diagnoses.append(J{{QStringLiteral("condition"), Ref(conditions[i])},
                {QStringLiteral("use"),
                    Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/diagnosis-role"), QStringLiteral("DD"),
                        QStringLiteral("Discharge diagnosis")))},
                {QStringLiteral("rank"), m_d.aryByo[i].SNO}});
        r.insert(QStringLiteral("diagnosis"), diagnoses);
        QString display;
        // The outcome of the first row stands for the whole stay. Calling first() on an empty list
        // is not allowed, so a document without diagnoses must be turned away before it gets here.
        const QString code = DispositionCode(m_d.aryByo.first().TENKI, &display);
        r.insert(QStringLiteral("hospitalization"),
            J{{QStringLiteral("dischargeDisposition"),
                Concept(
                    Coding(QStringLiteral("http://jpfhir.jp/fhir/Common/CodeSystem/discharge-disposition"), code, display))}});
        r.insert(QStringLiteral("serviceProvider"), Ref(m_organization));
        return r;
    }

    // The diagnosis number as shown in the narrative: SNO 2 with SNO1 "a" and a blank SNO2 gives
    // "#2a". The two texts go in through one arg call, so a percent sign in the first is not taken
    // for a placeholder.
    static QString DiagnosisMark(const TrecByo& b)
    {
        return QStringLiteral("#%1%2%3").arg(b.SNO).arg(Trimmed(b.SNO1), Trimmed(b.SNO2));
    }

    J Condition(const TrecByo& b) const
    {
        J r = Resource(QStringLiteral("Condition"), QStringLiteral("JP_Condition_eCS"));
        // The extension goes to rows numbered 1 and to no others; the remaining diagnoses carry no
        // type at all.
        if (b.SNO == 1)
            r.insert(QStringLiteral("extension"),
                A{J{{QStringLiteral("url"),
                        QStringLiteral("http://jpfhir.jp/fhir/eCS/Extension/StructureDefinition/JP_eCS_DiagnosisType")},
                    {QStringLiteral("valueCodeableConcept"),
                        Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/ex-diagnosistype"),
                            QStringLiteral("principal"), QStringLiteral("Principal Diagnosis")))}}});
        // Built from the row's own BNO and not from its position, so reordering the list does not
        // change the identifier.
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("D%1").arg(b.BNO))});
        // Decides the clinical status and the abatement date together, since FHIR does not allow
        // an abatement date on an active condition. Without an end date the status is active; with
        // one, TENKI 1 gives remission and any other value resolved.
        const bool ended = !IsEmptyDate(b.ENDDTE);
        r.insert(QStringLiteral("clinicalStatus"),
            Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/condition-clinical"),
                !ended             ? QStringLiteral("active")
                    : b.TENKI == 1 ? QStringLiteral("remission")
                                   : QStringLiteral("resolved"))));
        // DISTKBN 1 marks a suspected diagnosis; the narrative in Composition adds （疑い） on the
        // same test.
        r.insert(QStringLiteral("verificationStatus"),
            Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/condition-ver-status"),
                b.DISTKBN == 1 ? QStringLiteral("unconfirmed") : QStringLiteral("confirmed"))));
        r.insert(QStringLiteral("category"),
            A{Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/condition-category"),
                QStringLiteral("encounter-diagnosis"), QStringLiteral("Encounter Diagnosis")))});
        const QString name = Trimmed(b.BYONM);
        const QString bkno = Trimmed(b.BKNO);
        // A diagnosis without a master number still gets a coding, the number for uncoded names;
        // its real name is then found in the text of the code.
        A codings{bkno.isEmpty() ? Coding(kMedisSystem, kUncodedDisease, QStringLiteral("未コード化傷病名"))
                                 : Coding(kMedisSystem, bkno, name)};
        for (const QString& icd : {b.ICD102013, b.ICD102013H}) {
            // The code goes out without its dot, so "I63.9" becomes "I639". Either field may be
            // blank and then adds no coding.
            const QString code = Trimmed(icd).remove(QLatin1Char('.'));
            // The master keeps no ICD-10 titles; the name the code was given
            // for stands in for one.
            if (!code.isEmpty())
                codings.append(Coding(kIcd10System, code, name));
        }
        r.insert(QStringLiteral("code"), J{{QStringLiteral("coding"), codings}, {QStringLiteral("text"), name}});
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        r.insert(QStringLiteral("encounter"), Ref(m_encounter));
        // An empty result means that no onset could be given, and the element is left out.
        const QString onset = OnsetText(b.HJIKI);
        if (!onset.isEmpty())
            r.insert(QStringLiteral("onsetDateTime"), onset);
        if (ended)
            r.insert(QStringLiteral("abatementDateTime"), FhirDate(b.ENDDTE));
        if (!IsEmptyDate(b.ADDDTE))
            r.insert(QStringLiteral("recordedDate"), FhirDate(b.ADDDTE));
        if (!Trimmed(b.BIKO).isEmpty())
            r.insert(QStringLiteral("note"), A{J{{QStringLiteral("text"), Trimmed(b.BIKO)}}});
        return r;
    }

    // FHIR carries attachment data as base64, here of the UTF-8 bytes. Base64 is plain ASCII, so
    // the conversion from Latin-1 loses nothing.
    J CourseDocument() const
    {
        const QString text = Trimmed(m_d.version.texts.nyukeika);
        J r = Resource(QStringLiteral("DocumentReference"), QStringLiteral("JP_DocumentReference_eCS"));
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("COURSE"))});
        r.insert(QStringLiteral("status"), QStringLiteral("current"));
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        r.insert(QStringLiteral("description"), QStringLiteral("入院中経過"));
        // The section needs this entry even when nothing was written; it then
        // carries the section's own words for that.
        J attachment{{QStringLiteral("contentType"), QStringLiteral("text/plain;charset=utf-8")},
            {QStringLiteral("language"), QStringLiteral("ja")}, {QStringLiteral("title"), QStringLiteral("入院中経過")},
            {QStringLiteral("data"), QString::fromLatin1((text.isEmpty() ? kNoEntry : text).toUtf8().toBase64())}};
        r.insert(QStringLiteral("content"), A{J{{QStringLiteral("attachment"), attachment}}});
        return r;
    }

    // Called only when taihou has text, so the narrative and the description are never empty here.
    J CarePlan() const
    {
        const QString text = Trimmed(m_d.version.texts.taihou);
        J r = Resource(QStringLiteral("CarePlan"), QStringLiteral("JP_CarePlan_eCS"));
        r.insert(QStringLiteral("text"), Narrative({text}, QStringLiteral("generated")));
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("PLAN"))});
        r.insert(QStringLiteral("status"), QStringLiteral("active"));
        r.insert(QStringLiteral("intent"), QStringLiteral("plan"));
        r.insert(QStringLiteral("category"),
            A{Concept(Coding(QStringLiteral("http://jpfhir.jp/fhir/CarePlan/CodeSystem/category"),
                QStringLiteral("discharge-plan"), QStringLiteral("退院時方針")))});
        r.insert(QStringLiteral("title"), QStringLiteral("退院時方針"));
        r.insert(QStringLiteral("description"), text);
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        // The plan begins on the day of discharge and is left without an end.
        r.insert(QStringLiteral("period"), J{{QStringLiteral("start"), FhirDate(m_d.version.header.tdte)}});
        return r;
    }

    // Expects a row that has passed IsAllergyEntry; the test is made by Build and not repeated
    // here.
    J Allergy(const TrecAlle& a)
    {
        J r = Resource(QStringLiteral("AllergyIntolerance"), QStringLiteral("JP_AllergyIntolerance_eCS"));
        // Numbered by a running count of the exported rows, the first being A1. Building the same
        // row twice would use up a number and shift the identifiers after it.
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("A%1").arg(++m_allergyCount))});
        r.insert(QStringLiteral("clinicalStatus"),
            Concept(Coding(
                QStringLiteral("http://terminology.hl7.org/CodeSystem/allergyintolerance-clinical"), QStringLiteral("active"))));
        // Confirmed by a health professional, or at least by the patient or
        // family; a row recorded as unknown (不詳) is not confirmed whoever
        // reported it.
        const bool confirmed = a.HKBN == kAllergyPresent && (a.KAHOSP == 1 || a.KAFAMY == 1);
        r.insert(QStringLiteral("verificationStatus"),
            Concept(Coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/allergyintolerance-verification"),
                confirmed ? QStringLiteral("confirmed") : QStringLiteral("unconfirmed"))));
        // The record keeps the substance as text, with no kind (food, drug or
        // other) and no allergen code. The profile still wants one coding of
        // the allergen systems: the dummy code, which says "not coded, read
        // the text", under the system for substances that are neither food
        // nor drug, the only one that does not claim a kind.
        const QString substance = Trimmed(a.ALLEHIN).isEmpty() ? QStringLiteral("不明") : Trimmed(a.ALLEHIN);
        r.insert(QStringLiteral("code"),
            Concept(Coding(kAllergenSystem, kUncodedAllergen, QStringLiteral("コード化されていないアレルゲン")), substance));
        r.insert(QStringLiteral("patient"), Ref(m_patient));
        const QString onset = OnsetText(a.HJIKI);
        if (!onset.isEmpty())
            r.insert(QStringLiteral("onsetDateTime"), onset);
        if (!IsEmptyDate(a.ADDDTE))
            r.insert(QStringLiteral("recordedDate"), FhirDate(a.ADDDTE));
        if (!Trimmed(a.COMM).isEmpty())
            r.insert(QStringLiteral("note"), A{J{{QStringLiteral("text"), Trimmed(a.COMM)}}});
        // A reaction in FHIR must have a manifestation, so the whole element is left out when none
        // is recorded.
        if (!Trimmed(a.HANNOU).isEmpty())
            r.insert(QStringLiteral("reaction"), A{J{{QStringLiteral("manifestation"), A{TextConcept(Trimmed(a.HANNOU))}}}});
        return r;
    }

    // Not const for two reasons: it counts the procedures for their identifiers, and it may
    // register doctors whom the encounter did not name.
    J Procedure(const TrecOpe& o)
    {
        J r = Resource(QStringLiteral("Procedure"), QStringLiteral("JP_Procedure_eCS"));
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("P%1").arg(++m_procedureCount))});
        r.insert(QStringLiteral("status"), QStringLiteral("completed"));
        const QString name = Trimmed(o.OPENM);
        J code{{QStringLiteral("text"), name}};
        // The fee schedule's K codes have no code system in the guide; they
        // travel under the hospital's own, and by name only while it has none.
        if (!Trimmed(o.KCODE).isEmpty() && !m_kcodeSystem.isEmpty())
            code.insert(QStringLiteral("coding"), A{Coding(m_kcodeSystem, Trimmed(o.KCODE), name)});
        r.insert(QStringLiteral("code"), code);
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        r.insert(QStringLiteral("encounter"), Ref(m_encounter));
        if (!IsEmptyDate(o.OPEDTE))
            r.insert(QStringLiteral("performedDateTime"), FhirDate(o.OPEDTE));
        A performers;
        // Blank slots add no performer. The trimmed user ID is the key, so a surgeon already
        // registered under it gets the existing address. The name parameter is the doctor's and
        // hides the procedure's name outside.
        const auto performer = [&](const QString& user, const QString& name, const QString& function) {
            if (Trimmed(user).isEmpty())
                return;
            performers.append(J{{QStringLiteral("function"), TextConcept(function)},
                {QStringLiteral("actor"), Ref(PractitionerUrl(Trimmed(user), name))}});
        };
        // The two slots of each role share one function text, so first and second operator differ
        // only in their order.
        performer(o.OPEDR1, o.OPEDR1NM, QStringLiteral("術者"));
        performer(o.OPEDR2, o.OPEDR2NM, QStringLiteral("術者"));
        performer(o.JYO1, o.JYO1NM, QStringLiteral("助手"));
        performer(o.JYO2, o.JYO2NM, QStringLiteral("助手"));
        if (!performers.isEmpty())
            r.insert(QStringLiteral("performer"), performers);
        if (!Trimmed(o.COMM).isEmpty())
            r.insert(QStringLiteral("note"), A{J{{QStringLiteral("text"), Trimmed(o.COMM)}}});
        return r;
    }

    // Carries no identifier of its own; the numbered identifier is on the statement made by
    // DeviceUse.
    J Device(const TrecDevi& dv) const
    {
        J r = Resource(QStringLiteral("Device"), QStringLiteral("JP_Device_eCS"));
        r.insert(QStringLiteral("deviceName"),
            A{J{{QStringLiteral("name"), Trimmed(dv.DEVICE)}, {QStringLiteral("type"), QStringLiteral("user-friendly-name")}}});
        r.insert(QStringLiteral("patient"), Ref(m_patient));
        return r;
    }

    // Takes the address that Add returned for the device, so that resource must already be in the
    // bundle.
    J DeviceUse(const TrecDevi& dv, const QString& device)
    {
        J r = Resource(QStringLiteral("DeviceUseStatement"), QStringLiteral("JP_DeviceUseStatement_eCS"));
        r.insert(QStringLiteral("identifier"), A{InstanceId(QStringLiteral("M%1").arg(++m_deviceCount))});
        r.insert(QStringLiteral("status"), QStringLiteral("active"));
        r.insert(QStringLiteral("subject"), Ref(m_patient));
        if (!IsEmptyDate(dv.ADDDTE))
            r.insert(QStringLiteral("recordedOn"), FhirDate(dv.ADDDTE));
        r.insert(QStringLiteral("device"), Ref(device));
        if (!Trimmed(dv.COMM).isEmpty())
            r.insert(QStringLiteral("note"), A{J{{QStringLiteral("text"), Trimmed(dv.COMM)}}});
        return r;
    }

    static J SectionJson(const Section& s)
    {
        J j{{QStringLiteral("title"), s.title},
            {QStringLiteral("code"), Concept(Coding(kSectionSystem, s.code, s.title + QStringLiteral("セクション")))}};
        // The status additional tells the reader that the text may hold more than the entries do.
        // CarePlan uses generated instead, because its narrative repeats its own description.
        if (!s.text.isEmpty())
            j.insert(QStringLiteral("text"), Narrative(s.text, QStringLiteral("additional")));
        // Entries win over an empty reason, as FHIR allows the reason only in a section without
        // entries. With neither, the section carries just its text.
        if (!s.entries.isEmpty()) {
            A refs;
            for (const QString& e : s.entries)
                refs.append(Ref(e));
            j.insert(QStringLiteral("entry"), refs);
        } else if (!s.emptyReason.isEmpty()) {
            j.insert(QStringLiteral("emptyReason"), Concept(Coding(kEmptyReasonSystem, s.emptyReason)));
        }
        return j;
    }

    // A section of one text: the text, or a note that nothing was written
    // with the reason that nothing could be had.
    static Section TextSection(const QString& code, const QString& title, const QString& text)
    {
        // Text made up of blanks counts as nothing written. The result has no entries in either
        // case; a caller that adds one must do so only when there is text, or the reason is
        // dropped from the output.
        const QString t = Trimmed(text);
        return t.isEmpty() ? Section{code, title, {kNoEntry}, {}, QStringLiteral("unavailable")}
                           : Section{code, title, {t}, {}, {}};
    }

    // Gives the lines of the admission section, each a paragraph of its own. The department, the
    // number of admissions and the doctors in charge appear only when known; the other lines are
    // fixed.
    QStringList AdmissionText() const
    {
        const SummaryHeader& h = m_d.version.header;
        QStringList lines{QStringLiteral("入院日：") + h.ndte.toString(QStringLiteral("yyyy/MM/dd")),
            QStringLiteral("入院種別：") + (h.nsyu == 1 ? QStringLiteral("予定外") : QStringLiteral("定例"))};
        if (h.nyucnt > 0)
            lines << QStringLiteral("入院回数：%1回目").arg(h.nyucnt);
        if (!Trimmed(m_d.names.department).isEmpty())
            lines << QStringLiteral("診療科：") + Trimmed(m_d.names.department);
        lines << QStringLiteral("主治医：") + Trimmed(m_d.names.doctors[AttendingDoctor]);
        QStringList inCharge;
        // Covers the same slots as the encounter's participants, but goes by the names and not by
        // the user IDs.
        for (int slot = FirstDoctorInCharge; slot < WritingDoctor; ++slot)
            if (!Trimmed(m_d.names.doctors[size_t(slot)]).isEmpty())
                inCharge << Trimmed(m_d.names.doctors[size_t(slot)]);
        if (!inCharge.isEmpty())
            lines << QStringLiteral("担当医：") + inCharge.join(QStringLiteral("、"));
        return lines;
    }

    // Assembles the head of the document and its sections in their final order. The lists must be
    // those returned while the resources were added; carePlan and the last three lists may be
    // empty, which changes or drops their sections.
    J Composition(const QStringList& conditions, const QString& course, const QString& carePlan, const QStringList& allergies,
        const QStringList& procedures, const QStringList& devices)
    {
        const SummaryVersion& v = m_d.version;
        QVector<Section> sections;
        sections << Section{QStringLiteral("322"), QStringLiteral("入院時詳細"), AdmissionText(), {m_encounter}, {}};
        // Goes out as not recorded for each document, since no field is read for it.
        sections << Section{QStringLiteral("342"), QStringLiteral("入院時診断"), {kNoEntry}, {}, QStringLiteral("unavailable")};
        sections << TextSection(QStringLiteral("352"), QStringLiteral("主訴"), v.header.nyuriyu);
        Section reason = TextSection(QStringLiteral("312"), QStringLiteral("入院理由"), v.header.nyuriyu);
        // The encounter holds this reason as its reasonCode, so the section links to it. Without
        // text the link must stay away, as SectionJson would then write the entry and drop the
        // reason for the gap.
        if (reason.emptyReason.isEmpty())
            reason.entries << m_encounter;
        sections << reason;
        sections << TextSection(QStringLiteral("360"), QStringLiteral("現病歴"), v.texts.nyubefkeika);
        const QString courseText = Trimmed(v.texts.nyukeika);
        // Needs no empty reason even without text, because the course document is there as its
        // entry.
        sections << Section{
            QStringLiteral("333"), QStringLiteral("入院中経過"), {courseText.isEmpty() ? kNoEntry : courseText}, {course}, {}};
        // The days are counted as in the encounter's length, and the two formulas must change
        // together. From the 1st to the 3rd daysTo gives 2, so the text says 3日; leaving on the
        // day of admission gives 1日.
        QStringList discharge{QStringLiteral("退院日：") + v.header.tdte.toString(QStringLiteral("yyyy/MM/dd")),
            QStringLiteral("在院日数：%1日").arg(v.header.ndte.daysTo(v.header.tdte) + 1)};
        sections << Section{QStringLiteral("324"), QStringLiteral("退院時詳細"), discharge, {m_encounter}, {}};
        QStringList diagnoses;
        // One line for each diagnosis, in the order of the linked conditions. A suspected
        // diagnosis X with number 1 and no sub-numbers reads "#1 X（疑い）".
        for (const TrecByo& b : m_d.aryByo)
            diagnoses << DiagnosisMark(b) + QLatin1Char(' ') + Trimmed(b.BYONM)
                    + (b.DISTKBN == 1 ? QStringLiteral("（疑い）") : QString());
        sections << Section{
            QStringLiteral("344"), QStringLiteral("退院時診断"), {diagnoses.join(QLatin1Char('\n'))}, conditions, {}};
        sections << TextSection(QStringLiteral("444"), QStringLiteral("退院時投薬指示"), v.texts.taiyaku);
        Section plan = TextSection(QStringLiteral("424"), QStringLiteral("退院時方針指示"), v.texts.taihou);
        // The care plan exists exactly when taihou has text, the field TextSection has just
        // tested, so an entry and an empty reason never meet here.
        if (!carePlan.isEmpty())
            plan.entries << carePlan;
        sections << plan;
        sections << AllergySection(allergies);
        // This section and the two after it are left out altogether when there is nothing to show,
        // unlike those above, which then state that nothing was written.
        if (!Trimmed(v.texts.taijouho).isEmpty())
            sections << Section{QStringLiteral("614"), QStringLiteral("退院時身体所見"), {Trimmed(v.texts.taijouho)}, {}, {}};
        if (!procedures.isEmpty()) {
            QStringList lines;
            // The blank after the date belongs to the format, so a procedure without a date starts
            // directly with its name. Name X with code K1 reads "X（K1）". The code is shown here
            // even when the hospital has no system for it and the resource goes without a coding.
            for (const TrecOpe& o : m_d.aryOpe)
                lines << (IsEmptyDate(o.OPEDTE) ? QString() : o.OPEDTE.toString(QStringLiteral("yyyy/MM/dd "))) + Trimmed(o.OPENM)
                        + (Trimmed(o.KCODE).isEmpty() ? QString() : QStringLiteral("（%1）").arg(Trimmed(o.KCODE)));
            sections << Section{
                QStringLiteral("713"), QStringLiteral("入院中治療"), {lines.join(QLatin1Char('\n'))}, procedures, {}};
        }
        if (!devices.isEmpty()) {
            QStringList lines;
            for (const TrecDevi& dv : m_d.aryDevi)
                lines << Trimmed(dv.DEVICE);
            sections << Section{QStringLiteral("810"), QStringLiteral("医療機器"), {lines.join(QLatin1Char('\n'))}, devices, {}};
        }
        A sub;
        for (const Section& s : sections)
            sub.append(SectionJson(s));
        // The sections above are all nested in this one, which is the only section at the top
        // level of the Composition.
        J structured{{QStringLiteral("title"), QStringLiteral("構造情報")},
            {QStringLiteral("code"),
                Concept(Coding(kSectionSystem, QStringLiteral("300"), QStringLiteral("構造情報セクション")))},
            {QStringLiteral("section"), sub}};

        // The document is dated by its K mark and not by the export, so exporting it again gives
        // the same date; the time of export appears only in the meta data and the bundle's
        // timestamp.
        const QString kdtm = InstantText(v.Mark(MarkKind::K).time, m_zone, false);
        // The status is the constant final and is not derived from the document, so the caller
        // must pass only completed versions.
        J r{{QStringLiteral("resourceType"), QStringLiteral("Composition")}, {QStringLiteral("meta"), Meta(kCompositionProfile)},
            {QStringLiteral("extension"),
                A{J{{QStringLiteral("url"),
                        QStringLiteral("http://hl7.org/fhir/StructureDefinition/composition-clinicaldocument-versionNumber")},
                    {QStringLiteral("valueString"), QString::number(v.verno)}}}},
            {QStringLiteral("identifier"), Identifier(kResourceIdSystem, QStringLiteral("%1^%2^%3").arg(m_code, m_year, m_key))},
            {QStringLiteral("status"), QStringLiteral("final")},
            {QStringLiteral("type"),
                Concept(Coding(QStringLiteral("http://jpfhir.jp/fhir/Common/CodeSystem/doc-typecodes"), QStringLiteral("18842-5"),
                    QStringLiteral("退院時サマリー")))},
            {QStringLiteral("category"),
                A{Concept(Coding(QStringLiteral("http://jpfhir.jp/fhir/Common/CodeSystem/doc-subtypecodes"),
                    QStringLiteral("DISCHARGE"), QStringLiteral("退院時文書")))}},
            {QStringLiteral("subject"), Ref(m_patient)}, {QStringLiteral("encounter"), Ref(m_encounter)},
            {QStringLiteral("date"), kdtm}, {QStringLiteral("author"), A{Ref(m_attending), Ref(m_organization)}},
            {QStringLiteral("title"), QStringLiteral("退院時サマリー")}, {QStringLiteral("custodian"), Ref(m_organization)},
            {QStringLiteral("event"),
                A{J{{QStringLiteral("period"),
                    J{{QStringLiteral("start"), FhirDate(v.header.ndte)}, {QStringLiteral("end"), FhirDate(v.header.tdte)}}}}}},
            {QStringLiteral("section"), A{structured}}};
        return r;
    }

    // Allergies: those recorded as present, and the substances recorded as
    // unknown (不詳, as the printout lists them), are entries; without any, a
    // record of none says so explicitly, and an unknown or missing record
    // says nothing could be had.
    Section AllergySection(const QStringList& allergies) const
    {
        const QString code = QStringLiteral("510"), title = QStringLiteral("アレルギー・不耐性反応");
        if (!allergies.isEmpty()) {
            QStringList lines;
            // Walks the rows with the filter Build used, so the lines stand in the order of the
            // entries. Substance X with reaction Y recorded as unknown reads "X：Y（不詳）".
            for (const TrecAlle& a : m_d.aryAlle)
                if (IsAllergyEntry(a))
                    lines << Trimmed(a.ALLEHIN)
                            + (Trimmed(a.HANNOU).isEmpty() ? QString() : QStringLiteral("：") + Trimmed(a.HANNOU))
                            + (a.HKBN == kAllergyUnknown ? QStringLiteral("（不詳）") : QString());
            return Section{code, title, {lines.join(QLatin1Char('\n'))}, allergies, {}};
        }
        // Reached only without entries. A single row recorded as none is enough for なし, whatever
        // the other rows say.
        const bool none
            = std::any_of(m_d.aryAlle.cbegin(), m_d.aryAlle.cend(), [](const TrecAlle& a) { return a.HKBN == kAllergyNone; });
        if (none)
            return Section{code, title, {QStringLiteral("なし")}, {}, QStringLiteral("nilknown")};
        // There are rows, but none that names a substance to export and none that denies
        // allergies. The last case below is left for a document without any allergy rows.
        if (!m_d.aryAlle.isEmpty())
            return Section{code, title, {QStringLiteral("不詳")}, {}, QStringLiteral("unavailable")};
        return Section{code, title, {QStringLiteral("記録なし")}, {}, QStringLiteral("notasked")};
    }

    // A reference, not a copy: the document must stay alive and unchanged while the builder works.
    const SummaryDocument& m_d;
    const QString m_code;
    const QString m_kcodeSystem;
    const QTimeZone m_zone;
    const FhirPayer m_payer;
    const QString m_now;
    const QString m_key;
    const QString m_year;
    // Set at the start of Build; the methods that make resources read them and would write empty
    // references if called earlier.
    QString m_patient, m_organization, m_encounter, m_attending;
    QVector<QPair<QString, J>> m_entries; // the resources after the Composition, with their addresses
    // User ID to address and finished resource; these reach m_entries only at the end of Build.
    QHash<QString, QPair<QString, J>> m_practitioners;
    QStringList m_practitionerOrder;
    // The counters give the A, P and M numbers in identifiers. They are raised before use, so
    // numbering starts at 1.
    int m_allergyCount = 0;
    int m_procedureCount = 0;
    int m_deviceCount = 0;
};
}

// Makes a new builder for each call, so numbering starts afresh and no state is carried from one
// export to the next. The time is passed in, so the same input gives the same bundle apart from
// the random addresses.
QJsonObject FhirBundle::Build(
    const SummaryDocument& d, const FhirSummary::Hospital& hospital, const FhirPayer& payer, const QDateTime& now)
{
    return BundleBuilder(d, hospital, payer, now).Build();
}
