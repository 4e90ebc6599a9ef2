#pragma once
#include <QDate>
#include <QString>

// Japanese era dates as the patient windows show them.

// "昭和25年3月5日"; empty for the empty date or a date before the Meiji era.
QString EraDateText(const QDate& d);
// "1950/3/5 (昭和25年3月5日)"; empty for the empty date.
QString DateWithEraText(const QDate& d);
