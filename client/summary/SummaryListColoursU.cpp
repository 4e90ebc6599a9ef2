/*
 * Gives summary version lists their row colours through two grid rules, one for every row and one
 * for unselected rows.
 */
#include "SummaryListColoursU.h"
#include "KoruWidgets.h"

void SetSummaryRowColours(TKoruGrid* grid)
{
    // Deletion is tested first: a row with DELKBN 1 and ACTKBN 0 is silver.
    grid->SetMarkRule([](const TRowSet& s, int row) -> std::optional<QColor> {
        if (s.value(row, QStringLiteral("DELKBN")).toInt() == 1)
            return KoruColor::Silver();
        if (s.value(row, QStringLiteral("ACTKBN")).toInt() == 0)
            return KoruColor::LightGrey();
        return std::nullopt;
    });
    grid->SetUnselectedMarkRule([](const TRowSet& s, int row) -> std::optional<QColor> {
        if (s.value(row, QStringLiteral("KFLG")).toInt() == 1)
            return KoruColor::SkyBlue();
        return std::nullopt;
    });
}
