#pragma once
#include "NursingAdmissions.h"
#include "SearchDialogBase.h"

// The admission pick of the summary editor: the patient's admissions as the
// nursing-care system records them, newest first. It has no conditions of
// its own; the list is read when the window shows.
//
// Contract: set FID, show modally; on OK `Chosen` holds the admission taken.
class TFrmSelNyu : public TSearchDialogBase {
    Q_OBJECT
public:
    explicit TFrmSelNyu(QWidget* parent = nullptr);

    qint64 FID = 0;
    NursingAdmission Chosen;

    // Reads the list again.
    void bbtnSrcClick() override;

protected:
    void TakeSelected() override;
    void FirstShow() override;
};
