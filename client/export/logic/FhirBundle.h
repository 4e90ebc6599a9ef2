#pragma once
#include "FhirPayer.h"
#include "SummaryDocument.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

namespace FhirSummary {
// The hospital's settings the document is made with.
struct Hospital {
    QString institutionCode; // the ten-digit medical institution code
    QString kcodeSystem; // the hospital's code system of K codes; empty: none
    QTimeZone zone; // the zone of the hospital's days and times
};
}

// The discharge summary as one FHIR document Bundle: the Composition with
// its sections, the patient, the hospital, the stay, the doctors, the
// diagnoses, procedures, allergies and devices, each resource with its
// profile. The document's checks (FhirSummary::DocumentRefusal) have passed.
namespace FhirBundle {
QJsonObject Build(const SummaryDocument& d, const FhirSummary::Hospital& hospital, const FhirPayer& payer, const QDateTime& now);
}
