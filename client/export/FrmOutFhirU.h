#pragma once
#include "FhirSummary.h"
#include "FrmOBaseU.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Writes one completed discharge summary as a FHIR document (JSON) for
// another institution. Shows whose summary it is and asks for what the
// database does not hold: the patient's insurance or public payer number.
class TFrmOutFhir : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutFhir(QWidget* parent = nullptr);

    // Opens the window for version `verno` of summary `kno`, or shows why that
    // version cannot be exported.
    static void Open(QWidget* parent, int kno, int verno);
    // Shows the summary's key, patient, department and stay.
    void Load(const SummaryDocument& d);
    // The payer as typed.
    FhirPayer Payer() const;
    void bbtnOutClick();

    QLabel* lblSKEY;
    QLabel* lblID;
    QLabel* lblKNJNM;
    QLabel* lblKANM;
    QLabel* lblStay;
    QRadioButton* rbInsurance;
    QLineEdit* edtInsurer;
    QLineEdit* edtSymbol;
    QLineEdit* edtNumber;
    QLineEdit* edtBranch;
    QRadioButton* rbPublic;
    QLineEdit* edtPublicPayer;
    QPushButton* bbtnOut;
    QPushButton* bbtnClose;

private:
    void BuildUi();
    void PayerKindChanged();
    int m_kno = 0;
    int m_verno = 0;
    qint64 m_id = 0;
};
