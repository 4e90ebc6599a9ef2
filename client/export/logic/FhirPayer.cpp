/*
 * Turns payer entries into one FhirPayer value and decides whether that value may go into a
 * document. The functions that make the value only trim and join, so they let malformed input
 * through; PayerRefusal does the checking and has to run before the value is used. It splits the
 * joined text again, so both sides depend on the same four-part colon layout.
 */
#include "FhirPayer.h"

#include <QRegularExpression>
#include <algorithm>

namespace FhirSummary {

FhirPayer Insurance(const QString& insurer, const QString& symbol, const QString& number, const QString& branch)
{
    return FhirPayer{
        false, QStringList{insurer.trimmed(), symbol.trimmed(), number.trimmed(), branch.trimmed()}.join(QLatin1Char(':'))};
}

std::optional<FhirPayer> InsuranceFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    // With three parts, value(3) yields an empty string, so "12345678:12:345" becomes
    // "12345678:12:345:" and still splits into four.
    return Insurance(parts[0], parts[1], parts[2], parts.value(3));
}

FhirPayer PublicPayer(const QString& number) { return FhirPayer{true, number.trimmed()}; }

QString PayerRefusal(const FhirPayer& payer, PayerPart* part)
{
    // Sets the part on success too (to None), so the caller is not left with a stale one.
    const auto refuse = [part](PayerPart p, const QString& text) {
        if (part)
            *part = p;
        return text;
    };
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    if (payer.publicPayer)
        return eightDigits.match(payer.value).hasMatch()
            ? refuse(PayerPart::None, QString())
            : refuse(PayerPart::PublicPayer, QStringLiteral("公費負担者番号は半角数字8桁で入力してください。"));
    const QStringList parts = payer.value.split(QLatin1Char(':'));
    // A colon typed inside a part shows up here as a fifth piece. The check must also come before
    // parts[1] to parts[3] are indexed.
    if (parts.size() != 4)
        return refuse(PayerPart::Symbol, QStringLiteral("保険者番号・記号・番号・枝番に「:」は使えません。"));
    if (!eightDigits.match(parts[0]).hasMatch())
        return refuse(PayerPart::Insurer, QStringLiteral("保険者番号は半角数字8桁で入力してください。"));
    // The identifier joins its parts with ":" and receivers read "^" as a
    // separator of their own; neither, nor any blank, may stand in a part.
    const auto blank
        = [](const QString& part) { return std::any_of(part.begin(), part.end(), [](QChar c) { return c.isSpace(); }); };
    const auto caret = [](const QString& part) { return part.contains(QLatin1Char('^')); };
    if (blank(parts[1]))
        return refuse(PayerPart::Symbol, QStringLiteral("被保険者記号に空白は使えません。"));
    if (caret(parts[1]))
        return refuse(PayerPart::Symbol, QStringLiteral("被保険者記号に「^」は使えません。"));
    // Unlike the symbol, the number may not be empty.
    if (parts[2].isEmpty())
        return refuse(PayerPart::Number, QStringLiteral("被保険者番号が未入力です。"));
    if (blank(parts[2]))
        return refuse(PayerPart::Number, QStringLiteral("被保険者番号に空白は使えません。"));
    if (caret(parts[2]))
        return refuse(PayerPart::Number, QStringLiteral("被保険者番号に「^」は使えません。"));
    // The branch is optional: an empty one and "01" pass, "1" does not.
    static const QRegularExpression branch(QStringLiteral("^([0-9]{2})?$"));
    if (!branch.match(parts[3]).hasMatch())
        return refuse(PayerPart::Branch, QStringLiteral("枝番は半角数字2桁で入力してください。"));
    return refuse(PayerPart::None, QString());
}

}
