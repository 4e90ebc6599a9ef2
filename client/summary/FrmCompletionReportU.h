#pragma once
#include "CompletionReport.h"
#include "FrmOBaseU.h"

#include <QStringList>
#include <QVector>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TKoruGrid;
class TNumberEdit;
class TplPrev;

// 退院サマリ作成状況: for the months chosen, how many discharges had their
// summary completed within the hospital's limit, by department and by
// attending doctor, the overdue summaries, and the share in time of the
// last twelve months per department as a chart.
class TFrmCompletionReport : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmCompletionReport(QWidget* parent = nullptr);
    ~TFrmCompletionReport() override;

    // Reads the discharges and fills the tables, the list and the chart.
    void bbtnFilterClick();
    void bbtnCSVClick();
    // Composes the printout into `target` (for tests), or previews it.
    void bbtnPrintClick(TplPrev* target = nullptr);
    // Opens the selected overdue summary in the editor, as the main list does.
    void dbgMeiDblClick();

    CompletionConditions Conditions() const;

    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    QComboBox* cmbKA;
    QComboBox* cmbSYUDR;
    QComboBox* cmbMark;
    TNumberEdit* nedtLimit;
    TNumberEdit* nedtTarget;
    QPushButton* bbtnFilter;
    TKoruGrid* grdKa;
    TKoruGrid* grdDr;
    TKoruGrid* dbgMei;
    QLabel* lblTotal;
    QChartView* chvShare;
    QPushButton* bbtnPrint;
    QPushButton* bbtnCSV;
    QPushButton* bbtnClose;

    QStringList FslDR;

private:
    void BuildUi();
    void FillFilters();
    void ShowFigures();
    void ShowChart();
    // Runs the report unless it shows the current conditions; false when
    // reading failed (the message was shown).
    bool EnsureReport();
    QDate FirstDay() const;
    QDate LastDay() const;

    // The rows read for the months shown and for the chart's twelve.
    QVector<DischargeRow> m_rows;
    QVector<CompletionFigures> m_departments;
    QVector<CompletionFigures> m_doctors;
    CompletionFigures m_total;
    QVector<QDate> m_chartMonths;
    QVector<DepartmentShares> m_shares;
    QDate m_today;
    bool m_shown = false;
};
