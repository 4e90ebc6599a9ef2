#pragma once
#include <QString>
#include <optional>

// How the patient's care is paid, which the database does not hold and the
// document requires: the insurance identifier "保険者番号:記号:番号:枝番", or
// a public payer number.
struct FhirPayer {
    bool publicPayer = false;
    QString value;
};

namespace FhirSummary {
// The insurance identifier from its four parts, each trimmed.
FhirPayer Insurance(const QString& insurer, const QString& symbol, const QString& number, const QString& branch);
// The same from the command line's "保険者番号:記号:番号:枝番" (the branch
// and its colon may be left out); nullopt when the text has not three or four
// parts.
std::optional<FhirPayer> InsuranceFromText(const QString& text);
FhirPayer PublicPayer(const QString& number);
// The part of the payer a refusal is about.
enum class PayerPart { None, Insurer, Symbol, Number, Branch, PublicPayer };
// Why the payer cannot go into a document; empty when it can. `part` (when
// given) receives the part to correct.
QString PayerRefusal(const FhirPayer& payer, PayerPart* part = nullptr);
}
