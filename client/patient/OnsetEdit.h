#pragma once
#include "Onset.h"
#include "RecordChecks.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class TNumberEdit;

// The onset-time inputs of the disease and allergy edit windows: year, month
// and day lists with "頃" for an unknown part, and the unknown-onset box.
class TOnsetEdit : public QWidget {
    Q_OBJECT
public:
    explicit TOnsetEdit(QWidget* parent = nullptr);

    OnsetInput Input() const;
    void SetInput(const OnsetInput& in);
    // The stored text for the inputs as they stand.
    QString Encoded() const { return Onset::Encode(Input()); }
    // Shows a stored text, applying the visibility and enabling rules.
    void Decode(const QString& stored);
    void Clear();
    // The input a check of the onset points at.
    QWidget* PartInput(RecordChecks::OnsetPart part) const;

    TNumberEdit* nedtHY;
    QComboBox* cmbHM;
    QLabel* lblHM;
    QComboBox* cmbHD;
    QLabel* lblHD;
    QCheckBox* cbHJIKIH;

private:
    void cbHJIKIHClick();
    void cmbHMChange();
    void cmbHDChange();
};
