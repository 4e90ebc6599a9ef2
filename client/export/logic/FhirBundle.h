#pragma once
#include "FhirSummary.h"

#include <QDateTime>
#include <QJsonObject>

// The discharge summary as one FHIR document Bundle: the Composition with
// its sections, the patient, the hospital, the stay, the doctors, the
// diagnoses, procedures, allergies and devices, each resource with its
// profile. The document's checks (FhirSummary::DocumentRefusal) have passed.
namespace FhirBundle {
QJsonObject Build(const SummaryDocument& d, const FhirSummary::Hospital& hospital, const FhirPayer& payer,
                  const QDateTime& now);
}
